"""The benchmarks: kosa's namelists, the published references and theories, and
the checks of each run, of two kinds (checks.py):

- agreement with the reference, within a tolerance whose source is written
  beside it (and in the benchmark's README), or the reason kosa is not
  expected to agree at that grid;
- regression: the bands kosa's values have kept since the date given.

Every theory takes its parameters (N, f, the heating, the grid and the
levels) from the run's metadata, never from constants of its own.
"""

import math

from . import measures, physics
from .checks import Agreement, Regression
from .run import exner_at
from .seabreeze_discrete import u_amplitude_of_run
from .seabreeze_theory import Parameters, u_amplitude_fourier

SINCE = "2027-01-04"  # the bands of the checks that were there before the agreement checks
NEW = "2027-01-04"  # the bands of the new physical tests, set from their first runs

_ANELASTIC_SOURCE = ("the anelastic approximation drops terms of the order of M^2 = (w max / csnd)^2 relative to "
                     "those it keeps (Ogura and Phillips 1962); tolerance 2 M^2 times the value")


class Case:
    """One kosa run: its namelist (validation/<benchmark>/<name>.nml, or the namelist of
    the case `base` with `changes` applied), the build it needs ('default' capacity or
    'large'), the set it belongs to and its checks."""

    def __init__(self, name, capacity, which, checks, dx=None, base=None, changes=None):
        self.name, self.capacity, self.which, self.checks, self.dx = name, capacity, which, checks, dx
        self.base, self.changes = base, changes or {}


class Benchmark:
    """picture: the arguments of the theta' picture; extra_picture(run, directory, case) -> file
    name of one more picture of a case, or None."""

    def __init__(self, key, title, source, cases, picture, extra_picture=None):
        self.key, self.title, self.source, self.cases, self.picture = key, title, source, cases, picture
        self.extra_picture = extra_picture


class MissingRun(Exception):
    """A check compares with a run that is not in the set (--only) or failed."""


def other(run, name):
    """Another run of the same set (for checks that compare two runs)."""
    try:
        return run.others[name]
    except KeyError:
        raise MissingRun(name) from None


def setup_check(quantity, unit, published, measure, source, tolerance=None):
    """The namelist of a benchmark against its published set-up: a changed value makes the run
    another experiment than the one its reference describes.  Exact (to single precision)
    unless the namelist can only round the published value (tolerance)."""
    tol = 1e-6 * max(abs(published), 1e-3) if tolerance is None else tolerance
    return Agreement(quantity, unit, published, tol, source + ("" if tolerance is None else
                                                               f"; delt is given to 0.01 K, {tolerance:g} K here"),
                     measure)


def parameter(name, scale=1.0):
    return lambda run: float(run.parameter(name)) * scale


# ---- Straka et al. (1993) density current ----------------------------------

STRAKA_REF = {"front": 15537.44, "thmin": -9.77375, "umax": 36.46, "umin": -15.19, "wmax": 12.93, "wmin": -15.95}

# Regression bands by grid spacing (validation/straka/README.md).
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

# The same with the full theta in the pressure gradient (pgf_theta = 'full'), from their first runs:
# narrow, so that the theta' part of a single gradient term shows.
STRAKA_FULL_BANDS = {
    100: {"front": (15775, 15810), "thmin": (-15.20, -14.90), "umax": (34.10, 34.45), "umin": (-15.79, -15.62),
          "wmax": (15.33, 15.49), "wmin": (-16.05, -15.89)},
    50: {"front": (15490, 15530), "thmin": (-11.40, -11.18), "umax": (36.00, 36.40), "umin": (-15.07, -14.90),
         "wmax": (12.94, 13.08), "wmin": (-15.78, -15.62)},
}

STRAKA_MEASURES = {
    "front": ("front position", "m", measures.front_position),
    "thmin": ("theta' min", "K", lambda run: measures.extrema(run, "thp", right_half=True)[1]),
    "umax": ("u max", "m/s", lambda run: measures.extrema(run, "up", right_half=True)[0]),
    "umin": ("u min", "m/s", lambda run: measures.extrema(run, "up", right_half=True)[1]),
    "wmax": ("w max", "m/s", lambda run: measures.extrema(run, "w", right_half=True)[0]),
    "wmin": ("w min", "m/s", lambda run: measures.extrema(run, "w", right_half=True)[1]),
}

STRAKA_GRID_SOURCE = ("grid-error estimate: the change from the grid twice as coarse, the bound on the error "
                      "of a method of at least first order; the 25 m reference taken as exact")
_UNCONVERGED = ("not converged at {dx} m: kosa's values change from 200 to 100 m by more than they differ from "
                "the reference (the 2nd-order centred advection overshoots at the unresolved nose)")
_PRESSURE_GRADIENT = ("kosa's pressure gradient takes the base-state theta (cp theta0 grad pi'); its converged "
                      "front lies about 340 m short, u max 1.6 m/s low and the rotor's u min and w min 0.2 to 1 % "
                      "off, more than their grid error (README)")
# The quantities that kosa's equations, not its grid, keep from the reference.
NOT_AS_THE_REFERENCE = ("front", "umax", "umin", "wmin")


def _straka_tolerance(key, dx, dynamics):
    measure = STRAKA_MEASURES[key][2]

    def tolerance(run, reference):
        coarser = run.others.get(f"straka_{2 * dx}m_{dynamics}")
        return abs(measure(run) - measure(coarser)) if coarser is not None else float("nan")

    return tolerance


def _straka_not_expected(key, dx, dynamics):
    if dx >= 100:
        return _UNCONVERGED.format(dx=dx)
    if key in NOT_AS_THE_REFERENCE and dynamics != "full":
        return _PRESSURE_GRADIENT
    return None


def _straka_checks(dx, dynamics):
    checks = []
    for key, (quantity, unit, measure) in STRAKA_MEASURES.items():
        checks.append(Agreement(quantity, unit, STRAKA_REF[key], _straka_tolerance(key, dx, dynamics),
                                STRAKA_GRID_SOURCE, measure, not_expected=_straka_not_expected(key, dx, dynamics)))
        bands, since = (STRAKA_FULL_BANDS, NEW) if dynamics == "full" else (STRAKA_BANDS, SINCE)
        checks.append(Regression(quantity, unit, bands[dx][key], since, measure))
    return checks


_STRAKA_SOURCE = "Straka et al. 1993, section 2"
STRAKA_SETUP = [
    setup_check("set-up: diffusivity K", "m2/s", 75.0, parameter("dkx"), _STRAKA_SOURCE),
    setup_check("set-up: vertical diffusivity K", "m2/s", 75.0, parameter("dkz"), _STRAKA_SOURCE),
    setup_check("set-up: cold bubble, temperature at its centre", "K", -15.0,
                lambda run: float(run.parameter("delt")) * exner_at(run, float(run.parameter("zcnt"))), _STRAKA_SOURCE,
                tolerance=0.01),
    setup_check("set-up: bubble x-radius", "m", 4000.0, parameter("radx"), _STRAKA_SOURCE),
    setup_check("set-up: bubble z-radius", "m", 2000.0, parameter("radz"), _STRAKA_SOURCE),
    setup_check("set-up: bubble centre height", "m", 3000.0, parameter("zcnt"), _STRAKA_SOURCE),
    setup_check("set-up: stability N", "1/s", 0.0, lambda run: math.sqrt(run.stability()), _STRAKA_SOURCE),
    setup_check("set-up: surface pressure", "hPa", 1000.0, parameter("psurf"), _STRAKA_SOURCE),
]


# Galilean invariance: the 100 m anelastic current in a uniform wind against the same at rest.
GALILEAN_WIND = 5.0
_GALILEAN_SOURCE = ("Galilean invariance of the equations; tolerance half a grid interval (the front is "
                    "interpolated between points, and centred advection of the base wind lags at the shortest scales)")


def _galilean_checks():
    rest = "straka_100m_anelastic"

    def centre(run):
        return 0.5 * (measures.front_position(run) + measures.front_position(run, side=-1))

    def half_width(run):
        return 0.5 * (measures.front_position(run) - measures.front_position(run, side=-1))

    return [
        Agreement("fronts' midpoint minus U t", "m", 0.0, lambda run, ref: 0.5 * run.dx, _GALILEAN_SOURCE,
                  lambda run: centre(run) - float(run.parameter("usurf")) * float(run.times[-1])),
        Agreement("fronts' half-distance minus the run at rest", "m", 0.0, lambda run, ref: 0.5 * run.dx,
                  _GALILEAN_SOURCE, lambda run: half_width(run) - half_width(other(run, rest))),
        Regression("fronts' midpoint", "m", (4520.0, 4555.0), NEW, centre),
        Regression("theta' min", "K", (-15.6, -15.2), NEW, lambda run: measures.extrema(run, "thp")[1]),
    ]


_SYMMETRY_SOURCE = ("mirror symmetry of a problem centred on the middle column, at rest; tolerance ten times "
                    "single precision's unit "
                    "roundoff per step, over the run's steps, times the field's largest value")


def symmetry_checks(fields=(("thp", 1.0), ("w", 1.0), ("up", -1.0))):
    checks = []
    for name, sign in fields:
        def tolerance(run, ref, name=name):
            steps = float(run.derived("steps"))
            return 10.0 * 2.0 ** -24 * steps * float(max(abs(x) for x in measures.extrema(run, name)))

        checks.append(Agreement(f"mirror asymmetry of {name}", "", 0.0, tolerance, _SYMMETRY_SOURCE,
                                lambda run, name=name, sign=sign: measures.mirror_asymmetry(run, name, sign)))
    return checks


def _straka_anelastic_difference():
    def difference(run):
        return measures.front_position(run) - measures.front_position(other(run, "straka_100m_anelastic"))

    def tolerance(run, ref):
        mach = measures.extrema(run, "w")[0] / float(run.parameter("csnd"))
        return 2.0 * mach * mach * abs(measures.front_position(run))

    return [Agreement("front, compressible minus anelastic", "m", 0.0, tolerance, _ANELASTIC_SOURCE, difference),
            Regression("front, compressible minus anelastic", "m", (5.0, 20.0), NEW, difference)]


def _straka_cases():
    cases = []
    for dx in (200, 100, 50, 25):
        for dyn in ("anelastic", "csnd340"):
            checks = _straka_checks(dx, dyn) + STRAKA_SETUP
            if dx == 100 and dyn == "csnd340":
                checks += _straka_anelastic_difference()
            if dx == 100 and dyn == "anelastic":
                checks += symmetry_checks()
            cases.append(Case(f"straka_{dx}m_{dyn}", "default" if dx >= 100 else "large",
                              "quick" if dx >= 100 else "convergence", checks, dx=dx))
    # The compressible runs with the full theta in the pressure gradient, cp (theta0 + theta') grad pi',
    # as the reference's equations have it.
    for dx in (100, 50):
        cases.append(Case(f"straka_{dx}m_full", "default", "quick", _straka_checks(dx, "full") + STRAKA_SETUP, dx=dx,
                          base=f"straka_{dx}m_csnd340", changes={"framework.pgf_theta": "'full'"}))
    cases.append(Case("straka_100m_anelastic_wind", "default", "quick", _galilean_checks(), dx=100,
                      base="straka_100m_anelastic", changes={"environ.usurf": f"{GALILEAN_WIND:g}"}))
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
BUBBLE_MEASURES = {
    "thmax": ("theta' max", "K", lambda run: measures.extrema(run, "thp")[0]),
    "thmin": ("theta' min", "K", lambda run: measures.extrema(run, "thp")[1]),
    "wmax": ("w max", "m/s", lambda run: measures.extrema(run, "w")[0]),
    "wmin": ("w min", "m/s", lambda run: measures.extrema(run, "w")[1]),
}
_BUBBLE_K = ("the extrema depend on the diffusion K that stands in for the reference's upwind-biased advection "
             "(README: K = 10 was chosen for them); not a test of the dynamics")
_BUBBLE_DOWNDRAUGHT = "kosa's downdraughts beside the bubble are weaker at every K (README)"
BUBBLE_RISE_SOURCE = ("the rise is the dynamics' and not the diffusion's: the runs with K = 5 and 25 m2/s give "
                      "the same height to within a grid interval dz")


def bubble_top(run):
    """Height (m) of the theta' maximum, to a fraction of a level by a parabola through the column."""
    import numpy as np

    thp = run.fields["thp"][-1].astype(float)
    k, i = np.unravel_index(int(np.argmax(thp)), thp.shape)
    column = thp[:, i]
    return float(run.z[k] + (physics.peak_offset(column, k) if 0 < k < column.size - 1 else 0.0) * run.dz)


def _bubble_checks(dx, dynamics):
    checks = []
    for key, (quantity, unit, measure) in BUBBLE_MEASURES.items():
        why = _BUBBLE_DOWNDRAUGHT if key == "wmin" else _BUBBLE_K
        checks.append(Agreement(quantity, unit, BUBBLE_REF[key], float("nan"), "", measure, not_expected=why))
        checks.append(Regression(quantity, unit, BUBBLE_BANDS[dx][key], SINCE, measure))
    if dx == 100 and dynamics == "anelastic":
        checks.append(Regression("height of the theta' maximum", "m", (7000.0, 7100.0), NEW, bubble_top))
        for k in (5, 25):
            checks.append(Agreement(f"  the same with K = {k} m2/s minus K = 10", "m", 0.0,
                                    lambda run, ref: run.dz, BUBBLE_RISE_SOURCE,
                                    lambda run, k=k: bubble_top(other(run, f"bubble_100m_anelastic_k{k}"))
                                    - bubble_top(run)))
    if dx == 100 and dynamics == "csnd340":
        checks += _anelastic_difference_checks()
    return checks


def _anelastic_difference_checks():
    def tolerance(key):
        measure = BUBBLE_MEASURES[key][2]

        def tol(run, ref):
            mach = measures.extrema(run, "w")[0] / float(run.parameter("csnd"))
            return 2.0 * mach * mach * abs(measure(run))

        return tol

    return [Agreement(f"{BUBBLE_MEASURES[key][0]}, compressible minus anelastic", BUBBLE_MEASURES[key][1], 0.0,
                      tolerance(key), _ANELASTIC_SOURCE,
                      lambda run, key=key: BUBBLE_MEASURES[key][2](run)
                      - BUBBLE_MEASURES[key][2](other(run, "bubble_100m_anelastic")))
            for key in ("thmax", "wmax", "wmin")]


_BUBBLE_SOURCE = "Bryan and Fritsch 2002, section 3a"
BUBBLE_SETUP = [
    setup_check("set-up: warm bubble amplitude", "K", 2.0, parameter("delt"), _BUBBLE_SOURCE),
    setup_check("set-up: bubble radius", "m", 2000.0, parameter("radx"), _BUBBLE_SOURCE),
    setup_check("set-up: bubble centre height", "m", 2000.0, parameter("zcnt"), _BUBBLE_SOURCE),
    setup_check("set-up: stability N", "1/s", 0.0, lambda run: math.sqrt(run.stability()), _BUBBLE_SOURCE),
]

BUBBLE = Benchmark(
    "bubble", "Bryan and Fritsch (2002) dry warm bubble, 1000 s",
    "Bryan and Fritsch 2002, Fig. 1, as listed in mmbell/Scythe.jl benchmarks/reference_data/expected_values.jl",
    [Case("bubble_100m_anelastic", "default", "quick", _bubble_checks(100, "anelastic") + BUBBLE_SETUP
          + symmetry_checks(), dx=100),
     Case("bubble_100m_csnd340", "default", "quick", _bubble_checks(100, "csnd340") + BUBBLE_SETUP, dx=100),
     Case("bubble_100m_anelastic_k5", "default", "quick", [], dx=100, base="bubble_100m_anelastic",
          changes={"numerics.dkx": "5.", "numerics.dkz": "5."}),
     Case("bubble_100m_anelastic_k25", "default", "quick", [], dx=100, base="bubble_100m_anelastic",
          changes={"numerics.dkx": "25.", "numerics.dkz": "25."}),
     Case("bubble_50m_csnd340", "large", "convergence", _bubble_checks(50, "csnd340") + BUBBLE_SETUP, dx=50)],
    {"xlim": (-10.0, 10.0), "zlim": (0.0, 10.0), "levels": [x * 0.1 - 0.3 for x in range(25)]})

# ---- Rotunno (1983) linear sea breeze, f > omega ----------------------------

SEABREEZE_DISTANCES = (0.0, 25.0e3, 50.0e3, 100.0e3, 200.0e3)


def _seabreeze_theory(run, x):
    """The periodic theory for this run's parameters, depth and slowed sound speed."""
    p = Parameters.of_run(run)
    return float(u_amplitude_fourier(p, [x], float(run.z[0]), nmodes=2000, nk=100001)[0])


def _seabreeze_grid_theory(run, x):
    """The periodic solution on the run's own vertical grid and base state."""
    cache = getattr(run, "_seabreeze_grid_theory", None)
    if cache is None:
        cache = u_amplitude_of_run(list(SEABREEZE_DISTANCES), run)
        run._seabreeze_grid_theory = cache
    return float(cache[list(SEABREEZE_DISTANCES).index(x)])


def _seabreeze_fit(run):
    cache = getattr(run, "_seabreeze_fit", None)
    if cache is None:
        p = Parameters.of_run(run)
        cache = measures.harmonic_fit(run, "up", p.omega, first_time=run.times[-1] - 2.0 * 86400.0, free_omegas=(p.f,))
        run._seabreeze_fit = cache
    return cache


def _column(run, x):
    return min(range(run.x.size), key=lambda j: abs(run.x[j] - x))


_BOUSSINESQ = ("the Boussinesq theory takes the density and theta constant where kosa's base state has them fall "
               "with height: kosa's amplitude lies about 5 % below it inland (the solution on kosa's levels "
               "accounts for that)")
_COAST = "the 5 km grid does not resolve the coastal scale sb_x0 = 1 km, which the theory has"
_GRID_THEORY_SOURCE = ("the same linear equations on kosa's levels and base state; tolerance: the x grid's "
                       "second differences, (dx/L)^2 with L the breeze's horizontal scale, and the two-day fit, "
                       "together 5 % (1.4 % the largest difference seen)")
_LAG_SOURCE = ("the theory's u is in phase with the heating; tolerance a quarter of the hourly output interval, "
               "the resolution of the fit")


def _seabreeze_checks(amplitude_bands, grid_bands, lag_band):
    checks = []
    for x, band in zip(SEABREEZE_DISTANCES, amplitude_bands):
        km = x / 1000.0

        def amplitude(run, x=x):
            return float(_seabreeze_fit(run)[0][_column(run, x)])

        reference = (lambda run, x=x: _seabreeze_theory(run, x))
        checks.append(Agreement(f"u' amplitude at {km:g} km", "m/s", reference, ("rel", 0.04), "",
                                amplitude, not_expected=_COAST if x == 0.0 else _BOUSSINESQ))
        checks.append(Regression(f"u' amplitude at {km:g} km", "m/s", band, SINCE, amplitude, reference=reference))
    for x, band in zip(SEABREEZE_DISTANCES, grid_bands):
        km = x / 1000.0
        reference = (lambda run, x=x: _seabreeze_grid_theory(run, x))

        def amplitude(run, x=x):
            return float(_seabreeze_fit(run)[0][_column(run, x)])

        checks.append(Agreement(f"  on kosa's levels, at {km:g} km", "m/s", reference, ("rel", 0.05),
                                _GRID_THEORY_SOURCE, amplitude, not_expected=_COAST if x == 0.0 else None))
        checks.append(Regression(f"  on kosa's levels, at {km:g} km", "m/s", band, SINCE, amplitude,
                                 reference=reference))
    for x in SEABREEZE_DISTANCES:
        km = x / 1000.0

        def lag(run, x=x):
            return float(_seabreeze_fit(run)[1][_column(run, x)])

        checks.append(Agreement(f"u' lag behind heating at {km:g} km", "h", 0.0,
                                lambda run, ref: 0.25 * float(run.parameter("plot")) / 3600.0, _LAG_SOURCE, lag))
        checks.append(Regression(f"u' lag behind heating at {km:g} km", "h", lag_band, SINCE, lag))
    return checks


# Amplitude bands as fractions of the theory value, per distance: kosa's
# amplitude sits about 5 % below the Boussinesq theory inland; at the coast,
# where the grid does not resolve sb_x0 = 1 km, it comes out above it.
SEABREEZE_BANDS = [("rel", 1.00, 1.25), ("rel", 0.88, 1.04), ("rel", 0.88, 1.04), ("rel", 0.88, 1.04),
                   ("rel", 0.88, 1.04)]
# Against the same solution on kosa's own vertical grid and base state
# (seabreeze_discrete.py), which accounts for those 5 %: within a few per cent
# inland; at the coast the x grid, which that solution does not have, shows.
SEABREEZE_GRID_BANDS = [("rel", 0.90, 1.04), ("rel", 0.96, 1.04), ("rel", 0.96, 1.04), ("rel", 0.96, 1.05),
                        ("rel", 0.96, 1.07)]

_ROTUNNO_SOURCE = "the default sea-breeze case: Rotunno 1983's f > omega regime at 60 N"
EARTH_ROTATION = 7.2921e-5  # 1/s, the sidereal day's angular velocity
_CORIOLIS_SOURCE = ("f = 2 Omega sin(latitude), Omega = 7.2921e-5 1/s (the sidereal day); tolerance 1e-4 of f, "
                    "the model's 2 Omega being given to five digits")
SEABREEZE_SETUP = [
    Agreement("Coriolis parameter the run derived", "1/s",
              lambda run: 2.0 * EARTH_ROTATION * math.sin(math.radians(float(run.parameter("sb_latitude")))),
              ("rel", 1e-4), _CORIOLIS_SOURCE, lambda run: float(run.derived("fcor"))),
    setup_check("set-up: stability N", "1/s", 0.01, lambda run: math.sqrt(run.stability()), _ROTUNNO_SOURCE),
    setup_check("set-up: latitude", "deg", 60.0, parameter("sb_latitude"), _ROTUNNO_SOURCE),
    setup_check("set-up: heating amplitude sb_ampl", "K/s", 0.000175, parameter("sb_ampl"), _ROTUNNO_SOURCE),
    setup_check("set-up: coastal scale sb_x0", "m", 1000.0, parameter("sb_x0"), _ROTUNNO_SOURCE),
    setup_check("set-up: heating depth sb_z0", "m", 1000.0, parameter("sb_z0"), _ROTUNNO_SOURCE),
    setup_check("set-up: period", "d", 1.0, parameter("sb_period"), _ROTUNNO_SOURCE),
    setup_check("set-up: inviscid, K", "m2/s", 0.0,
                lambda run: float(run.parameter("dkx")) + float(run.parameter("dkz")),
                _ROTUNNO_SOURCE),
]

SEABREEZE = Benchmark(
    "seabreeze", "Rotunno (1983) linear sea breeze at 60 N, inviscid, last two days of the run",
    "the periodic linear solution for the run's parameters and slowed sound speed "
    "(validation/kosa_validate/seabreeze_theory.py, Green's-function and Fourier forms)",
    [Case("seabreeze_5km", "default", "quick",
          _seabreeze_checks(SEABREEZE_BANDS, SEABREEZE_GRID_BANDS, (-0.5, 0.5)) + SEABREEZE_SETUP, dx=5000),
     Case("seabreeze_2500m", "default", "convergence",
          _seabreeze_checks(SEABREEZE_BANDS, SEABREEZE_GRID_BANDS, (-0.5, 0.5)) + SEABREEZE_SETUP, dx=2500)],
    {"xlim": (-300.0, 300.0), "zlim": (0.0, 5.0), "levels": None},
    lambda run, directory, case: _seabreeze_picture(run, directory, case))


def _seabreeze_picture(run, directory, case):
    import os

    import numpy as np

    from .pictures import amplitude_picture

    keep = (run.x >= -100.0e3) & (run.x <= 300.0e3)
    x = run.x[keep]
    theories = {}
    csnd = float(run.parameter("csnd"))
    for label, c in ((f"theory, csnd = {csnd:g} m/s", "run"), ("theory, no slowed sound", None)):
        theories[label] = u_amplitude_fourier(Parameters.of_run(run, csnd=c), x, float(run.z[0]), nmodes=2000,
                                              nk=20001)
    theories[f"theory on kosa's levels and base state, csnd = {csnd:g} m/s"] = u_amplitude_of_run(x, run, nk=20001)
    name = case.name + "_amplitude.png"
    amplitude_picture(x / 1000.0, np.asarray(_seabreeze_fit(run)[0])[keep], theories, os.path.join(directory, name),
                      f"{case.name}: u′ amplitude at z = {run.z[0]:g} m against the periodic theory")
    return name


# ---- The physical tests -------------------------------------------------------

_SOUND_SOURCE = ("csnd, the speed of sound in the pi' equation; tolerance: centred second differences slow a "
                 "wave of wavelength L by 1 - sin(pi dx/L)/(pi dx/L), 1.6 % for the bubble's diameter of 10 dx")

ACOUSTIC = Benchmark(
    "acoustic", "Acoustic pulse of a small warm bubble, compressible, csnd = 340 m/s",
    "the sound speed csnd the run was given",
    [Case("acoustic_pulse_100m", "default", "quick", [
        Agreement("sound front speed", "m/s", parameter("csnd"), ("rel", 0.016), _SOUND_SOURCE,
                  lambda run: physics.sound_speed(run, float(run.parameter("zcnt")), first_time=10.0)),
        Regression("sound front speed", "m/s", (337.0, 339.5), NEW,
                   lambda run: physics.sound_speed(run, float(run.parameter("zcnt")), first_time=10.0)),
    ], dx=100)],
    {"xlim": (-15.0, 15.0), "zlim": (0.0, 10.0), "levels": None})

_MODE_SOURCE = ("Nicholls, Pielke and Cotton 1991: mode n of a steady heating under a rigid lid at H spreads at "
                "N H/(n pi); tolerance: that hydrostatic limit exceeds the group velocity at the heating's width "
                "by (3/2)(k/m)^2, k = pi/R, m = n pi/H, and the peak is located to dx over the time it is followed")


def _mode_checks():
    checks = []
    bands = {1: (15.70, 15.90), 2: (7.90, 8.10), 3: (5.25, 5.40)}
    for n in (1, 2, 3):
        def speed(run, n=n):
            return physics.mode_speed(run, n, beyond=1.2 * float(run.parameter("h_radius_x")))

        checks.append(Agreement(f"mode {n} front speed", "m/s", lambda run, n=n: physics.hydrostatic_mode_speed(run, n),
                                lambda run, ref, n=n: physics.mode_speed_tolerance(run, n), _MODE_SOURCE, speed))
        checks.append(Regression(f"mode {n} front speed", "m/s", bands[n], NEW, speed))
    checks.append(Regression("mode 1 pulse, largest |w| at the end", "m/s", (0.0121, 0.0124), NEW, _mode_pulse))
    return checks


def _mode_pulse(run):
    import numpy as np

    beyond = 1.2 * float(run.parameter("h_radius_x"))
    right = run.x >= 0.0
    return float(np.max(np.abs(physics.mode_amplitude(run, "w", 1, -1)[right]) * (run.x[right] > beyond)))


HEAT_SOURCE = Benchmark(
    "heat_source", "Steady heat source (h_freq = 0) under a rigid lid, N = 0.01/s, 6 h",
    "Nicholls, Pielke and Cotton 1991, the speeds N H/(n pi) of the vertical modes",
    [Case("heat_source_modes", "default", "quick", _mode_checks() + symmetry_checks(), dx=2000)],
    {"xlim": (-400.0, 400.0), "zlim": (0.0, 5.0), "levels": None})

_IGW_SOURCE = ("the linear Boussinesq solution from the run's own initial theta' on its grid's wavenumbers; "
               "tolerance: the Boussinesq theory's neglect of the density's fall over the 10 km depth, which "
               "the same comparison at half the depth halves (19 % and 10 % rms), and 2 % for the extremes")


def _igw_checks():
    def theory(run):
        return physics.boussinesq_theta(run, -1)

    def extreme(which):
        def measure(run):
            thp = run.fields["thp"][-1]
            return float(thp.max() if which == "max" else thp.min())

        def reference(run):
            t = theory(run)
            return float(t.max() if which == "max" else t.min())

        return measure, reference

    checks = [Agreement("theta' rms difference / rms", "", 0.0, 0.25, _IGW_SOURCE,
                        lambda run: physics.relative_rms(run.fields["thp"][-1].astype(float), theory(run))),
              Regression("theta' rms difference / rms", "", (0.17, 0.21), NEW,
                         lambda run: physics.relative_rms(run.fields["thp"][-1].astype(float), theory(run)))]
    for which in ("max", "min"):
        measure, reference = extreme(which)
        checks.append(Agreement(f"theta' {which}", "K", reference, ("rel", 0.02), _IGW_SOURCE, measure))
        band = ("rel", 0.99, 1.01) if which == "max" else ("rel", 1.005, 1.03)
        checks.append(Regression(f"theta' {which}", "K", band, NEW, measure, reference=reference))
    return checks


GRAVITY_WAVE = Benchmark(
    "gravity_wave", "Inertia-gravity waves of a small cos^2 thermal (0.01 K), N = 0.01/s, 10 km, 3000 s",
    "the linear Boussinesq solution (Skamarock and Klemp 1994's test at U = 0, with kosa's bubble)",
    [Case("gravity_wave_10km", "default", "quick", _igw_checks() + symmetry_checks(), dx=1000)],
    {"xlim": (-150.0, 150.0), "zlim": (0.0, 10.0), "levels": None})

# ---- Skamarock and Klemp's (1994) wave in Baldauf and Brdar's (2013) isothermal channel ----

_BB_SOURCE = "Baldauf and Brdar 2013, sections 2 and 3 (set-up of Skamarock and Klemp 1994, isothermal T0 = 250 K)"
_BB_GRID_SOURCE = ("grid-error estimate: the misfit of the run on the grid twice as coarse (dx, dz and dt doubled), "
                   "halved, the bound on the error of a method of at least first order; the reference is the "
                   "analytic solution of the linearised Euler equations, which kosa's linearised compressible "
                   "equations are at rest (pi' equation in the Klemp-Wilhelmson form, buoyancy g theta'/theta0)")
_BB_ORDER_SOURCE = ("the formal order 2 of centred second differences in space and of the leapfrog step; "
                    "tolerance 0.5, a stated choice: a first-order term in the error brings the order below 1.5")
# The grids of the test: name -> the name of the grid twice as coarse.
_BB_COARSER = {"2km": None, "1km": "2km", "500m": "1km", "250m": "500m"}


def _bb_solution(run, advect_pressure=True):
    """The analytic solution for the run (cached on it): (theta', w) at its last output time."""
    from .gravity_wave_euler import Solution

    cache = run.__dict__.setdefault("_bb_solutions", {})
    if advect_pressure not in cache:
        cache[advect_pressure] = Solution(run, advect_pressure=advect_pressure).fields(float(run.times[-1]))
    return cache[advect_pressure]


def _bb_misfit(name, advect_pressure=True):
    """rms(kosa - solution) / rms(solution) of theta' ('thp') or w at the last output time."""
    def misfit(run):
        theory = _bb_solution(run, advect_pressure)[0 if name == "thp" else 1]
        return physics.relative_rms(run.fields[name][-1].astype(float), theory)

    return misfit


def _bb_coarser_tolerance(name, grid):
    def tolerance(run, reference):
        coarser = _BB_COARSER[grid]
        return 0.5 * _bb_misfit(name)(other(run, f"gravity_wave_periodic_{coarser}_rest"))

    return tolerance


def _bb_order(run):
    """log2 of the theta' misfit on the grid twice as coarse over this run's."""
    coarser = other(run, "gravity_wave_periodic_1km_rest")
    return math.log2(_bb_misfit("thp")(coarser) / _bb_misfit("thp")(run))


def _bb_departures(run):
    """Why the run with its wind is not expected to agree, with the sizes for this run."""
    import numpy as np

    u0, t = float(run.parameter("usurf")), float(run.times[-1])
    rounding = float(np.spacing(np.float32(u0)))
    largest = float(np.max(np.abs(run.fields["up"][-1])))
    shift = u0 * t * (2.0 * math.pi * run.dx / 10.0e3) ** 2 / 6.0
    theta = physics.relative_rms(_bb_solution(run, False)[0], _bb_solution(run)[0])
    w = physics.relative_rms(_bb_solution(run, False)[1], _bb_solution(run)[1])
    return (f"kosa holds the total wind u in single precision: each step rounds it to {rounding:.1e} m/s at "
            f"{u0:g} m/s, against the wave's largest u' of {largest:.1e} m/s, and the rounding of "
            f"{int(run.derived('steps'))} steps accumulates (the misfit grows as the grid and step are refined, "
            f"and falls with a larger theta'); its pi' is not advected by the wind (without that advection the "
            f"solution differs from the Euler one by {100 * theta:.0f} % rms in theta' and {100 * w:.0f} % in w); "
            f"its centred advection moves a 10 km wave {shift / 1000.0:.1f} km short (U t (k dx)^2/6).  The Euler "
            f"equations are Galilean invariant: the runs at rest carry the agreement checks")


def _bb_rest_checks(grid, bands):
    checks = []
    for name, label in (("thp", "theta'"), ("w", "w")):
        measure = _bb_misfit(name)
        if _BB_COARSER[grid]:
            checks.append(Agreement(f"{label} rms difference / rms", "", 0.0, _bb_coarser_tolerance(name, grid),
                                    _BB_GRID_SOURCE, measure))
        checks.append(Regression(f"{label} rms difference / rms", "", bands[name], NEW, measure))
    if grid == "500m":
        checks.append(Agreement("observed order of the theta' misfit, from 1 km", "", 2.0, 0.5, _BB_ORDER_SOURCE,
                                _bb_order))
    return checks


def _bb_wind_checks(bands):
    checks = []
    for name, label in (("thp", "theta'"), ("w", "w")):
        measure = _bb_misfit(name)
        checks.append(Agreement(f"{label} rms difference / rms", "", 0.0, float("nan"), "", measure,
                                not_expected=_bb_departures))
        checks.append(Regression(f"{label} rms difference / rms", "", bands[name], NEW, measure))
    return checks


def _isothermal_temperature_spread(run):
    from .gravity_wave_euler import isothermal_temperature

    temperature = isothermal_temperature(run)
    return float(temperature.max() - temperature.min())


def _bb_setup():
    from .gravity_wave_euler import isothermal_temperature, sound_speed

    def t0(run):
        return float(isothermal_temperature(run)[0])

    return [
        Agreement("set-up: temperature T0 of the base state", "K", 250.0, 0.01,
                  _BB_SOURCE + "; 0.01 K, psurf being given to 1e-6 of itself", t0),
        Agreement("set-up: the base state isothermal, T max - T min", "K", 0.0, 0.01,
                  _BB_SOURCE + "; 0.01 K, the Exner function being summed level by level in single precision",
                  _isothermal_temperature_spread),
        Agreement("set-up: N against g / sqrt(cp T0)", "1/s", lambda run: physics.G / math.sqrt(1004.0 * t0(run)),
                  ("rel", 1e-5), "the isothermal state's stability; the namelist gives N to six digits",
                  lambda run: math.sqrt(run.stability())),
        Agreement("set-up: csnd against sqrt((cp/cv) Rd T0)", "m/s", lambda run: sound_speed(t0(run)), ("rel", 1e-4),
                  "the Euler equations' speed of sound at T0; the namelist gives it to five digits",
                  parameter("csnd")),
        setup_check("set-up: theta' amplitude", "K", 0.01, parameter("delt"), _BB_SOURCE),
        setup_check("set-up: half-width a", "m", 5000.0, parameter("radx"), _BB_SOURCE),
        setup_check("set-up: centre x_c", "m", 100.0e3, parameter("xcnt"), _BB_SOURCE),
        setup_check("set-up: channel length", "m", 300.0e3, lambda run: (run.nx - 2) * run.dx, _BB_SOURCE),
        setup_check("set-up: channel height", "m", 10.0e3, physics.depth, _BB_SOURCE),
        setup_check("set-up: periodic sides (1 = periodic)", "", 1.0,
                    lambda run: float(run.parameter("lateral") == "periodic"), _BB_SOURCE),
        setup_check("set-up: inviscid, K", "m2/s", 0.0,
                    lambda run: float(run.parameter("dkx")) + float(run.parameter("dkz")), _BB_SOURCE),
    ]


def _bb_cases():
    rest_bands = {"2km": {"thp": (0.18, 0.21), "w": (0.34, 0.39)},
                  "1km": {"thp": (0.046, 0.051), "w": (0.094, 0.104)},
                  "500m": {"thp": (0.0115, 0.0128), "w": (0.025, 0.028)},
                  "250m": {"thp": (0.0020, 0.0025), "w": (0.0058, 0.0068)}}
    cases = []
    for grid in ("2km", "1km", "500m", "250m"):
        which = "convergence" if grid == "250m" else "quick"
        cases.append(Case(f"gravity_wave_periodic_{grid}_rest", "default", which,
                          _bb_rest_checks(grid, rest_bands[grid]), base=f"gravity_wave_periodic_{grid}",
                          changes={"environ.usurf": "0."}))
    cases.append(Case("gravity_wave_periodic_1km", "default", "quick",
                      _bb_wind_checks({"thp": (0.23, 0.26), "w": (0.43, 0.48)}) + _bb_setup()))
    return cases


PERIODIC_GRAVITY_WAVE = Benchmark(
    "gravity_wave", "Inertia-gravity wave in a periodic channel, isothermal, compressible, 3000 s",
    "the analytic solution of the linearised compressible Euler equations of Baldauf and Brdar (2013) "
    "for the set-up of Skamarock and Klemp (1994), for the run's own parameters "
    "(validation/kosa_validate/gravity_wave_euler.py); the runs at rest are the same in the frame of the wind",
    _bb_cases(),
    {"xlim": (-150.0, 150.0), "zlim": (0.0, 10.0), "levels": None},
    lambda run, directory, case: _bb_picture(run, directory, case))


def _bb_picture(run, directory, case):
    import os

    from .pictures import solution_picture

    name = case.name + "_solution.png"
    theory = _bb_solution(run)[0]
    solution_picture(run, theory, os.path.join(directory, name),
                     f"{case.name}: θ′ at {run.times[-1]:g} s, the analytic solution and kosa minus it")
    return name


_FILTER_SOURCE = ("the Robert-Asselin filter's damping of the leapfrog's physical mode at the frequency seen, "
                  "for the run's eps and dt (Asselin 1972; Durran 2010, section 2.4): nothing else damps the "
                  "inviscid column; tolerance three standard errors of the log-envelope fit and 1 % for the "
                  "higher vertical modes in the projection")


def _filter_tolerance(run, reference):
    from .time_filter import decay

    _, error, _ = decay(run)
    return 3.0 * error + 0.01 * abs(reference)


def _filter_checks():
    from .time_filter import decay, predicted_rate

    def rate(run):
        return decay(run)[0]

    return [Agreement("decay rate of the vertical sound mode", "1/s", predicted_rate, _filter_tolerance,
                      _FILTER_SOURCE, rate),
            Regression("decay rate of the vertical sound mode", "1/s", (1.40e-4, 1.46e-4), NEW, rate)]


TIME_FILTER = Benchmark(
    "time_filter", "The time filter's damping of the sound mode of a uniform column, csnd = 340 m/s, 1200 s",
    "the amplification factor of the leapfrog step with the Robert-Asselin filter",
    [Case("acoustic_column", "default", "quick", _filter_checks(), dx=1000)],
    {"xlim": None, "zlim": None, "levels": None})


_BUDGET_SOURCE = ("conservation: with no motion the column's theta' grows by the integrated flux alone; tolerance "
                  "the trapezoidal rule's error over the output times, estimated from every second time "
                  "(Richardson), and single precision")
_ENCROACH_SOURCE = ("encroachment, a mixed layer that takes up the heat without entrainment: h = sqrt(2 H / Gamma); "
                    "entrainment deepens it by up to sqrt(1 + 2 A) = 1.18 for the classical flux ratio A = 0.2 "
                    "(Tennekes 1973); tolerance -5 % to +25 %")


def _budget_tolerance(run, reference):
    import numpy as np

    means = np.array([float(np.mean(physics.surface_flux(run, n))) for n in range(run.times.size)])
    every = float(np.trapz(means, run.times))
    second = float(np.trapz(means[::2], run.times[::2])) if run.times.size % 2 == 1 else float("nan")
    return abs(second - every) / 3.0 + 1e-4 * abs(every)


def _column_sum(run):
    return float(run.fields["thp"][-1].astype(float).sum(axis=0).mean() * run.dz)


def _encroachment_ratio(run):
    import numpy as np

    theta0, _ = run.base_state()
    gamma = float(theta0[0]) * run.stability() / physics.G
    h = math.sqrt(2.0 * physics.heat_content(run) / gamma)
    return physics.mixed_layer_depth(run) / h if np.isfinite(h) else float("nan")


SURFACE_FLUX = Benchmark(
    "surface_flux", "Heated land under a stable atmosphere (N = 0.01/s), 1 h",
    "the heat budget of the bulk surface flux, and encroachment (Tennekes 1973)",
    [Case("surface_flux_uniform", "default", "quick", [
        Agreement("column theta' integral", "K m", physics.heat_input, _budget_tolerance, _BUDGET_SOURCE, _column_sum),
        Regression("column theta' integral", "K m", (500.0, 515.0), NEW, _column_sum),
    ], dx=50, base="surface_flux_convective", changes={"surface_flux.irand": "0"}),
     Case("surface_flux_convective", "default", "quick", [
         Agreement("mixed-layer depth / sqrt(2 H / Gamma)", "", 1.1, 0.15, _ENCROACH_SOURCE, _encroachment_ratio),
         Regression("mixed-layer depth", "m", (570.0, 600.0), NEW, physics.mixed_layer_depth),
         Regression("heat content H", "K m", (505.0, 525.0), NEW, physics.heat_content),
     ], dx=50)],
    {"xlim": (-10.0, 10.0), "zlim": (0.0, 2.0), "levels": None})

_DIFFUSION_SOURCE = ("the exact decay exp(-K lambda_n t) of each cosine mode of the three-point second "
                     "difference, K the run's dkz; tolerance the time scheme's error: the diffusion taken on "
                     "the past level over 2 dt errs by 2 (K lambda dt)^2 per step, over the run's steps")


def _diffusion_misfit(run):
    import numpy as np

    profile = run.fields["thp"][-1].astype(float).mean(axis=1)
    return physics.relative_rms(profile, physics.diffused_layer(run, -1)) if np.all(np.isfinite(profile)) else math.nan


DIFFUSION = Benchmark(
    "diffusion", "Vertical diffusion of a horizontally uniform warm layer at rest, K = 50 m2/s, 1 h",
    "the exact decay of the discrete cosine modes",
    [Case("diffusion_layer", "default", "quick", [
        Agreement("theta' rms difference / rms", "", 0.0, lambda run, ref: physics.diffusion_tolerance(run),
                  _DIFFUSION_SOURCE, _diffusion_misfit),
        Agreement("largest |w| (the layer stays at rest)", "m/s", 0.0, 1e-5,
                  "hydrostatic balance of a horizontally uniform layer; tolerance single precision's rounding",
                  lambda run: float(max(abs(x) for x in measures.extrema(run, "w")))),
        Regression("theta' max", "K", (0.5650, 0.5660), NEW, lambda run: measures.extrema(run, "thp")[0]),
    ], dx=1000)],
    {"xlim": None, "zlim": None, "levels": None})

ALL = [STRAKA, BUBBLE, SEABREEZE, ACOUSTIC, HEAT_SOURCE, GRAVITY_WAVE, PERIODIC_GRAVITY_WAVE, SURFACE_FLUX,
       DIFFUSION, TIME_FILTER]
