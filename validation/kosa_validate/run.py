"""One finished run as the validation measures it, read by the scripts' reader
(scripts/kosa_output): the fields as numpy arrays [t, k, i] on the interior
scalar points, x from the domain's centre column, the exact output times, the
namelist and the derived values from the run's metadata, the sounding from its
console."""

import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import kosa_output  # noqa: E402


class Run:
    """fields[name][t, k, i]; x (m) from the centre column ic = (nx+1)//2, the column
    the model centres its bubbles and its coastline on; z (m) the scalar levels;
    times (s) the output times."""

    def __init__(self, ctl_path, console=None):
        self.reader = kosa_output.Run(ctl_path, console=console)
        r = self.reader
        if not r.fields or r.nt == 0:
            raise ValueError(f"{ctl_path}: no complete output time")
        self.ctl_path = ctl_path
        self.variables = list(r.fields.names)
        self.fields = {name: r.array(name) for name in self.variables}
        self.nx, self.nz, self.ic = r.nx, r.nz, r.ic
        self.dx, self.dz = float(r.dx), float(r.dz)
        self.x = np.asarray(r.x_from_centre, dtype=float)
        self.z = np.asarray(r.z, dtype=float)
        self.times = np.asarray(r.times, dtype=float)
        self.nt_read = r.nt
        self.meta = r.meta or {}
        self.console_path = console or os.path.join(r.dir, "console.txt")

    def final(self, name):
        """The field at the last output time, [k, i]."""
        return self.fields[name][-1]

    def parameter(self, name):
        """A namelist value the run was made with (its metadata, else its echo)."""
        value = self.reader.parameter(name)
        if value is None:
            raise KeyError(f"{self.ctl_path}: the run does not say its {name}")
        return value

    def derived(self, name):
        """A value the run derived from its namelist (fcor, steps, ...), from its metadata."""
        try:
            return self.meta["derived"][name]
        except KeyError:
            raise KeyError(f"{self.ctl_path}: no derived value {name} in the run's metadata") from None

    def base_state(self):
        """(theta, Exner function) of the base state at the scalar levels k = 2 .. nz-1, as the
        run printed its sounding (or, without a console, as its first output time has them)."""
        s = self.reader.sounding()
        levels = range(2, self.nz)
        return (np.array([s["theta"][k] for k in levels], dtype=float),
                np.array([s["pib"][k] for k in levels], dtype=float))

    def density(self):
        """The base-state density at the scalar levels k = 2 .. nz-1 (kg/m^3), as printed."""
        s = self.reader.sounding()
        return np.array([s["rou"][k] for k in range(2, self.nz)], dtype=float)

    def stability(self):
        """The squared Brunt-Vaisala frequency N^2 (1/s^2) of the run's sounding: one value
        when bvpbl, bvtropo and bvstrat are the same, else a ValueError."""
        values = {float(self.parameter(n)) for n in ("bvpbl", "bvtropo", "bvstrat")}
        if len(values) != 1:
            raise ValueError(f"{self.ctl_path}: the sounding has more than one stability {sorted(values)}")
        return values.pop() ** 2


def exner_at(run, height):
    """The base-state Exner function interpolated to a height (m)."""
    _, exner = run.base_state()
    return float(np.interp(height, run.z, exner))
