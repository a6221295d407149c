"""The quantities the benchmarks publish, measured on a kosa run."""

import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import kosa_output  # noqa: E402


def front_position(run, threshold=-1.0, time_index=-1, side=1):
    """Distance (m) of the density current's front from the centre.

    The gust front of the scripts' reader (kosa_output.gust_front: the
    outermost crossing of theta' = threshold at the lowest scalar level,
    linearly interpolated) on the right-hand side (x >= 0; side = -1: on the
    left-hand side, x <= 0, as a negative distance); NaN when no point there
    is that cold.
    """
    thp = run.fields["thp"][time_index][0]
    half = run.x * side >= 0.0
    row, x = thp[half], side * run.x[half]
    if side < 0:  # outward from the centre, as on the right
        row, x = row[::-1], x[::-1]
    front = kosa_output.gust_front(row, x, threshold)
    return float("nan") if front is None else side * front


def extrema(run, name, time_index=-1, right_half=False):
    """(max, min) of a field at one output time, over the whole domain or over x >= 0."""
    f = run.fields[name][time_index]
    if right_half:
        f = f[:, run.x >= 0.0]
    return float(np.max(f)), float(np.min(f))


def mirror_asymmetry(run, name, sign=1.0, time_index=-1):
    """Largest |f(x) - sign*f(-x)| at one output time: zero for a symmetric run."""
    f = run.fields[name][time_index]
    n = f.shape[1]
    return float(np.max(np.abs(f - sign * f[:, ::-1]))) if n % 2 == 1 else float("nan")


def harmonic_fit(run, name, omega, level_index=0, first_time=None, free_omegas=()):
    """Amplitude and phase lag of a field's oscillation at frequency omega.

    Least-squares fit of a sin(wt) + b cos(wt) + c, plus a sine and a cosine
    at each of free_omegas (free oscillations the run still carries, such as
    the inertial one at f, which a fit over a day or two would otherwise
    alias into the forced one), to every output time from first_time (s) on,
    at every column of one level.  Returns (amplitude, lag in hours behind
    sin(omega t)), each an array over x.
    """
    t = run.times
    use = t >= (first_time if first_time is not None else 0.0)
    y = run.fields[name][use, level_index, :]
    tt = t[use]
    columns = [np.sin(omega * tt), np.cos(omega * tt), np.ones_like(tt)]
    for w in free_omegas:
        columns += [np.sin(w * tt), np.cos(w * tt)]
    coef, *_ = np.linalg.lstsq(np.column_stack(columns), y, rcond=None)
    a, b = coef[0], coef[1]
    amplitude = np.hypot(a, b)
    lag = np.arctan2(-b, a) / omega / 3600.0
    return amplitude, lag
