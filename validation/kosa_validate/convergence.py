"""Self-convergence of the Straka density current over the grids of the
convergence set: the observed order, the Richardson-extrapolated value and
its difference to the reference, and a bound on the change between the two
finest grids."""

import math
import os

from . import benchmarks
from .checks import Agreement

SOURCE = ("Richardson extrapolation over 100, 50 and 25 m: order p = log2(|f100 - f50| / |f50 - f25|), "
          "f_inf = f25 + (f25 - f50) / (2^p - 1)")
_TOLERANCE = ("twice the extrapolation's own correction |f_inf - f25|, plus the reference's own error on its "
              "25 m grid, bounded as kosa's by |f25 - f50|")
_BOUND = ("a method of at least first order halves its error with the grid spacing: "
          "|f25 - f50| <= |f50 - f100| / 2")


def extrapolate(coarse, medium, fine):
    """(order, extrapolated value) of three values on grids refined by 2 each time; order NaN
    (and the finest value) when the changes do not shrink."""
    d1, d2 = medium - coarse, fine - medium
    if d2 == 0.0 or d1 == 0.0 or d1 * d2 < 0.0 or abs(d2) >= abs(d1):
        return float("nan"), fine
    p = math.log2(abs(d1) / abs(d2))
    return p, fine + d2 / (2.0 ** p - 1.0)


class _Fixed:
    """A stand-in run for checks on values computed across several runs."""

    def __init__(self, value):
        self.value = value


def straka(runs, out, pictures=True):
    """(evaluated checks, picture file name or None) from the Straka runs present."""
    rows, series = [], {}
    for dynamics in ("anelastic", "csnd340", "full"):
        names = {dx: f"straka_{dx}m_{dynamics}" for dx in (200, 100, 50, 25)}
        present = {dx: runs[n] for dx, n in names.items() if n in runs}
        label = {"anelastic": "anelastic", "csnd340": "compressible, csnd = 340 m/s",
                 "full": "compressible, full θ in the pressure gradient"}[dynamics]
        from .measures import front_position

        series[label] = [(dx, front_position(r)) for dx, r in sorted(present.items())]
        if not all(dx in present for dx in (100, 50, 25)):
            continue
        for key, (quantity, unit, measure) in benchmarks.STRAKA_MEASURES.items():
            f100, f50, f25 = (measure(present[dx]) for dx in (100, 50, 25))
            p, f_inf = extrapolate(f100, f50, f25)
            why = (benchmarks._PRESSURE_GRADIENT if key in benchmarks.NOT_AS_THE_REFERENCE and dynamics != "full"
                   else None)
            if math.isnan(p):
                why = "the changes from 100 to 50 to 25 m do not shrink: no order to extrapolate with"
            check = Agreement(f"{quantity} extrapolated, {dynamics} (order {p:.2f})", unit,
                              benchmarks.STRAKA_REF[key], lambda run, ref, c=abs(f_inf - f25), e=abs(f25 - f50):
                              2.0 * c + e,
                              SOURCE + "; tolerance " + _TOLERANCE, lambda run: run.value, not_expected=why)
            rows.append(check.evaluate(_Fixed(f_inf)))
        f100, f50, f25 = (front_position(present[dx]) for dx in (100, 50, 25))
        rows.append(Agreement(f"front, 25 m minus 50 m, {dynamics}", "m", 0.0,
                              lambda run, ref, b=abs(f50 - f100) / 2.0: b, _BOUND,
                              lambda run: run.value).evaluate(_Fixed(f25 - f50)))
    picture = None
    if pictures and sum(len(s) for s in series.values()) > 2:
        from .pictures import convergence_picture

        picture = "straka_front_convergence.png"
        convergence_picture(series, benchmarks.STRAKA_REF["front"], os.path.join(out, picture),
                            "Straka density current: front at 900 s against grid spacing")
    return rows, picture
