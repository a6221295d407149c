"""The periodic linear sea breeze on kosa's own vertical grid and base state.

The Boussinesq theory (seabreeze_theory.py) takes the base-state density and
theta constant where they weight the divergence and the pressure gradient.
This evaluation keeps kosa's vertical discretisation and base state exactly:
the levels of the staggered grid, the sounding's theta, Exner function and
densities (built as the model builds them), the model's w, theta' and pi'
equations in their discrete vertical form, with rigid w = 0 at the ground and
the lid.  Only x stays continuous (a Fourier transform, e^{ikx}): the grid's
x spacing does not enter, so it applies where the heating's x scale is
resolved, away from the coast.

With every field times e^{i omega t}, v eliminated (v = i f u / omega) and
u = k cp theta0 (omega/F) pi', F = f^2 - omega^2, the horizontal wavenumber
enters only through lambda = 1 + c^2 k^2 / F.  Eliminating theta' and pi'
leaves for w

    ((F/c^2) M - F G D + k^2 M) w = (F/c^2 + k^2) B Q,   M = B S - omega^2,

G the discrete pressure gradient at w levels (cp theta0 d/dz), D the discrete
divergence of the pi' equation (divided by c^2), B the buoyancy (g theta'/
theta0 averaged to w levels) and S the vertical advection of the base state.
The vertical modes phi_n of M^{-1} (F G D) - F/c^2 = -kappa_n^2 diagonalise
it, and u at scalar level j is

    U_j(x) = cp theta0_j sum_n beta_n (D phi_n)_j int_0^inf exp(-x0 k) cos(kx) / (k^2 + kappa_n^2) dk,

beta_n the modal coefficients of M^{-1} B Q_z; u = U sin(omega t).
"""

import math

import numpy as np

from .seabreeze_theory import EARTH_2OMEGA

G, CP, RD, P0 = 9.8, 1004.0, 287.0, 100000.0


def sounding(nz, dz, bv, psurf_mb):
    """tinit, pib, rou, row indexed 1..nz (index 0 unused), built as the model builds them."""
    xk = RD / CP
    cvrd = (CP - RD) / RD
    n2 = bv * bv
    th = np.zeros(nz + 1)
    th[1] = th[2] = 300.0
    for k in range(3, nz):
        th[k] = math.exp(math.log(th[k - 1]) + dz * n2 / G)
    th[nz] = th[nz - 1]
    psurf = psurf_mb * 100.0
    pib = np.zeros(nz + 1)
    pib[2] = (psurf / P0) ** xk - G * dz / (2.0 * CP * th[2])
    for k in range(3, nz):
        pib[k] = pib[k - 1] - 2.0 * G * dz / (CP * (th[k] + th[k - 1]))
    rou = np.zeros(nz + 1)
    for k in range(2, nz):
        rou[k] = P0 * pib[k] ** cvrd / (RD * th[k])
    rou[1], rou[nz] = rou[2], rou[nz - 1]
    row = np.zeros(nz + 1)
    row[1] = row[2] = P0 * ((psurf / P0) ** xk) ** cvrd / (RD * th[2])
    for k in range(3, nz + 1):
        row[k] = 0.5 * (rou[k] + rou[k - 1])
    return th, pib, rou, row


def u_amplitude_discrete(x, nz, dz, level=2, sb_ampl=0.000175, sb_x0=1000.0, sb_z0=1000.0, sb_period=1.0,
                         sb_latitude=60.0, bv=0.01, psurf=965.0, csnd=50.0, boussinesq=False, nk=100001, f=None):
    """U(x) (m/s) at scalar level `level` (2 = the lowest) on kosa's grid of nz levels dz apart.

    boussinesq=True replaces the density and theta profiles by their values
    at the ground where they weight the divergence and the pressure gradient
    (the theory's approximation, for comparison)."""
    x = np.atleast_1d(np.asarray(x, dtype=float))
    th, _, rou, row = sounding(nz, dz, bv, psurf)
    if boussinesq:
        th_w = np.full(nz + 1, 300.0)  # theta weighting the divergence and the gradient
        rou, row = np.full(nz + 1, rou[2]), np.full(nz + 1, rou[2])
    else:
        th_w = th
    omega = 2.0 * math.pi / 86400.0 / sb_period
    if f is None:
        f = math.sin(math.radians(sb_latitude)) * EARTH_2OMEGA
    big_f = f * f - omega * omega
    ns = nz - 2  # scalar levels 2..nz-1 -> 0..ns-1
    nw = nz - 3  # interior w levels 3..nz-1 -> 0..nw-1 (w = 0 at levels 2 and nz)
    D = np.zeros((ns, nw))  # w -> the divergence at scalar levels (pi' equation, per c^2)
    S = np.zeros((ns, nw))  # w -> vertical advection of the base-state theta
    for a in range(ns):
        j = a + 2
        for jw, sign in ((j + 1, 1.0), (j, -1.0)):
            b = jw - 3
            if 0 <= b < nw:
                D[a, b] += sign * 0.5 / (CP * rou[j] * th_w[j] ** 2 * dz) * row[jw] * (th_w[jw] + th_w[jw - 1])
                S[a, b] += 0.5 / (rou[j] * dz) * row[jw] * (th[jw] - th[jw - 1])
    Gm = np.zeros((nw, ns))  # pi' -> its gradient force at w levels
    Bm = np.zeros((nw, ns))  # theta' -> buoyancy at w levels
    for b in range(nw):
        j = b + 3
        Gm[b, j - 2] += 0.5 * CP * (th_w[j] + th_w[j - 1]) / dz
        Gm[b, j - 3] -= 0.5 * CP * (th_w[j] + th_w[j - 1]) / dz
        Bm[b, j - 2] += 0.5 * G / th[j]
        Bm[b, j - 3] += 0.5 * G / th[j - 1]
    M = Bm @ S - omega * omega * np.eye(nw)
    inv_c2 = 0.0 if csnd is None else 1.0 / csnd ** 2
    E = np.linalg.solve(M, big_f * (Gm @ D)) - big_f * inv_c2 * np.eye(nw)
    values, vectors = np.linalg.eig(E)
    kappa2 = -values.real
    phi = vectors.real
    if np.min(kappa2) <= 0.0:
        raise ValueError("the discrete problem is not elliptic")
    z = (np.arange(2, nz) - 1.5) * dz
    qz = sb_ampl * np.exp(-z / sb_z0)
    beta = np.linalg.solve(phi, np.linalg.solve(M, Bm @ qz))
    a = level - 2
    weights = CP * th_w[level] * beta * (D @ phi)[a]
    kmax = 60.0 / sb_x0
    k = np.linspace(0.0, kmax, nk)
    w = np.full(nk, k[1] - k[0])
    w[0] *= 0.5
    w[-1] *= 0.5
    kernel = np.zeros(nk)
    for start in range(0, kappa2.size, 100):
        sl = slice(start, start + 100)
        kernel += weights[sl] @ (1.0 / (k[None, :] ** 2 + kappa2[sl, None]))
    return np.cos(np.outer(x, k)) @ (np.exp(-sb_x0 * k) * w * kernel)


def u_amplitude_of_run(x, run, nk=100001):
    """u_amplitude_discrete with every parameter the run was made with (its metadata)."""
    return u_amplitude_discrete(x, run.nz, run.dz, sb_ampl=float(run.parameter("sb_ampl")),
                                sb_x0=float(run.parameter("sb_x0")), sb_z0=float(run.parameter("sb_z0")),
                                sb_period=float(run.parameter("sb_period")), bv=math.sqrt(run.stability()),
                                psurf=float(run.parameter("psurf")), csnd=float(run.parameter("csnd")),
                                f=float(run.derived("fcor")), nk=nk)
