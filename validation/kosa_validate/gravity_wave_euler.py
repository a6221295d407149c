"""The linear inertia-gravity wave of an isothermal atmosphere in a periodic channel
under rigid lids: the analytic solution of the linearised compressible Euler
equations by the method of Baldauf and Brdar (2013, QJRMS 139), for the run's own
parameters and initial perturbation.

In kosa's variables, with b = g theta'/theta0 and P = cp theta0 pi', the Euler
equations linearised about a uniform wind U over an isothermal state (temperature
T0, N^2 = g^2/(cp T0), alpha = N^2/g, beta = g/c^2, c^2 = (cp/cv) Rd T0) are

    Du/Dt = -P_x                       Dw/Dt = -P_z + alpha P + b
    Db/Dt = -N^2 w                     DP/Dt = -c^2 (u_x + w_z - beta w),   D/Dt = d/dt + U d/dx,

exactly (the Exner-function form of the pressure equation is the Euler one's, and
theta' dpi0/dz is the buoyancy).  Their coefficients do not depend on height, and
with delta = alpha + beta and s = (alpha - beta)/2 every vertical mode n separates
under the lids w(0) = w(H) = 0:

    w, b = exp(delta z/2) sin(m z),   u, P = exp(delta z/2) (s sin(m z) + m cos(m z)),   m = n pi/H,

so that each Fourier mode exp(i k x) of the periodic channel and each n obey four
ordinary equations in time,

    u' = -ikU u - ik p,   w' = -ikU w + (m^2 + s^2) p + b,   b' = -ikU b - N^2 w,
    p' = -ikU_p p - c^2 (ik u + w),

with U_p = U.  Their frequencies are those of Baldauf and Brdar,
omega^4 - c^2 (k^2 + m^2 + delta^2/4) omega^2 + c^2 N^2 k^2 = 0 in the frame of the wind.
kosa does not advect pi' (its pressure equation has no U d/dx); U_p = 0 gives the
solution of that system, whose difference from the Euler one is the model's own
departure, not a grid error.

The initial state is the run's: u = w = pi' = 0 and Skamarock and Klemp's theta' =
delt sin(pi z/H) / (1 + (x - xcnt)^2 / radx^2) sampled on the run's columns (the
discrete Fourier series of those samples, as the periodic model sees them), every
parameter from the run's metadata and the base state from its printed sounding.
"""

import math

import numpy as np

from .physics import G, depth

CP, RD = 1004.0, 287.0  # J/(kg K): kosa's specific heat at constant pressure and gas constant of dry air


def isothermal_temperature(run):
    """The temperature theta0 pi0 (K) of the run's base state at each scalar level."""
    theta0, exner = run.base_state()
    return theta0 * exner


def sound_speed(temperature):
    """The Euler equations' speed of sound, sqrt((cp/cv) Rd T) (m/s)."""
    return math.sqrt(CP / (CP - RD) * RD * temperature)


def column_x(run):
    """x (m) of the run's interior scalar columns from the left side (the u face of column 2)."""
    return (np.arange(run.nx - 2) + 0.5) * run.dx


def initial_shape(run):
    """delt / (1 + (x - xcnt)^2 / radx^2) on the run's columns: the horizontal shape of the
    initial theta' (K) from the run's thermal parameters (xcnt < 0: the middle column)."""
    x = column_x(run)
    xcnt = float(run.parameter("xcnt"))
    if xcnt < 0.0:
        xcnt = (run.ic - 1.5) * run.dx
    radx = float(run.parameter("radx"))
    return float(run.parameter("delt")) / (1.0 + ((x - xcnt) / radx) ** 2)


class Solution:
    """The solution at time t (s) after the start, on the run's points: theta(t) [k, i] at the
    scalar points, w(t) [k, i] as the output holds it (the mean of the two w faces of a cell).
    advect_pressure=False: kosa's system, with pi' not advected by the wind."""

    def __init__(self, run, modes=None, advect_pressure=True, quadrature=2048):
        self.run = run
        h = depth(run)
        temperature = isothermal_temperature(run)
        self.t0 = float(temperature[0])
        theta0, _ = run.base_state()
        self.n2 = run.stability()
        self.alpha = self.n2 / G
        self.c2 = sound_speed(self.t0) ** 2
        self.beta = G / self.c2
        self.delta = self.alpha + self.beta
        self.s = 0.5 * (self.alpha - self.beta)
        self.u0 = float(run.parameter("usurf"))
        self.advect_pressure = advect_pressure
        # theta0(z) = theta0(level 2) exp(alpha (z - z2)): the isothermal state's potential temperature.
        self.theta_surface = float(theta0[0]) * math.exp(-self.alpha * float(run.z[0]))
        # The coefficients fall as n^-3 (the odd extension of the initial profile is smooth but for
        # its curvature at the lids): twice the run's levels leave an error below 1e-5 of the largest.
        nmodes = modes or max(64, 2 * (run.nz - 2))
        self.m = np.arange(1, nmodes + 1) * math.pi / h
        # The vertical coefficients of b exp(-delta z/2) at t = 0 in sin(m z), by Gauss-Legendre
        # quadrature on (0, H): b0 = g sin(pi z/H)/theta0(z) times the horizontal shape.
        nodes, weights = np.polynomial.legendre.leggauss(quadrature)
        z = 0.5 * h * (nodes + 1.0)
        w = 0.5 * h * weights
        profile = G * np.sin(math.pi * z / h) / self._theta0(z) * np.exp(-0.5 * self.delta * z)
        self.b_modes = (2.0 / h) * (np.sin(np.outer(self.m, z)) * (w * profile)).sum(axis=1)
        self.k = 2.0 * math.pi * np.fft.fftfreq(run.nx - 2, run.dx)
        self.shape_hat = np.fft.fft(initial_shape(run))

    def _theta0(self, z):
        return self.theta_surface * np.exp(self.alpha * z)

    def _spectra(self, t):
        """(u, w, b, p) coefficients [mode n, wavenumber k, 4] at time t."""
        a = mode_matrix(self.k[None, :], (self.m ** 2 + self.s ** 2)[:, None], self.n2, self.c2, self.u0,
                        self.advect_pressure)
        values, vectors = np.linalg.eig(a)
        start = np.zeros(a.shape[:-1], dtype=complex)
        start[..., 2] = self.b_modes[:, None] * self.shape_hat[None, :]
        amplitudes = np.linalg.solve(vectors, start[..., None])[..., 0]
        return np.einsum("nkij,nkj->nki", vectors, amplitudes * np.exp(values * t))

    def at(self, t, z):
        """(theta' [z, i], w [z, i]) at time t at heights z (m) on the run's columns."""
        state = self._spectra(t)
        z = np.asarray(z, dtype=float)
        grow = np.exp(0.5 * self.delta * z)[:, None]
        shapes = np.sin(np.outer(z, self.m))
        b = np.fft.ifft(shapes @ state[..., 2], axis=1).real * grow
        w = np.fft.ifft(shapes @ state[..., 1], axis=1).real * grow
        return b * self._theta0(z)[:, None] / G, w

    def fields(self, t):
        """(theta' [k, i] at the scalar points, w [k, i] as written: the mean of its two faces)."""
        run = self.run
        theta, _ = self.at(t, run.z)
        _, w_faces = self.at(t, np.arange(run.nz - 1) * run.dz)  # the w faces z = 0 .. H
        return theta, 0.5 * (w_faces[:-1] + w_faces[1:])


def mode_matrix(k, m2, n2, c2, u0, advect_pressure=True):
    """The matrix [..., 4, 4] of d/dt (u, w, b, p) = A (u, w, b, p) for horizontal wavenumbers k and
    m2 = m^2 + s^2 (broadcast against each other)."""
    k, m2 = np.broadcast_arrays(np.asarray(k, dtype=float), np.asarray(m2, dtype=float))
    ik = 1j * k
    iku = ik * u0
    a = np.zeros(k.shape + (4, 4), dtype=complex)
    a[..., 0, 0], a[..., 0, 3] = -iku, -ik
    a[..., 1, 1], a[..., 1, 2], a[..., 1, 3] = -iku, 1.0, m2
    a[..., 2, 1], a[..., 2, 2] = -n2, -iku
    a[..., 3, 0], a[..., 3, 1], a[..., 3, 3] = -c2 * ik, -c2, -iku if advect_pressure else 0.0
    return a
