"""One kosa run, from what it left: the GrADS pair, CASE.json, the NetCDF file,
and the console log and exit status a sweep member keeps beside them."""

import math
import os
import struct

from . import fronts
from .console import parse_console, stop_text_of
from .control import parse_ctl
from .data import Fields, absmax
from .levels import interval, levels_up_to, shading_levels, signal_top_km
from .parameters import group_of
from .text import number, read_json, read_text


def find_ctl(directory, case=None):
    """The control file of a run directory: CASE.ctl of the case named (by
    the caller, or by the directory's console log or namelist), else the only
    control file there, else the alphabetically first one; None when the
    directory holds none."""
    names = sorted(n for n in os.listdir(directory) if n.endswith(".ctl"))
    if not names:
        return None
    if case is None:
        case = parse_console(read_text(os.path.join(directory, "console.txt")))["casename"]
    if case and case + ".ctl" in names:
        return os.path.join(directory, case + ".ctl")
    return os.path.join(directory, names[0])


class Run:
    """Everything known about one run, from its directory, its CASE.ctl or
    its CASE.nc.

    The metadata (CASE.json, or the NetCDF file's attributes) is preferred
    where it exists; otherwise the control file, the data records and the
    console log stand in for it.  Each piece may be missing: a run stopped at
    start-up has no data, a run made by hand has no console log."""

    def __init__(self, where, console=None, case=None):
        nc_path = None
        if os.path.isdir(where):
            self.dir = os.path.abspath(where)
            ctl_path = find_ctl(self.dir, case)
        elif where.endswith(".nc"):
            self.dir = os.path.dirname(os.path.abspath(where))
            ctl_path, nc_path = None, os.path.abspath(where)
        else:
            self.dir = os.path.dirname(os.path.abspath(where))
            ctl_path = os.path.abspath(where)
        self.console_text = read_text(console or os.path.join(self.dir, "console.txt"))
        self.console = parse_console(self.console_text)
        self.stderr_text = read_text(os.path.join(self.dir, "stderr.txt"))
        exit_text = read_text(os.path.join(self.dir, "exit-status"))
        words = exit_text.split() if exit_text else []
        self.exit_status = int(words[0]) if words and words[0].lstrip("-").isdigit() else None
        self.timed_out = words[2] if len(words) > 2 and words[1] == "timeout" else None
        self.namelist_text = read_text(os.path.join(self.dir, "namelist.nml"))

        if ctl_path:
            self.case = os.path.basename(ctl_path)[:-4]
        elif nc_path:
            self.case = os.path.basename(nc_path)[:-3]
        else:
            self.case = self.console["casename"] or os.path.basename(self.dir)
        stem = os.path.join(self.dir, self.case)
        self.ctl = parse_ctl(ctl_path) if ctl_path else None
        self.ctl_path = ctl_path if self.ctl else None
        self.nc_path = nc_path
        if nc_path:
            from .netcdf import open_netcdf
            self.fields, self.meta = open_netcdf(nc_path)
        else:
            self.meta = read_json(stem + ".json")
            if not isinstance(self.meta, dict):
                self.meta = None
            self.fields = self._grads_fields(stem)
        self.nt = self.fields.nt if self.fields else 0
        if self.ctl and self.ctl["nt"]:
            self.nt = min(self.nt, self.ctl["nt"])
        self._grid()
        self.times = self._output_times()

    def _grads_fields(self, stem):
        names = nx = nz = None
        if self.ctl:
            names, nx, nz = self.ctl["vars"], self.ctl["nx"], self.ctl["nz"]
        elif self.meta and self.meta.get("variables"):
            names = [v["name"] for v in self.meta["variables"]]
            nx = int(self.parameter("nx")) - 2
            nz = int(self.parameter("nz")) - 2
        dat = stem + ".dat"
        if self.ctl and self.ctl.get("dset"):
            dat = os.path.join(self.dir, self.ctl["dset"].strip())
        if not (names and nx and nz and nx > 0 and nz > 0):
            return None
        return Fields(dat, nx, nz, names)

    # -- the grid ------------------------------------------------------------
    def _grid(self):
        """x and z (m) of the interior scalar points, column i = 2 .. nx-1 at
        (i - 1.5) dx and level k = 2 .. nz-1 at (k - 1.5) dz, from the exact
        spacing of the run's parameters where known (the control file gives
        km to five decimals only)."""
        self.dx = self._spacing("dx")
        self.dz = self._spacing("dz")
        nxi = self.fields.nx if self.fields else (self.ctl["nx"] if self.ctl else 0)
        nzi = self.fields.nz if self.fields else (self.ctl["nz"] if self.ctl else 0)
        self.nx, self.nz = nxi + 2, nzi + 2
        if self.nc_path and self.dx is None:
            import numpy as np
            self.x = np.asarray(self.fields.dataset.variables["x"][:], dtype=float).tolist()
            self.z = np.asarray(self.fields.dataset.variables["z"][:], dtype=float).tolist()
        else:
            if self.dx is not None:
                self.x = [(j + 0.5) * self.dx for j in range(nxi)]
            elif self.ctl:
                self.x = [1000.0 * (self.ctl["x0"] + j * self.ctl["dx"]) for j in range(nxi)]
            else:
                self.x = [float(j) for j in range(nxi)]
            if self.dz is not None:
                self.z = [(k + 0.5) * self.dz for k in range(nzi)]
            elif self.ctl and self.ctl["levels"]:
                self.z = [1000.0 * h for h in self.ctl["levels"]]
            else:
                self.z = [float(k) for k in range(nzi)]
        # The column the model centres its bubbles and blocks on: ic = (nx + 1) // 2.
        self.ic = (self.nx + 1) // 2
        step = self.dx if self.dx is not None else (self.x[1] - self.x[0] if len(self.x) > 1 else 1.0)
        self.x_from_centre = [step * (i - self.ic) for i in range(2, self.nx)]

    def _spacing(self, name):
        """The model's spacing: a float32, however the metadata prints it."""
        try:
            value = struct.unpack("f", struct.pack("f", float(self.parameter(name))))[0]
        except (TypeError, ValueError, OverflowError, struct.error):
            return None
        return value if math.isfinite(value) and value > 0 else None

    def x_km(self, i):
        """The x of interior column i (from 0) in km."""
        return self.x[i] / 1000.0 if i < len(self.x) else float(i)

    # -- parameters ----------------------------------------------------------
    def parameter(self, name, default=None):
        """The value of a namelist variable: from the metadata, else from the
        console's echo (which shows only the general values and the active case)."""
        group = group_of(name, self.meta)
        if self.meta and group:
            try:
                return self.meta["namelist"][group][name]["value"]
            except (KeyError, TypeError):
                pass
        echoed = self.console["echo"].get(name.upper())
        if echoed is not None:
            return number(echoed[0])
        return default

    def parameters(self):
        """(name, value, unit or description) of every parameter known."""
        if self.meta and isinstance(self.meta.get("namelist"), dict):
            out = []
            for group, variables in self.meta["namelist"].items():
                for name, entry in variables.items():
                    value = entry.get("value") if isinstance(entry, dict) else entry
                    unit = entry.get("unit", "") if isinstance(entry, dict) else ""
                    out.append((f"{group}.{name}", value, unit))
            return out
        return [(name.lower(), value, text) for name, (value, text) in self.console["echo"].items()]

    # -- the sounding --------------------------------------------------------
    def sounding(self):
        """The base state the run started from, by level index k (the model's,
        from 1): "theta" and "u" at the scalar levels k = 2 .. nz-1, and "zw",
        "zu", "rou", "row", "pib" for each level the start-up printed, with
        "source" saying where they come from.  The console's start-up lines
        hold them as the model computed them; without a console, theta and
        the Exner function are th - thp and pi - pip of the first output time
        in the first column (the fields' own rounding), and "source" says so."""
        printed = self.console.get("sounding")
        if printed:
            return dict(printed, source="console")
        if not self.fields or self.nt == 0:
            return {}
        out = {"source": "fields"}
        for total, perturbation, name in (("th", "thp", "theta"), ("pi", "pip", "pib"), ("u", "up", "u")):
            if total in self.fields.names and perturbation in self.fields.names:
                a, b = self.fields.field(0, total), self.fields.field(0, perturbation)
                out[name] = {k + 2: a[k][0] - b[k][0] for k in range(len(a))}
        return out

    # -- output times --------------------------------------------------------
    def output_interval(self):
        """The time between output times (s): the metadata's, else plot, else
        the control file's whole minutes."""
        derived = self.meta.get("derived") if self.meta else None
        if isinstance(derived, dict) and isinstance(derived.get("output_interval"), (int, float)):
            return float(derived["output_interval"])
        plot = self.parameter("plot")
        if isinstance(plot, (int, float)) and plot > 0:
            return float(plot)
        if self.ctl and self.ctl["tinc_minutes"]:
            return 60.0 * self.ctl["tinc_minutes"]
        return 1.0

    def _output_times(self):
        """The model time of each of the nt output times.  The metadata's list
        may be a time behind the data (a kill or a full disk between the
        commit of the pair and of the metadata): the missing times follow at
        the output interval."""
        if self.meta and isinstance(self.meta.get("output_times"), list) and self.meta["output_times"]:
            times = [float(t) for t in self.meta["output_times"]][:self.nt]
            step = self.output_interval()
            while len(times) < self.nt:
                times.append(times[-1] + step)
            return times
        diag = [d["time"] for d in self.console["diagnostics"]]
        if len(diag) + 1 >= self.nt and self.nt:
            return ([0.0] + diag)[:self.nt]
        if self.ctl and self.ctl["tinc_minutes"]:
            return [60.0 * self.ctl["tinc_minutes"] * t for t in range(self.nt)]
        return [float(t) for t in range(self.nt)]

    # -- status --------------------------------------------------------------
    def status(self):
        """(status, stop text): the metadata's when it has them; otherwise
        completed only for exit status 0 with the normal-stop banner."""
        if self.meta and self.meta.get("status"):
            status = self.meta["status"]
            if self.timed_out and status in ("running", "interrupted"):
                return "interrupted", f"timed out after {self.timed_out} s"
            if status == "running" and self.exit_status is not None:
                return "failed", f"exit status {self.exit_status} while the metadata says running"
            return status, self.meta.get("stop_text", "") or ""
        if self.exit_status is None and self.console_text is None:
            return "not_run", ""
        if self.timed_out:
            return "interrupted", f"timed out after {self.timed_out} s"
        stopped = any(line.startswith("STOP") for line in (self.stderr_text or "").split("\n"))
        if self.exit_status not in (None, 0):
            text = stop_text_of(self.stderr_text)
            if stopped and self.exit_status < 128:
                return "stopped", text
            if self.exit_status > 128:
                return "interrupted", text or f"signal {self.exit_status - 128}"
            return "failed", text or f"exit status {self.exit_status}"
        if self.console["normal_stop"]:
            return "completed", ""
        text = stop_text_of(self.stderr_text)
        if text:
            return "stopped", text
        return ("failed" if self.exit_status == 0 else "unknown"), "no normal stop"

    def complete(self):
        return self.status()[0] == "completed"

    # -- fields and diagnostics ----------------------------------------------
    def array(self, name):
        """Every output time of one field as a numpy array [t, k, i] (float32)."""
        if not self.fields or name not in self.fields.names:
            raise KeyError(f"{self.case}: no field {name}")
        return self.fields.array(name)[:self.nt]

    def series(self, name):
        """The largest |field| at each output time."""
        if not self.fields or name not in self.fields.names:
            return []
        return [absmax(self.fields.field(t, name))[0] for t in range(self.nt)]

    def peak(self, name):
        """(largest |field| over all output times, the time of it in s)."""
        values = self.series(name)
        if not values:
            return None, None
        for t, v in enumerate(values):
            if math.isnan(v):
                return math.nan, self.times[t]
        t = max(range(len(values)), key=lambda j: (values[j], -j))
        return values[t], self.times[t]

    def front_kind(self):
        def on(name):
            v = self.parameter(name, 0)
            try:
                return int(float(v)) if v is not None else 0
            except (TypeError, ValueError):
                return 0
        if fronts.cold_perturbation(self.parameter) is not None:
            return "gust front"
        if on("ishflux") == 1 or on("iseabreeze") == 1:
            return "sea-breeze front"
        cases = " ".join(self.console["cases"])
        if "cooling zone" in cases or "cold block" in cases:
            return "gust front"
        if "Surface heat flux" in cases or "seabreeze" in cases:
            return "sea-breeze front"
        return None

    def gust_front_threshold(self):
        """The theta' (K) that marks this case's gust front (see fronts)."""
        return fronts.gust_front_threshold(self.parameter)

    def front(self, time_index=-1):
        """(kind, the front's x in km) at an output time (default: the last),
        x None when there is none; see fronts for the definitions."""
        kind = self.front_kind()
        if not kind or not self.fields or self.nt == 0:
            return kind, None
        t = time_index % self.nt
        x_km = [x / 1000.0 for x in self.x]
        if kind == "gust front":
            if "thp" not in self.fields.names:
                return kind, None
            return kind, fronts.gust_front(self.fields.field(t, "thp")[0], x_km, self.gust_front_threshold())
        if "u" not in self.fields.names:
            return kind, None
        return kind, fronts.sea_breeze_front(self.fields.field(t, "u")[0], x_km)

    def summary(self):
        """The diagnostics of the sweep table."""
        status, stop = self.status()
        row = {"status": status, "exit_status": "" if self.exit_status is None else self.exit_status,
               "stop_text": stop, "output_times": self.nt,
               "last_time_s": self.times[-1] if self.times else ""}
        for name, label in (("thp", "thp"), ("w", "w"), ("up", "up")):
            value, when = self.peak(name)
            row[f"max_abs_{label}"] = "" if value is None else value
            row[f"time_max_abs_{label}_s"] = "" if when is None else when
        kind, x = self.front()
        row["front"] = kind or ""
        row["front_x_km"] = "" if x is None else x
        return row

    def theta_peaks(self):
        """The largest |theta'| of each level over all output times (from
        the lowest level up); [] when the run holds no theta'."""
        if not self.fields or self.nt == 0 or "thp" not in self.fields.names:
            return []
        peaks = [0.0] * len(self.z)
        for t in range(self.nt):
            for k, row in enumerate(self.fields.field(t, "thp")):
                big = max(max(row), -min(row))
                if math.isnan(big) or big > peaks[k]:
                    peaks[k] = big
        return peaks

    def shading_levels(self):
        """The levels theta' is shaded on in every picture of the run: from
        its largest |value| over the run (see levels.shading_levels)."""
        peaks = self.theta_peaks()
        return shading_levels(max((v for v in peaks if not math.isnan(v)), default=0.0))

    def auto_top_km(self):
        """The top of the pictures where the signal is: a quarter above the
        highest level where |theta'| reaches a tenth of its largest value
        over the run, in whole km (None: the whole column)."""
        peaks = self.theta_peaks()
        if not peaks:
            return None
        return signal_top_km([z / 1000.0 for z in self.z], peaks)

    def contour_intervals(self, time_indices, top_km=None):
        """The contour intervals of u' and w ({"up": c, "w": c}) in pictures
        of the given output times (from 0) up to top_km (None: the whole
        column): from the largest |value| of each there (see levels.interval)."""
        levels = levels_up_to([z / 1000.0 for z in self.z], top_km)
        out = {}
        for name in ("up", "w"):
            big = 0.0
            if self.fields and name in self.fields.names:
                big = max((absmax(self.fields.field(t, name)[:levels])[0] for t in time_indices), default=0.0)
            out[name] = interval(big)
        return out
