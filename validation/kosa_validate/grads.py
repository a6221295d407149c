"""Reads kosa's output: the GrADS control file and the sequential data file it describes.

The data file is a sequence of Fortran-style records, one per level of each
field: a 4-byte length L, L bytes of little-endian float32, the length again.
One output time is every field of the VARS list in turn, each nz-2 records of
nx-2 values (the interior points, i = 2..nx-1, k = 2..nz-1).  All fields sit at
the scalar points: the model averages u and w onto them before writing.
"""

import json
import os
import re

import numpy as np


class Run:
    """One finished run: fields[name][t, k, i] on the interior scalar points.

    x (m) is the distance from the domain's centre column ic = (nx+1)//2, the
    column the model centres its bubbles and its coastline on; z (m) is the
    height of each scalar level; times (s) are the output times.
    """

    def __init__(self, ctl_path):
        self.ctl_path = ctl_path
        with open(ctl_path, encoding="ascii", newline="") as f:
            lines = [line.rstrip("\r\n") for line in f]
        self._parse_control(lines)
        self._read_data(os.path.join(os.path.dirname(ctl_path) or ".", self.dat_name))
        self.meta = self._read_metadata()

    def _read_metadata(self):
        path = os.path.splitext(self.ctl_path)[0] + ".json"
        if not os.path.exists(path):
            return {}
        with open(path, encoding="utf-8") as f:
            return json.load(f)

    def parameter(self, name):
        """A namelist value of the run, from its metadata (<case>.json): what the run was made with."""
        for group in self.meta.get("namelist", {}).values():
            if name in group:
                return group[name]["value"]
        raise KeyError(f"{self.ctl_path}: no namelist value {name} in the run's metadata")

    def derived(self, name):
        """A value the run derived from its namelist (the Coriolis parameter fcor, ...), from its metadata."""
        try:
            return self.meta["derived"][name]
        except KeyError:
            raise KeyError(f"{self.ctl_path}: no derived value {name} in the run's metadata") from None

    def base_state(self):
        """(theta, Exner function) of the base state at the scalar levels, as the run wrote them:
        the total fields minus their perturbations at the first output time."""
        theta = (self.fields["th"][0] - self.fields["thp"][0]).mean(axis=1)
        exner = (self.fields["pi"][0] - self.fields["pip"][0]).mean(axis=1)
        return theta.astype(float), exner.astype(float)

    def stability(self):
        """The squared Brunt-Vaisala frequency N^2 (1/s^2) of the run's sounding: one value
        when bvpbl, bvtropo and bvstrat are the same, else a ValueError."""
        values = {float(self.parameter(n)) for n in ("bvpbl", "bvtropo", "bvstrat")}
        if len(values) != 1:
            raise ValueError(f"{self.ctl_path}: the sounding has more than one stability {sorted(values)}")
        return values.pop() ** 2

    def _parse_control(self, lines):
        it = iter(lines)
        self.variables = []
        for line in it:
            words = line.split()
            if not words:
                continue
            key = words[0].upper()
            if key == "DSET":
                self.dat_name = words[1].lstrip("^")
            elif key == "XDEF":
                self.nxi = int(words[1])
                self.dx = float(words[4]) * 1000.0
            elif key == "ZDEF":
                self.nzi = int(words[1])
                if len(words) > 3:  # one level, given on the line itself
                    levels = [float(words[3])]
                else:
                    levels = [float(next(it).split()[0]) for _ in range(self.nzi)]
                self.z = np.array(levels) * 1000.0
            elif key == "TDEF":
                self.nt = int(words[1])
                step = words[4].lower()
                value = int(re.match(r"\d+", step).group())
                unit = {"mn": 60.0, "hr": 3600.0, "dy": 86400.0}[re.sub(r"\d+", "", step)]
                self.output_interval = value * unit
            elif key == "VARS":
                for _ in range(int(words[1])):
                    self.variables.append(next(it).split()[0])
            elif key == "OPTIONS" and "byteswapped" in words[1:]:
                raise ValueError(f"{self.ctl_path}: byte-swapped data is not read here")
        self.nx = self.nxi + 2
        self.nz = self.nzi + 2
        self.ic = (self.nx + 1) // 2
        i = np.arange(2, self.nx)
        self.x = self.dx * (i - self.ic)
        # The control file gives the levels to 1 m only: rebuild them from the
        # spacing, z = (k - 1.5) dz, with dz rounded to 1/8 m.
        span = (self.z[-1] - self.z[0]) / (self.nzi - 1) if self.nzi > 1 else 2.0 * self.z[0]
        self.dz = round(span * 8.0) / 8.0
        self.z = (np.arange(2, self.nz) - 1.5) * self.dz

    def _read_data(self, path):
        raw = np.fromfile(path, dtype="<i4")
        per_record = self.nxi + 2
        nvars = len(self.variables)
        per_time = nvars * self.nzi * per_record
        nt = raw.size // per_time
        if nt == 0:
            raise ValueError(f"{path}: no complete output time")
        # A file may hold more output times than the control file declares
        # (the model writes the control file only at the end): read what is there.
        records = raw[: nt * per_time].reshape(nt, nvars, self.nzi, per_record)
        length = 4 * self.nxi
        if not (np.all(records[..., 0] == length) and np.all(records[..., -1] == length)):
            raise ValueError(f"{path}: record markers are not {length} bytes: not this control file's data")
        values = records[..., 1:-1].copy().view("<f4")
        self.fields = {name: values[:, n] for n, name in enumerate(self.variables)}
        self.nt_read = nt
        self.times = np.arange(nt) * self.output_interval
        # The control file counts the interval in whole minutes; the run's
        # metadata file, where there is one, has the exact output times.
        meta = os.path.splitext(path)[0] + ".json"
        if os.path.exists(meta):
            with open(meta, encoding="utf-8") as f:
                times = json.load(f).get("output_times", [])
            if len(times) >= nt:
                self.times = np.array(times[:nt], dtype=float)

    def final(self, name):
        """The field at the last output time, [k, i]."""
        return self.fields[name][-1]
