"""Pictures of the benchmarks: theta' at the final time, and the convergence of the front."""

import warnings

import matplotlib

matplotlib.use("Agg")
# A field without values at some of the fixed contour levels is no fault.
warnings.filterwarnings("ignore", message="No contour levels were found")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402


def _finish(fig, ax, title, path, legend=False):
    """Title (and grid and legend for line plots), then the PNG, and the figure closed."""
    ax.set_title(title, fontsize=10)
    if legend:
        ax.grid(True, alpha=0.3)
        ax.legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(path, dpi=110)
    plt.close(fig)


def theta_picture(run, path, title, xlim=None, zlim=None, levels=None):
    """Filled contours of theta' at the final time (km axes), saved as PNG."""
    thp = run.final("thp")
    x_km, z_km = run.x / 1000.0, run.z / 1000.0
    if levels is None:
        lo, hi = float(np.nanmin(thp)), float(np.nanmax(thp))
        span = max(abs(lo), abs(hi), 1e-6)
        levels = np.linspace(-span, span, 25) if lo < 0 < hi else np.linspace(lo, hi, 25)
    wide = bool(xlim) and (xlim[1] - xlim[0]) > 3 * (zlim[1] - zlim[0])
    fig, ax = plt.subplots(figsize=(11, 3.6) if wide else (7, 5))
    cs = ax.contourf(x_km, z_km, thp, levels=levels, cmap="RdBu_r", extend="both")
    ax.contour(x_km, z_km, thp, levels=[lv for lv in levels if lv < 0][::2], colors="k", linewidths=0.4)
    fig.colorbar(cs, ax=ax, label="θ′ (K)")
    if xlim:
        ax.set_xlim(*xlim)
    if zlim:
        ax.set_ylim(*zlim)
    # True proportions, unless the domain is so flat that they would hide it.
    if not xlim or (xlim[1] - xlim[0]) < 20 * (zlim[1] - zlim[0]):
        ax.set_aspect("equal")
    ax.set_xlabel("x (km)")
    ax.set_ylabel("z (km)")
    _finish(fig, ax, title, path)


def convergence_picture(series, reference, path, title):
    """Front position against grid spacing, one line per dynamics, the reference marked.

    series: {label: [(dx_m, front_m), ...]}
    """
    fig, ax = plt.subplots(figsize=(6.5, 4.2))
    for label, points in series.items():
        points = sorted(points)
        ax.plot([p[0] for p in points], [p[1] / 1000.0 for p in points], "o-", label=label)
    ax.axhline(reference / 1000.0, color="k", linestyle="--", linewidth=1, label=f"reference {reference / 1000.0:.3f} km")
    ax.set_xscale("log", base=2)
    spacings = sorted({p[0] for points in series.values() for p in points})
    ax.set_xticks(spacings)
    ax.set_xticklabels([f"{s:g}" for s in spacings])
    ax.invert_xaxis()
    ax.set_xlabel("grid spacing dx = dz (m)")
    ax.set_ylabel("front position at 900 s (km)")
    _finish(fig, ax, title, path, legend=True)


def amplitude_picture(x_km, kosa, theories, path, title):
    """The sea breeze's u' amplitude against distance from the coast: kosa and the theories.

    theories: {label: amplitudes at x_km}
    """
    fig, ax = plt.subplots(figsize=(7, 4.2))
    ax.plot(x_km, kosa, "o", markersize=3, label="kosa (harmonic fit, lowest level)")
    for label, values in theories.items():
        ax.plot(x_km, values, "-", label=label)
    ax.set_xlabel("distance inland x (km)")
    ax.set_ylabel("amplitude of u′ (m/s)")
    _finish(fig, ax, title, path, legend=True)


def solution_picture(run, theory, path, title):
    """The analytic theta' [k, i] on the run's points and kosa's final theta' minus it, one above the
    other, x (km) from the left side."""
    x_km = (np.arange(run.nx - 2) + 0.5) * run.dx / 1000.0
    z_km = run.z / 1000.0
    fig, axes = plt.subplots(2, 1, figsize=(11, 5.6), sharex=True)
    span = max(float(np.max(np.abs(theory))), 1e-12)
    for ax, field, label in ((axes[0], theory, "analytic θ′ (K)"),
                             (axes[1], run.final("thp").astype(float) - theory, "kosa − analytic (K)")):
        cs = ax.contourf(x_km, z_km, field, levels=np.linspace(-span, span, 25), cmap="RdBu_r", extend="both")
        fig.colorbar(cs, ax=ax, label=label)
        ax.set_ylabel("z (km)")
    axes[1].set_xlabel("x (km)")
    _finish(fig, axes[0], title, path)
