"""The shading levels and the height range of a run's pictures: chosen once
here, for scripts/plot (kosa.gs) and the report's animation (frames.gs) alike."""

import math

# theta' is shaded on this many levels each side of zero.
SHADING_LEVELS = 8
# The height range reaches the highest level where |theta'| comes to this
# fraction of its largest value over the run ...
SIGNAL_FRACTION = 0.1
# ... and a quarter more, up to the next whole km.
TOP_MARGIN = 1.25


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
