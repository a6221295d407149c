"""The fronts of a run, defined once for every script and the validation.

The model itself tracks the cooling zone's gust front by its own rule (the
rightmost column at least 1 K cold at the lowest level, in
src/forcing/coolzone_update.cpp); that rule is the model's physics and stays
there.  What is measured on the output is defined here.
"""

import math

# The threshold of a cold pool's front, as a fraction of the cold
# perturbation the case sets (cz_ampl, or -delt of a cold thermal): a fixed
# threshold misses the front of a weak block entirely and sits in the head of
# a strong one.
GUST_FRONT_FRACTION = 0.2


def gust_front(row, x, threshold):
    """The gust front of a cold pool along one level: the outermost place on
    the right where theta' crosses `threshold` (negative, K), interpolated
    linearly between the last column at or below it and the next; the last
    column's own x when that column is the last.  None when no column is that
    cold or a value is NaN.  `row` and `x` are sequences of the same length."""
    j = None
    for i in range(len(row) - 1, -1, -1):
        if math.isnan(row[i]):
            return None
        if row[i] <= threshold:
            j = i
            break
    if j is None:
        return None
    if j == len(row) - 1:
        return float(x[j])
    t0, t1 = float(row[j]), float(row[j + 1])
    return float(x[j]) + (threshold - t0) / (t1 - t0) * (float(x[j + 1]) - float(x[j]))


def sea_breeze_front(row, x):
    """A coast's sea-breeze front along one level of u: the face between the
    two columns where the wind converges most, None when it nowhere converges
    (or a value is NaN).  x are the columns' positions."""
    if len(row) < 2:
        return None
    conv = [row[i] - row[i + 1] for i in range(len(row) - 1)]
    if any(math.isnan(c) for c in conv):
        return None
    i = max(range(len(conv)), key=lambda j: (conv[j], -j))
    if conv[i] <= 0:
        return None
    return 0.5 * (float(x[i]) + float(x[i + 1]))


def cold_perturbation(parameter):
    """The cold perturbation (K, positive) a case sets, or None: cz_ampl of a
    cooling zone or cold block, -delt of a cold thermal.  `parameter(name)`
    gives a namelist value."""
    def value(name):
        try:
            return float(parameter(name))
        except (TypeError, ValueError):
            return 0.0
    if int(value("icoolzone")) in (1, 2) and value("cz_ampl") > 0:
        return value("cz_ampl")
    if int(value("ithermal")) == 1 and value("delt") < 0:
        return -value("delt")
    return None


def gust_front_threshold(parameter):
    """The theta' threshold (K) of a case's gust front: GUST_FRONT_FRACTION of
    its cold perturbation below zero; -1 K when the case sets none."""
    cold = cold_perturbation(parameter)
    return -GUST_FRONT_FRACTION * cold if cold else -1.0
