"""The benchmarks: kosa's namelists, the published reference values, and the
bands kosa's numerics are expected to keep each measured value in.

A band is the interval the kosa value must lie in, not a tolerance around the
reference: where kosa's numerics differ from the reference model's (2nd-order
centred advection, the base-state theta in the pressure gradient, the slowed
sound speed) the band sits where those differences put kosa, and the README of
each benchmark says why.  A value outside its band makes `make validate` fail.
"""

import math

from . import measures
from .seabreeze_discrete import u_amplitude_discrete
from .seabreeze_theory import Parameters, u_amplitude_fourier


class Check:
    def __init__(self, quantity, unit, reference, band, measure):
        self.quantity, self.unit, self.reference, self.band, self.measure = quantity, unit, reference, band, measure


class Case:
    """One kosa run: its namelist (validation/<benchmark>/<name>.nml), the
    build it needs ('default' capacity or 'large'), the set it belongs to and
    its checks."""

    def __init__(self, name, capacity, which, checks, dx=None):
        self.name, self.capacity, self.which, self.checks, self.dx = name, capacity, which, checks, dx


class Benchmark:
    """picture: the arguments of the theta' picture; extra_picture(run, directory, case) -> file
    name of one more picture of a case, or None."""

    def __init__(self, key, title, source, cases, picture, extra_picture=None):
        self.key, self.title, self.source, self.cases, self.picture = key, title, source, cases, picture
        self.extra_picture = extra_picture


# ---- Straka et al. (1993) density current ----------------------------------

STRAKA_REF = {"front": 15537.44, "thmin": -9.77375, "umax": 36.46, "umin": -15.19, "wmax": 12.93, "wmin": -15.95}

# Bands by grid spacing: where kosa is expected to be (see validation/straka/README.md).
STRAKA_BANDS = {
    200: {"front": (15350, 15850), "thmin": (-19.5, -16.0), "umax": (30.5, 34.5), "umin": (-17.0, -14.0),
          "wmax": (19.5, 24.0), "wmin": (-16.5, -13.5)},
    100: {"front": (15350, 15700), "thmin": (-16.5, -13.0), "umax": (31.5, 35.0), "umin": (-17.0, -14.0),
          "wmax": (14.0, 17.0), "wmin": (-17.5, -14.5)},
    50: {"front": (15050, 15500), "thmin": (-12.5, -10.0), "umax": (33.0, 36.5), "umin": (-17.0, -14.0),
         "wmax": (12.0, 14.2), "wmin": (-17.0, -14.8)},
    25: {"front": (15000, 15450), "thmin": (-10.8, -8.8), "umax": (33.5, 37.0), "umin": (-17.0, -14.0),
         "wmax": (12.0, 14.0), "wmin": (-17.0, -14.8)},
}


def _straka_checks(dx):
    b = STRAKA_BANDS[dx]
    r = STRAKA_REF
    return [
        Check("front position", "m", r["front"], b["front"], measures.front_position),
        Check("theta' min", "K", r["thmin"], b["thmin"], lambda run: measures.extrema(run, "thp", right_half=True)[1]),
        Check("u max", "m/s", r["umax"], b["umax"], lambda run: measures.extrema(run, "up", right_half=True)[0]),
        Check("u min", "m/s", r["umin"], b["umin"], lambda run: measures.extrema(run, "up", right_half=True)[1]),
        Check("w max", "m/s", r["wmax"], b["wmax"], lambda run: measures.extrema(run, "w", right_half=True)[0]),
        Check("w min", "m/s", r["wmin"], b["wmin"], lambda run: measures.extrema(run, "w", right_half=True)[1]),
    ]


def _straka_cases():
    cases = []
    for dx in (200, 100, 50, 25):
        for dyn in ("anelastic", "csnd340"):
            cases.append(Case(f"straka_{dx}m_{dyn}", "default" if dx >= 100 else "large",
                              "quick" if dx >= 100 else "convergence", _straka_checks(dx), dx=dx))
    return cases


STRAKA = Benchmark(
    "straka", "Straka et al. (1993) density current, 900 s",
    "Straka et al. 1993, Tables IV and V (25 m compressible), as listed in mmbell/Scythe.jl "
    "benchmarks/reference_data/expected_values.jl",
    _straka_cases(),
    {"xlim": (0.0, 20.0), "zlim": (0.0, 4.5), "levels": [x * 0.5 - 16.5 for x in range(34)]})

# ---- Bryan and Fritsch (2002) dry bubble ------------------------------------

BUBBLE_REF = {"thmax": 2.072, "thmin": -0.144, "wmax": 14.54, "wmin": -8.58}
# By grid spacing: the weak cold undershoot beside the bubble shrinks on the finer grid.
BUBBLE_BANDS = {
    100: {"thmax": (1.90, 2.25), "thmin": (-0.25, -0.10), "wmax": (13.0, 15.0), "wmin": (-8.0, -6.5)},
    50: {"thmax": (1.90, 2.25), "thmin": (-0.15, -0.02), "wmax": (13.0, 15.0), "wmin": (-8.2, -6.8)},
}


def _bubble_checks(dx):
    r, b = BUBBLE_REF, BUBBLE_BANDS[dx]
    return [
        Check("theta' max", "K", r["thmax"], b["thmax"], lambda run: measures.extrema(run, "thp")[0]),
        Check("theta' min", "K", r["thmin"], b["thmin"], lambda run: measures.extrema(run, "thp")[1]),
        Check("w max", "m/s", r["wmax"], b["wmax"], lambda run: measures.extrema(run, "w")[0]),
        Check("w min", "m/s", r["wmin"], b["wmin"], lambda run: measures.extrema(run, "w")[1]),
    ]


BUBBLE = Benchmark(
    "bubble", "Bryan and Fritsch (2002) dry warm bubble, 1000 s",
    "Bryan and Fritsch 2002, Fig. 1, as listed in mmbell/Scythe.jl benchmarks/reference_data/expected_values.jl",
    [Case("bubble_100m_anelastic", "default", "quick", _bubble_checks(100), dx=100),
     Case("bubble_100m_csnd340", "default", "quick", _bubble_checks(100), dx=100),
     Case("bubble_50m_csnd340", "large", "convergence", _bubble_checks(50), dx=50)],
    {"xlim": (-10.0, 10.0), "zlim": (0.0, 10.0), "levels": [x * 0.1 - 0.3 for x in range(25)]})

# ---- Rotunno (1983) linear sea breeze, f > omega ----------------------------

SEABREEZE_DISTANCES = (0.0, 25.0e3, 50.0e3, 100.0e3, 200.0e3)


def _seabreeze_theory(run, x):
    """The periodic theory for this run's grid depth, with its slowed sound speed (csnd = 50)."""
    p = Parameters(csnd=50.0, depth=float(run.z[-1] + 0.5 * run.dz))
    return float(u_amplitude_fourier(p, [x], float(run.z[0]), nmodes=2000, nk=100001)[0])


def _seabreeze_grid_theory(run, x):
    """The periodic solution on the run's own vertical grid and base state (csnd = 50, psurf = 965)."""
    cache = getattr(run, "_seabreeze_grid_theory", None)
    if cache is None:
        cache = u_amplitude_discrete(list(SEABREEZE_DISTANCES), run.nz, run.dz)
        run._seabreeze_grid_theory = cache
    return float(cache[list(SEABREEZE_DISTANCES).index(x)])


def _seabreeze_fit(run):
    cache = getattr(run, "_seabreeze_fit", None)
    if cache is None:
        p = Parameters()
        cache = measures.harmonic_fit(run, "up", p.omega, first_time=run.times[-1] - 2.0 * 86400.0, free_omegas=(p.f,))
        run._seabreeze_fit = cache
    return cache


def _column(run, x):
    return min(range(run.x.size), key=lambda j: abs(run.x[j] - x))


def _seabreeze_checks(amplitude_bands, grid_bands, lag_band):
    checks = []
    for x, band in zip(SEABREEZE_DISTANCES, amplitude_bands):
        km = x / 1000.0
        checks.append(Check(f"u' amplitude at {km:g} km", "m/s", (lambda run, x=x: _seabreeze_theory(run, x)), band,
                            lambda run, x=x: float(_seabreeze_fit(run)[0][_column(run, x)])))
    for x, band in zip(SEABREEZE_DISTANCES, grid_bands):
        km = x / 1000.0
        checks.append(Check(f"  on kosa's levels, at {km:g} km", "m/s", (lambda run, x=x: _seabreeze_grid_theory(run, x)),
                            band, lambda run, x=x: float(_seabreeze_fit(run)[0][_column(run, x)])))
    for x in SEABREEZE_DISTANCES:
        km = x / 1000.0
        checks.append(Check(f"u' lag behind heating at {km:g} km", "h", 0.0, lag_band,
                            lambda run, x=x: float(_seabreeze_fit(run)[1][_column(run, x)])))
    return checks


# Amplitude bands as fractions of the theory value, per distance: kosa's
# amplitude sits about 5 % below the Boussinesq theory inland; at the coast,
# where the grid does not resolve sb_x0 = 1 km, it comes out above it.
SEABREEZE_BANDS = [("rel", 1.00, 1.25), ("rel", 0.88, 1.04), ("rel", 0.88, 1.04), ("rel", 0.88, 1.04), ("rel", 0.88, 1.04)]
# Against the same solution on kosa's own vertical grid and base state
# (seabreeze_discrete.py), which accounts for those 5 %: within a few per cent
# inland; at the coast the x grid, which that solution does not have, shows.
SEABREEZE_GRID_BANDS = [("rel", 0.90, 1.04), ("rel", 0.96, 1.04), ("rel", 0.96, 1.04), ("rel", 0.96, 1.05),
                        ("rel", 0.96, 1.07)]

SEABREEZE = Benchmark(
    "seabreeze", "Rotunno (1983) linear sea breeze at 60 N, inviscid, last two days of the run",
    "the periodic linear solution for kosa's parameters with csnd = 50 m/s "
    "(validation/kosa_validate/seabreeze_theory.py, Green's-function and Fourier forms)",
    [Case("seabreeze_5km", "default", "quick",
          _seabreeze_checks(SEABREEZE_BANDS, SEABREEZE_GRID_BANDS, (-0.5, 0.5)), dx=5000),
     Case("seabreeze_2500m", "default", "convergence",
          _seabreeze_checks(SEABREEZE_BANDS, SEABREEZE_GRID_BANDS, (-0.5, 0.5)), dx=2500)],
    {"xlim": (-300.0, 300.0), "zlim": (0.0, 5.0), "levels": None},
    lambda run, directory, case: _seabreeze_picture(run, directory, case))


def _seabreeze_picture(run, directory, case):
    import os

    import numpy as np

    from .pictures import amplitude_picture

    keep = (run.x >= -100.0e3) & (run.x <= 300.0e3)
    x = run.x[keep]
    depth = float(run.z[-1] + 0.5 * run.dz)
    theories = {}
    for label, c in (("theory, csnd = 50 m/s", 50.0), ("theory, no slowed sound", None)):
        theories[label] = u_amplitude_fourier(Parameters(csnd=c, depth=depth), x, float(run.z[0]), nmodes=2000, nk=20001)
    theories["theory on kosa's levels and base state, csnd = 50 m/s"] = u_amplitude_discrete(x, run.nz, run.dz, nk=20001)
    name = case.name + "_amplitude.png"
    amplitude_picture(x / 1000.0, np.asarray(_seabreeze_fit(run)[0])[keep], theories, os.path.join(directory, name),
                      f"{case.name}: u′ amplitude at z = {run.z[0]:g} m against the periodic theory")
    return name

ALL = [STRAKA, BUBBLE, SEABREEZE]


def resolve(check, run):
    """(reference, (lo, hi)) of a check for one run: a reference may be
    computed from the run's grid, and a band may be relative to it."""
    ref = check.reference(run) if callable(check.reference) else check.reference
    band = check.band
    if band[0] == "rel":
        lo, hi = sorted((band[1] * ref, band[2] * ref))
    else:
        lo, hi = band
    return ref, (lo, hi)


def in_band(value, band):
    return not math.isnan(value) and band[0] <= value <= band[1]
