"""The shading levels, the contour intervals, the panel times and the height
range of a run's pictures: chosen once here, for scripts/plot (kosa.gs), the
report's animation (frames.gs) and the sweep's pictures alike."""

import math

# theta' is shaded on this many levels each side of zero.
SHADING_LEVELS = 8
# The height range reaches the highest level where |theta'| comes to this
# fraction of its largest value over the run ...
SIGNAL_FRACTION = 0.1
# ... and a quarter more, up to the next whole km.
TOP_MARGIN = 1.25
# u' and w are contoured on this many levels each side of zero.
CONTOUR_LEVELS = 5
# The panel picture shows this many output times.
PANELS = 6


def shading_levels(big):
    """Eight 1-2-3-5 numbers, increasing, the highest the smallest such
    number at or above big: +-these levels span the field up to its largest
    |value| (in steps of about a third near the top, where the strongest
    signal is), and reach down to about a fiftieth of it, where weak signals
    show."""
    if not big or math.isnan(big) or math.isinf(big) or big <= 0:
        big = 1.0
    p = 10.0 ** math.floor(math.log10(big))
    m = next(m for m in (1, 2, 3, 5, 10) if m * p >= big * (1 - 1e-9))
    if m == 10:
        m, p = 1, 10 * p
    below = {1: (5, 0.1), 2: (1, 1), 3: (2, 1), 5: (3, 1)}
    levels = []
    while len(levels) < SHADING_LEVELS:
        levels.append(float(f"{m * p:.6g}"))
        m, scale = below[m]
        p *= scale
    return levels[::-1]


def signal_top_km(z_km, level_peaks):
    """The top of the pictures (km) from the largest |theta'| of each level
    over the run (level_peaks, from the lowest level up): a quarter above the
    highest level that reaches SIGNAL_FRACTION of the largest, rounded up to
    the next whole km; None (the whole column) when that is the column's top
    or above, or when there is no signal."""
    big = max((v for v in level_peaks if not math.isnan(v)), default=0.0)
    if big <= 0:
        return None
    top = max((z for z, v in zip(z_km, level_peaks) if v >= SIGNAL_FRACTION * big), default=0.0)
    if top <= 0:
        return None
    top = int(TOP_MARGIN * top) + 1
    return None if top >= z_km[-1] else top


def interval(big):
    """The step of CONTOUR_LEVELS symmetric levels that cover +-big: 1, 1.5,
    2, 2.5, 3, 4, 5, 6 or 8 times a power of ten, the smallest at or above
    big / CONTOUR_LEVELS; 1 when there is nothing to cover.  The contours of
    u' and w are drawn every interval, and the bands of the sweep's pictures
    are an interval wide."""
    if not big or big <= 0 or math.isnan(big) or math.isinf(big):
        return 1.0
    raw = big / CONTOUR_LEVELS
    p = 10.0 ** math.floor(math.log10(raw))
    for n in (1, 1.5, 2, 2.5, 3, 4, 5, 6, 8, 10):
        if raw / p <= n * (1 + 1e-9):
            return float(f"{n * p:.6g}")
    return float(f"{10 * p:.6g}")


def panel_times(nt):
    """The output times (from 0) of the panel picture: PANELS of them up to
    the last, the same number of output times apart so that their times are
    evenly spaced (all of them when there are fewer)."""
    n = min(PANELS, nt)
    if n == nt:
        return list(range(nt))
    apart = (nt - 1) // n
    return [nt - 1 - (n - 1 - j) * apart for j in range(n)]


def levels_up_to(z_km, top_km):
    """How many levels (from the lowest) a picture up to top_km shows: up to
    the lowest level at or above it, at least two, all for None."""
    if top_km is None:
        return len(z_km)
    k = next((j + 1 for j, z in enumerate(z_km) if z >= top_km), len(z_km))
    return max(2, min(k, len(z_km)))
