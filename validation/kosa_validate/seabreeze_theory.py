"""The periodic linear sea breeze (Rotunno 1983, f > omega) for kosa's equations.

kosa's linear dynamics without diffusion, at rest (uinit = 0), with a constant
stability N, in the Boussinesq approximation (the base-state density and
theta taken constant where they weight the divergence and the pressure
gradient), with phi = cp*theta0*pi' and b = g*theta'/theta0:

    u_t = -phi_x + f v             v_t = -f u
    w_t = -phi_z + b               b_t = -N^2 w + (g/theta0) Q(x,z) sin(omega t)
    phi_t = -c^2 (u_x + w_z)       (c = csnd, the slowed sound speed)

between a rigid ground and a rigid lid at height H (the model's top), with
Q = sb_ampl (atan(x/x0) + pi/2) exp(-z/z0).  w and b expand in sin(m z),
u, v and phi in cos(m z), m = n pi/H.  For a periodic state (every field times
exp(i omega t)) the Fourier transforms in x (e^{ikx}) give, mode by mode,

    u_hat = m FT(dG_m/dx) / D,   D = N~^2 k^2 + F m^2 + N~^2 F / c^2,

with F = f^2 - omega^2 > 0, N~^2 = N^2 - omega^2 and G_m the sine coefficient
of (g/theta0) Q.  Without the slowed sound speed (c -> infinity) and with
omega^2 << N^2 this is Rotunno's (f^2 - omega^2) psi_zz + N^2 psi_xx =
-dG/dx with u = psi_z.  The sound speed adds N~^2 F / c^2, which shortens the
horizontal scale: 1/D = (1/N~^2) / (k^2 + kappa_m^2) with
kappa_m^2 = F (m^2/N~^2 + 1/c^2).  Because u_hat is real times the forcing's
phase, u = U(x,z) sin(omega t): in phase with the heating everywhere.

Two independent evaluations of U, which must agree:
- Fourier form:   U_m(x) = (m/N~^2) G_m^0 int_0^inf exp(-x0 k) cos(k x) / (k^2 + kappa_m^2) dk,
  because FT(x0/(x0^2 + x^2)) = pi exp(-x0 |k|);
- Green's form:   U_m(x) = (m/N~^2) G_m^0 int x0/(x0^2 + s^2) exp(-kappa_m |x - s|) / (2 kappa_m) ds,
  the horizontal Green's function of d^2/dx^2 - kappa_m^2 applied to dQ/dx.
Here G_m^0 = (g/theta0) sb_ampl (2/H) int_0^H exp(-z/z0) sin(m z) dz.
"""

import math

import numpy as np

EARTH_2OMEGA = 0.00014584  # 1/s, as the model has it
G = 9.8


class Parameters:
    def __init__(self, sb_ampl=0.000175, sb_x0=1000.0, sb_z0=1000.0, sb_period=1.0, sb_latitude=60.0,
                 bv=0.01, theta0=300.0, csnd=None, depth=20500.0, f=None):
        self.sb_ampl, self.x0, self.z0 = sb_ampl, sb_x0, sb_z0
        self.omega = 2.0 * math.pi / 86400.0 / sb_period
        self.f = math.sin(math.radians(sb_latitude)) * EARTH_2OMEGA if f is None else f
        self.n2 = bv * bv
        self.theta0 = theta0
        self.csnd = csnd  # None: no slowing (infinite sound speed)
        self.depth = depth

    @classmethod
    def of_run(cls, run, csnd="run"):
        """The parameters a run was made with, from its metadata: the heating, its period, the
        Coriolis parameter the run derived, its one stability N, its depth and sound speed
        (csnd=None: the theory without the slowed sound speed)."""
        theta0, _ = run.base_state()
        return cls(sb_ampl=float(run.parameter("sb_ampl")), sb_x0=float(run.parameter("sb_x0")),
                   sb_z0=float(run.parameter("sb_z0")), sb_period=float(run.parameter("sb_period")),
                   bv=math.sqrt(run.stability()), theta0=float(theta0[0]),
                   csnd=float(run.parameter("csnd")) if csnd == "run" else csnd,
                   depth=float(run.z[-1] + 0.5 * run.dz), f=float(run.derived("fcor")))

    @property
    def horizontal_scale(self):
        """Rotunno's L = N z0 / sqrt(f^2 - omega^2), m."""
        return math.sqrt(self.n2) * self.z0 / math.sqrt(self.f ** 2 - self.omega ** 2)


def _modes(p, nmodes):
    n = np.arange(1, nmodes + 1)
    m = n * math.pi / p.depth
    a = 1.0 / p.z0
    sine_integral = m * (1.0 - np.exp(-a * p.depth) * (-1.0) ** n) / (a * a + m * m)
    g0 = (G / p.theta0) * p.sb_ampl * (2.0 / p.depth) * sine_integral
    big_f = p.f ** 2 - p.omega ** 2
    if big_f <= 0.0:
        raise ValueError("the periodic elliptic solution needs f > omega")
    n2 = p.n2 - p.omega ** 2
    inv_c2 = 0.0 if p.csnd is None else 1.0 / p.csnd ** 2
    kappa = np.sqrt(big_f * (m * m / n2 + inv_c2))
    return m, g0 * m / n2, kappa


def u_amplitude_fourier(p, x, z, nmodes=400, kmax_factor=60.0, nk=200001):
    """U(x, z) (m/s) by the Fourier integral in x, mode by mode."""
    x = np.atleast_1d(np.asarray(x, dtype=float))
    m, coef, kappa = _modes(p, nmodes)
    kmax = kmax_factor / p.x0
    # The integrand decays like exp(-x0 k) / k^2; a fine uniform rule on [0, kmax] is ample.
    k = np.linspace(0.0, kmax, nk)
    w = np.full(nk, k[1] - k[0])
    w[0] *= 0.5
    w[-1] *= 0.5
    damp = np.exp(-p.x0 * k) * w
    # Sum the modes first: one kernel over k, then one transform per x.
    weight = coef * np.cos(m * z)
    kernel = np.zeros(nk)
    for start in range(0, m.size, 100):
        sl = slice(start, start + 100)
        kernel += weight[sl] @ (1.0 / (k[None, :] ** 2 + kappa[sl, None] ** 2))
    return np.cos(np.outer(x, k)) @ (damp * kernel)


def u_amplitude_green(p, x, z, nmodes=400, span_factor=40.0, ns=400001):
    """U(x, z) (m/s) by the horizontal Green's function, mode by mode."""
    x = np.atleast_1d(np.asarray(x, dtype=float))
    m, coef, kappa = _modes(p, nmodes)
    # dQ/dx = x0/(x0^2 + s^2) has heavy tails; the Green's function cuts them at a few L.
    span = span_factor * p.horizontal_scale
    # Points clustered at the coast (s = x0 sinh(t)) resolve the x0 scale and the far tails alike.
    t = np.linspace(-math.asinh(span / p.x0), math.asinh(span / p.x0), ns)
    s = p.x0 * np.sinh(t)
    ds_dt = p.x0 * np.cosh(t)
    wt = np.full(ns, t[1] - t[0])
    wt[0] *= 0.5
    wt[-1] *= 0.5
    source = p.x0 / (p.x0 ** 2 + s * s) * ds_dt * wt
    out = np.zeros(x.size)
    for j, xx in enumerate(x):
        dist = np.abs(xx - s)
        total = 0.0
        for mm, cc, kk in zip(m, coef, kappa):
            total += cc * math.cos(mm * z) * float(np.dot(source, np.exp(-kk * dist))) / (2.0 * kk)
        out[j] = total
    return out
