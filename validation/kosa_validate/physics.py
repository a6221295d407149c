"""Measures and theories of the physical tests: sound fronts, the vertical modes
of a steady heat source, the linear gravity wave of a small thermal, the heat
budget of a heated surface, the rise of a bubble.  Every parameter (N, the
heating, the flux coefficient, the grid and its depth) comes from the run."""

import math

import numpy as np

G = 9.8  # m/s^2, the model's gravity


def depth(run):
    """The height of the rigid lid, the top w level zw(nz) = (nz - 2) dz (m)."""
    return (run.nz - 2) * run.dz


def peak_offset(values, j):
    """Offset (in points) of the parabola's vertex through values[j-1..j+1]."""
    a, b, c = values[j - 1], values[j], values[j + 1]
    curvature = a - 2.0 * b + c
    return 0.0 if curvature == 0.0 else 0.5 * (a - c) / curvature


def _fit_speed(times, positions):
    if len(times) < 2:
        return float("nan")
    return float(np.polyfit(np.asarray(times), np.asarray(positions), 1)[0])


def sound_front_positions(run, height, first_time):
    """Positions (m from the centre, x >= 0) of a sound front at one height: the outermost
    steepest fall of pi' along the level (the largest local maximum of -d pi'/dx beyond
    half the largest), to a fraction of a point by a parabola; one per output time from
    first_time on.  Returns (times, positions)."""
    k = int(np.argmin(np.abs(run.z - height)))
    right = run.x >= 0.0
    x = run.x[right]
    times, positions = [], []
    for n, t in enumerate(run.times):
        if t < first_time:
            continue
        p = run.fields["pip"][n, k, right].astype(float)
        fall = p[:-1] - p[1:]
        peaks = [j for j in range(1, fall.size - 1)
                 if fall[j] >= fall[j - 1] and fall[j] >= fall[j + 1] and fall[j] > 0.5 * fall.max()]
        if not peaks:
            continue
        j = peaks[-1]
        times.append(float(t))
        positions.append(float(0.5 * (x[j] + x[j + 1]) + peak_offset(fall, j) * run.dx))
    return times, positions


def sound_speed(run, height, first_time):
    """The speed (m/s) of the sound front, a straight line fitted to its positions."""
    return _fit_speed(*sound_front_positions(run, height, first_time))


def mode_amplitude(run, name, n, time_index):
    """The projection of a field on the vertical mode sin(n pi z / H) of the rigid lid at H,
    along x: (2/H) sum_k f(z_k) sin(n pi z_k / H) dz over the scalar levels."""
    h = depth(run)
    shape = np.sin(n * math.pi * run.z / h)
    return (2.0 / h) * run.dz * (shape @ run.fields[name][time_index].astype(float))


def mode_front_positions(run, n, beyond):
    """Positions (m, x > beyond) of the largest |w| of vertical mode n: the pulse of
    compensating subsidence a steady heating sends out in each mode, at the output
    times of the second half of the run (by then even the slowest mode's pulse has
    left the heating).  Times whose peak lies inside `beyond` are left out."""
    right = run.x >= 0.0
    x = run.x[right]
    times, positions = [], []
    for it, t in enumerate(run.times):
        if t < 0.5 * run.times[-1]:
            continue
        a = np.abs(mode_amplitude(run, "w", n, it)[right]) * (x > beyond)
        j = int(np.argmax(a))
        if a[j] == 0.0 or j == 0 or j == a.size - 1 or x[j - 1] <= beyond:
            continue
        times.append(float(t))
        positions.append(float(x[j] + peak_offset(a, j) * run.dx))
    return times, positions


def mode_speed(run, n, beyond):
    return _fit_speed(*mode_front_positions(run, n, beyond))


def hydrostatic_mode_speed(run, n):
    """N H / (n pi): the speed of vertical mode n of a hydrostatic Boussinesq atmosphere of
    stability N under a rigid lid at H (Nicholls, Pielke and Cotton 1991)."""
    return math.sqrt(run.stability()) * depth(run) / (n * math.pi)


def mode_speed_tolerance(run, n):
    """The theory's approximation and the measurement, added: the hydrostatic speed is the
    k -> 0 limit of the group velocity N m^2 / (k^2 + m^2)^(3/2), which for the heating's
    half-width R (k = pi/R, m = n pi/H) is lower by (3/2)(k/m)^2; the pulse's peak is found
    to a grid interval over the time it is followed."""
    k = math.pi / float(run.parameter("h_radius_x"))
    m = n * math.pi / depth(run)
    times, _ = mode_front_positions(run, n, beyond=1.2 * float(run.parameter("h_radius_x")))
    span = times[-1] - times[0] if len(times) > 1 else float("nan")
    c = hydrostatic_mode_speed(run, n)
    return c * (1.5 * (k / m) ** 2) + run.dx / span


def boussinesq_theta(run, time_index, stability=None, discrete=True, pad=8):
    """theta' [k, i] of the linear Boussinesq solution at one output time, started from the
    run's own theta' at the first output time at rest, under the rigid lid of the run.

    Each Fourier-sine mode exp(ikx) sin(m z) (m = n pi / H, on the run's scalar levels)
    of the buoyancy g theta'/theta0 oscillates as cos(omega t), omega^2 = N^2 k^2/(k^2 + m^2);
    with discrete=True, k and m are those the second-order staggered differences see,
    2 sin(k dx/2)/dx and 2 sin(m dz/2)/dz.  The x direction is padded to `pad` times
    the domain, so that no wave comes round in the time of a run."""
    n2 = run.stability() if stability is None else stability
    theta0, _ = run.base_state()
    h = depth(run)
    b0 = G * run.fields["thp"][0].astype(float) / theta0[:, None]
    nzi, nxi = b0.shape
    wide = np.zeros((nzi, nxi * pad))
    wide[:, :nxi] = b0
    n = np.arange(1, nzi + 1)
    shapes = np.sin(np.outer(n, math.pi * run.z / h))  # [mode, level]
    coefficients = np.linalg.solve(shapes.T, wide)
    spectrum = np.fft.rfft(coefficients, axis=1)
    k = 2.0 * math.pi * np.fft.rfftfreq(nxi * pad, run.dx)
    m = n * math.pi / h
    if discrete:
        k = 2.0 * np.sin(0.5 * k * run.dx) / run.dx
        m = 2.0 * np.sin(0.5 * m * run.dz) / run.dz
    omega = math.sqrt(n2) * np.abs(k)[None, :] / np.sqrt(k[None, :] ** 2 + m[:, None] ** 2)
    t = run.times[time_index] - run.times[0]
    b = shapes.T @ np.fft.irfft(spectrum * np.cos(omega * t), n=nxi * pad, axis=1)[:, :nxi]
    return b * theta0[:, None] / G


def _cosine_modes(nzi):
    """The cosine modes cos(n pi (j + 1/2) / nzi) of nzi levels [n, j]: the eigenvectors of the
    three-point second difference whose ghost levels copy the outermost ones."""
    n = np.arange(nzi)
    return np.cos(np.outer(n, math.pi * (np.arange(nzi) + 0.5) / nzi))


def diffused_layer(run, time_index):
    """theta' [k] of a horizontally uniform layer at one output time, diffused from the run's
    first output time by the exact decay of each cosine mode of the discrete second difference,
    exp(-K lambda_n t), lambda_n = (2 sin(n pi / (2 nzi)) / dz)^2, K the run's dkz."""
    profile = run.fields["thp"][0].astype(float).mean(axis=1)
    modes = _cosine_modes(profile.size)
    coefficients = np.linalg.solve(modes.T, profile)
    rates = float(run.parameter("dkz")) * (2.0 * np.sin(np.arange(profile.size) * math.pi / (2 * profile.size))
                                           / run.dz) ** 2
    t = run.times[time_index] - run.times[0]
    return modes.T @ (coefficients * np.exp(-rates * t))


def diffusion_tolerance(run):
    """The time scheme's error, step by step: the diffusion taken on the past level over 2 dt
    decays a mode of rate r by (1 - 2 r dt) where exp(-2 r dt) is exact, an error of
    2 (r dt)^2 per step; over the run's steps, at the profile's mean rate."""
    profile = run.fields["thp"][0].astype(float).mean(axis=1)
    modes = _cosine_modes(profile.size)
    c = np.linalg.solve(modes.T, profile)[1:]
    rates = float(run.parameter("dkz")) * (2.0 * np.sin(np.arange(1, profile.size + 1) * math.pi
                                                        / (2 * profile.size)) / run.dz) ** 2
    rate = float(np.sum(c * c * rates[:c.size]) / np.sum(c * c))
    dt = float(run.parameter("dt"))
    return float(run.derived("steps")) * 2.0 * (rate * dt) ** 2


def relative_rms(a, b):
    """rms(a - b) / rms(b)."""
    return float(np.sqrt(np.mean((a - b) ** 2)) / np.sqrt(np.mean(b ** 2)))


def addflx_from_console(run):
    """The flux multiplier of each interior column as the run printed it (" i ", i, " addflx ", value),
    1 where it printed none (irand = 0)."""
    factors = np.ones(run.x.size)
    with open(run.console_path, encoding="ascii", errors="replace") as f:
        for line in f:
            words = line.split()
            if len(words) == 4 and words[0] == "i" and words[2] == "addflx":
                factors[int(words[1]) - 2] = float(words[3])
    return factors


def surface_flux(run, time_index):
    """The kinematic heat flux (K m/s) into each column's lowest cell at one output time, by
    the model's bulk formula with the run's cdh, tdelt, coast and flux multipliers:
    cdh addflx dT sqrt(V^2 + 4 dT), dT = ground minus air (not below 0), V the wind at
    the lowest level (not below 5 m/s)."""
    cdh, tdelt, icoast = (float(run.parameter(n)) for n in ("cdh", "tdelt", "icoast"))
    land = (np.arange(2, run.nx) >= icoast).astype(float)
    dT = np.maximum(land * tdelt - run.fields["thp"][time_index, 0].astype(float), 0.0)
    speed = np.maximum(np.abs(run.fields["u"][time_index, 0].astype(float)), 5.0)
    return cdh * addflx_from_console(run) * dT * np.sqrt(speed ** 2 + 4.0 * dT)


def heat_input(run):
    """The time integral of the domain-mean surface flux (K m), by the trapezoidal rule over
    the output times."""
    means = [float(np.mean(surface_flux(run, n))) for n in range(run.times.size)]
    return float(np.trapz(means, run.times))


def heat_content(run, time_index=-1):
    """The domain-mean column integral of rho theta' / rho(lowest level) (K m): what the
    surface flux has put into the air (advection keeps rho theta', and the base state's
    vertical advection sums to nothing over a level)."""
    rho = run.density()
    column = (rho[:, None] * run.fields["thp"][time_index].astype(float)).sum(axis=0) * run.dz / rho[0]
    return float(np.mean(column))


def encroachment_depth(run):
    """sqrt(2 int F dt / Gamma): the depth of a mixed layer that has taken up the surface
    heat without entrainment, Gamma = theta0 N^2 / g the run's lapse rate of theta."""
    theta0, _ = run.base_state()
    gamma = float(theta0[0]) * run.stability() / G
    return math.sqrt(2.0 * heat_input(run) / gamma)


def mixed_layer_depth(run, time_index=-1):
    """The height where the base-state theta reaches the mixed layer's theta: the mean
    theta over the layer's middle (a quarter to a half of the depth where the
    domain-mean theta' first falls to zero), the base profile interpolated."""
    theta0, _ = run.base_state()
    mean = run.fields["thp"][time_index].astype(float).mean(axis=1)
    crossings = np.nonzero(mean <= 0.0)[0]
    if crossings.size == 0:
        return float("nan")
    cross = int(crossings[0])
    top = run.z[cross]
    middle = (run.z >= 0.25 * top) & (run.z <= 0.5 * top)
    theta_ml = float(np.mean(theta0[middle] + mean[middle]))
    return float(np.interp(theta_ml, theta0, run.z))


def warm_centroid_height(run, time_index=-1, fraction=0.2):
    """The height (m) of the theta'-weighted centre of the air warmer than `fraction`
    of the largest theta' at one output time: the rise of a warm bubble."""
    thp = run.fields["thp"][time_index].astype(float)
    warm = np.where(thp >= fraction * thp.max(), thp, 0.0)
    return float((warm.sum(axis=1) @ run.z) / warm.sum())
