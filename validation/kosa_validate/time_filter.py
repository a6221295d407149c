"""The time filter's damping of a resolved oscillation: the decay rate of the
vertical sound mode of a horizontally uniform column, measured from the run's
output, against the rate the leapfrog step with the Robert-Asselin filter
gives an oscillation of the frequency seen (Robert 1966, Asselin 1972; the
amplification factor as in Durran 2010, section 2.4)."""

import math

import numpy as np

from .physics import depth, peak_offset


def mode_series(run):
    """The horizontal mean of w projected on sin(pi z/H) at every output time: (2/(nz-2)) sum_k w sin."""
    shape = np.sin(math.pi * run.z / depth(run))
    return run.fields["w"].astype(float).mean(axis=2) @ shape * (2.0 / (run.nz - 2))


def envelope(run):
    """(times, amplitudes) of the peaks of |w| of the mode, each refined by a parabola through
    its three output times."""
    w = np.abs(mode_series(run))
    step = float(run.times[1] - run.times[0])
    times, amplitudes = [], []
    for j in range(1, w.size - 1):
        if w[j] > 0.0 and w[j] >= w[j - 1] and w[j] >= w[j + 1]:
            offset = peak_offset(w, j)
            times.append(float(run.times[j]) + offset * step)
            amplitudes.append(float(w[j] - 0.25 * (w[j - 1] - w[j + 1]) * offset))
    return np.array(times), np.array(amplitudes)


def decay(run):
    """(decay rate 1/s, its standard error, angular frequency 1/s) of the mode: a straight line
    fitted to the log of the peaks, the frequency from their mean spacing (half a period)."""
    times, amplitudes = envelope(run)
    (slope, _), cov = np.polyfit(times, np.log(amplitudes), 1, cov=True)
    return -float(slope), float(math.sqrt(cov[0, 0])), math.pi / float(np.mean(np.diff(times)))


def amplification(omega_dt, eps):
    """The physical mode's amplification factor per step of the leapfrog step with the filter
    ubar_n = u_n + eps (u_n+1 - 2 u_n + ubar_n-1) for du/dt = i omega u, Omega = omega dt: the larger
    eigenvalue of the map (ubar_n-1, u_n) -> (ubar_n, u_n+1)."""
    step = np.array([[2.0 * eps, 1.0 - 2.0 * eps + 2j * eps * omega_dt], [1.0, 2j * omega_dt]])
    values = np.linalg.eigvals(step)
    return complex(values[np.argmax(np.abs(values))])


def filter_decay_rate(apparent_omega, dt, eps):
    """The decay rate (1/s) the filter gives an oscillation whose phase advances by apparent_omega dt
    per step (the leapfrog shifts it from the equations' omega dt, so that one is solved for)."""
    target = apparent_omega * dt
    lo, hi = 0.0, 1.0
    for _ in range(60):
        mid = 0.5 * (lo + hi)
        lo, hi = (mid, hi) if np.angle(amplification(mid, eps)) < target else (lo, mid)
    return -math.log(abs(amplification(lo, eps))) / dt


def predicted_rate(run):
    _, _, omega = decay(run)
    return filter_decay_rate(omega, float(run.parameter("dt")), float(run.parameter("eps")))
