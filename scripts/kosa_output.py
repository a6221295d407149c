"""Reading a finished (or failed) kosa run for scripts/sweep and scripts/report.

A run is a directory holding what kosa left in its working directory, the
control file CASE.ctl, the data file CASE.dat and, from newer builds, the
metadata CASE.json, together with the console log (console.txt, the standard
output), stderr.txt and exit-status (written by scripts/sweep-member).  Each
piece may be missing: a run stopped at start-up has no data, a build without
the metadata writes no .json, a run made by hand has no console log.  The
metadata is preferred where it exists; otherwise the control file, the data
records and the console log stand in for it.

Only the Python standard library is used, so any python3 runs these tools.
"""

import array
import json
import math
import os
import re
import sys

NORMAL_STOP = "normal model stop"

# The namelist groups in the order kosa reads them, with their variables and
# the type of each ("i" integer, "r" real, "c" text).
GROUPS = {
    "experiment": {"casename": "c"},
    "grid_run": {"nx": "i", "nz": "i", "dx": "r", "dz": "r", "dt": "r", "timend": "r", "plot": "r"},
    "framework": {"ipressure": "i", "ianelastic": "i", "csnd": "r"},
    "numerics": {"byteswap": "r", "cstar": "r", "dkx": "r", "dkz": "r", "eps": "r"},
    "environ": {"bvpbl": "r", "pbld": "r", "bvtropo": "r", "tropo": "r", "bvstrat": "r", "psurf": "r",
                "usurf": "r", "shear1": "r", "sdepth1": "r", "shear2": "r", "sdepth2": "r", "shear3": "r"},
    "thermal": {"ithermal": "i", "delt": "r", "radx": "r", "radz": "r", "zcnt": "r"},
    "surface_flux": {"ishflux": "i", "tdelt": "r", "icoast": "i", "cdh": "r", "irand": "i"},
    "streamfunction": {"istrfcn": "i", "s_repeat": "r", "s_ampl": "r", "s_znaught": "r", "s_hwavel": "r",
                       "s_vwavel": "r", "s_period": "r"},
    "atmos_heat_source": {"ihsrc": "i", "h_ampl": "r", "h_radius_x": "r", "h_radius_z": "r",
                          "h_center_z": "r", "h_freq": "r", "h_modes": "r"},
    "rotunno_seabreeze": {"iseabreeze": "i", "sb_ampl": "r", "sb_x0": "r", "sb_z0": "r", "sb_period": "r",
                          "sb_latitude": "r", "sb_linear": "r"},
    "cooling_zone": {"icoolzone": "i", "cz_ampl": "r", "cz_rightedge": "r", "cz_depth": "r", "cz_width": "r",
                     "cz_coolrate": "r"},
}


def group_of(name):
    """The group that holds the namelist variable `name`, or None."""
    for group, variables in GROUPS.items():
        if name in variables:
            return group
    return None


def read_text(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode("latin-1").replace("\r\n", "\n")
    except OSError:
        return None


def read_json(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


# ----------------------------------------------------------------------------
# The control file

def parse_ctl(path):
    """The layout a control file declares: the data file, the grid, the time
    axis and the variable names in file order; None when it holds no VARS."""
    text = read_text(path)
    if not text:
        return None
    lines = [line.rstrip() for line in text.split("\n")]
    ctl = {"path": path, "dset": None, "levels": [], "vars": [], "nt": 0, "tinc_minutes": None}
    i = 0
    while i < len(lines):
        words = lines[i].split()
        key = words[0].upper() if words else ""
        if key == "DSET" and len(words) > 1:
            name = lines[i].split(None, 1)[1].strip()
            ctl["dset"] = name[1:] if name.startswith("^") else name
        elif key == "XDEF" and len(words) >= 5:
            ctl["nx"] = int(words[1])
            ctl["x0"] = float(words[3])
            ctl["dx"] = float(words[4])
        elif key == "ZDEF" and len(words) >= 3:
            nz = int(words[1])
            ctl["nz"] = nz
            ctl["levels"] = [float(lines[i + 1 + k]) for k in range(nz)]
            i += nz
        elif key == "TDEF" and len(words) >= 5:
            ctl["nt"] = int(words[1])
            m = re.match(r"(\d+)(mn|hr|dy)", words[4].lower())
            if m:
                ctl["tinc_minutes"] = int(m.group(1)) * {"mn": 1, "hr": 60, "dy": 1440}[m.group(2)]
        elif key == "VARS":
            j = i + 1
            while j < len(lines) and lines[j].split()[:1] != ["ENDVARS"]:
                if lines[j].split():
                    ctl["vars"].append(lines[j].split()[0])
                j += 1
            i = j
        i += 1
    if not ctl["vars"] or "nx" not in ctl or "nz" not in ctl:
        return None
    return ctl


# ----------------------------------------------------------------------------
# The data file

class Fields:
    """The output times of a data file: fields(t, name) is a list of rows,
    one per level from the lowest, each the values of the interior columns."""

    def __init__(self, path, nx, nz, names):
        self.nx, self.nz, self.names = nx, nz, list(names)
        record = 4 * nx + 8
        self.time_bytes = record * nz * len(self.names)
        size = os.path.getsize(path) if os.path.exists(path) else 0
        self.nt = size // self.time_bytes if self.time_bytes else 0
        self.path = path
        self._cache = {}

    def field(self, t, name):
        key = (t, name)
        if key in self._cache:
            return self._cache[key]
        v = self.names.index(name)
        record = 4 * self.nx + 8
        rows = []
        with open(self.path, "rb") as f:
            f.seek(t * self.time_bytes + v * self.nz * record)
            raw = f.read(self.nz * record)
        for k in range(self.nz):
            chunk = raw[k * record:(k + 1) * record]
            length = int.from_bytes(chunk[:4], "little")
            if length != 4 * self.nx:
                raise ValueError(f"{self.path}: record of {length} bytes where {4 * self.nx} were declared")
            row = array.array("f")
            row.frombytes(chunk[4:4 + 4 * self.nx])
            if sys.byteorder != "little":
                row.byteswap()
            rows.append(row)
        if len(self._cache) > 64:
            self._cache.clear()
        self._cache[key] = rows
        return rows


def absmax(rows):
    """The largest absolute value of a field and its place (k, i) from 0;
    a NaN anywhere makes the result NaN."""
    best, where = 0.0, (0, 0)
    for k, row in enumerate(rows):
        if math.isnan(sum(row)) and any(math.isnan(x) for x in row):
            return math.nan, (k, 0)
        big = max(-min(row), max(row))
        if big > best:
            best = big
            where = (k, [abs(x) for x in row].index(big))
    return best, where


# ----------------------------------------------------------------------------
# The console log

ECHO = re.compile(r"^\s+([A-Z][A-Z0-9_]*) =\s+(\S+)\s*(.*)$")
DIAG_TIME = re.compile(r"^\s*time\s+(\S+)\s+thmax\s+(\S+)\s+(\S+)\s+(\S+)")
DIAG_W = re.compile(r"^\s*wmax\s+(\S+)\s+(\S+)\s+(\S+)\s+thsum\s+(\S+)")
DIAG_U = re.compile(r"^\s*umax\s+(\S+)")


def number(text):
    try:
        return float(text.replace("+Inf", "inf").replace("-Inf", "-inf"))
    except ValueError:
        return math.nan


def parse_console(text):
    """What a console log tells: the echoed parameters (upper-case names as
    printed), the cases activated, the diagnostics at each output time after
    the first, whether the normal-stop banner was printed."""
    info = {"echo": {}, "cases": [], "diagnostics": [], "normal_stop": False, "casename": None}
    if text is None:
        return info
    diag = None
    in_echo = False
    for line in text.split("\n"):
        if line.startswith(" casename is "):
            info["casename"] = line[len(" casename is "):].strip()
        if "input parameters to KOSA model" in line:
            in_echo = True
        if in_echo:
            m = ECHO.match(line)
            if m and m.group(1) not in info["echo"]:
                info["echo"][m.group(1)] = (m.group(2), m.group(3).strip())
            if line.strip().endswith(("activated", "implemented")):
                info["cases"].append(line.strip())
            if line.lstrip().startswith("zu "):
                in_echo = False
        m = DIAG_TIME.match(line)
        if m:
            diag = {"time": number(m.group(1)), "thmax": number(m.group(2))}
            info["diagnostics"].append(diag)
            continue
        m = DIAG_W.match(line)
        if m and diag is not None:
            diag["wmax"] = number(m.group(1))
            diag["thsum"] = number(m.group(4))
            continue
        m = DIAG_U.match(line)
        if m and diag is not None:
            diag["umax"] = number(m.group(1))
        if line.strip() == NORMAL_STOP:
            info["normal_stop"] = True
    return info


def stop_text_of(stderr):
    """The text after "STOP " on standard error, or the last line there."""
    if not stderr:
        return ""
    lines = [line for line in stderr.split("\n") if line.strip()]
    for line in lines:
        if line.startswith("STOP"):
            return line[4:].strip()
    return lines[-1].strip() if lines else ""


# ----------------------------------------------------------------------------
# A whole run

def find_ctl(directory):
    names = sorted(n for n in os.listdir(directory) if n.endswith(".ctl"))
    return os.path.join(directory, names[0]) if names else None


class Run:
    """Everything known about one run, from its directory (or its .ctl)."""

    def __init__(self, where, console=None):
        if os.path.isdir(where):
            self.dir = os.path.abspath(where)
            ctl_path = find_ctl(self.dir)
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
        else:
            self.case = self.console["casename"] or os.path.basename(self.dir)
        stem = os.path.join(self.dir, self.case)
        self.meta = read_json(stem + ".json")
        self.ctl = parse_ctl(ctl_path) if ctl_path else None
        self.ctl_path = ctl_path if self.ctl else None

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
        self.fields = Fields(dat, nx, nz, names) if names and nx and nz and nx > 0 and nz > 0 else None
        self.nt = self.fields.nt if self.fields else 0
        if self.ctl and self.ctl["nt"]:
            self.nt = min(self.nt, self.ctl["nt"])
        self.times = self._output_times()

    # -- parameters ----------------------------------------------------------
    def parameter(self, name, default=None):
        """The value of a namelist variable: from the metadata, else from the
        console's echo (which shows only the general values and the active case)."""
        group = group_of(name)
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
        """(name, value, description) of every parameter known."""
        if self.meta and isinstance(self.meta.get("namelist"), dict):
            out = []
            for group, variables in self.meta["namelist"].items():
                for name, entry in variables.items():
                    value = entry.get("value") if isinstance(entry, dict) else entry
                    unit = entry.get("unit", "") if isinstance(entry, dict) else ""
                    out.append((f"{group}.{name}", value, unit))
            return out
        return [(name.lower(), value, text) for name, (value, text) in self.console["echo"].items()]

    # -- output times --------------------------------------------------------
    def _output_times(self):
        if self.meta and isinstance(self.meta.get("output_times"), list):
            return [float(t) for t in self.meta["output_times"]][:self.nt]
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

    # -- diagnostics ---------------------------------------------------------
    def x_km(self, i):
        return self.ctl["x0"] + i * self.ctl["dx"] if self.ctl else float(i)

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
        if on("icoolzone") in (1, 2) or (on("ithermal") == 1 and (self.parameter("delt", 0) or 0) < 0):
            return "gust front"
        if on("ishflux") == 1 or on("iseabreeze") == 1:
            return "sea-breeze front"
        cases = " ".join(self.console["cases"])
        if "cooling zone" in cases or "cold block" in cases:
            return "gust front"
        if "Surface heat flux" in cases or "seabreeze" in cases:
            return "sea-breeze front"
        return None

    def front(self):
        """The front's position in km at the last output time, or None.
        A cold pool's gust front is the rightmost column where theta' at the
        lowest level is -1 K or colder (the rule the cooling zone follows).
        A coast's sea-breeze front is where the wind at the lowest level
        converges most (the face between the two scalar columns)."""
        kind = self.front_kind()
        if not kind or not self.fields or self.nt == 0:
            return kind, None
        last = self.nt - 1
        if kind == "gust front":
            row = self.fields.field(last, "thp")[0]
            for i in range(len(row) - 1, -1, -1):
                if row[i] <= -1.0:
                    return kind, self.x_km(i)
            return kind, None
        row = self.fields.field(last, "u")[0]
        if len(row) < 2:
            return kind, None
        conv = [row[i] - row[i + 1] for i in range(len(row) - 1)]
        if any(math.isnan(c) for c in conv):
            return kind, None
        i = max(range(len(conv)), key=lambda j: (conv[j], -j))
        if conv[i] <= 0:
            return kind, None
        return kind, self.x_km(i) + 0.5 * (self.ctl["dx"] if self.ctl else 1.0)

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

    def auto_top_km(self):
        """A little above the highest level where theta', u' or w reach a
        tenth of their largest value at the last time (None: whole column)."""
        if not self.fields or not self.ctl or self.nt == 0:
            return None
        top = 0.0
        for name in ("thp", "up", "w"):
            if name not in self.fields.names:
                continue
            rows = self.fields.field(self.nt - 1, name)
            big, _ = absmax(rows)
            if not big or math.isnan(big):
                continue
            for k, row in enumerate(rows):
                if max(max(row), -min(row)) >= big / 10:
                    top = max(top, self.ctl["levels"][k])
        if top <= 0:
            return None
        top = int(1.25 * top) + 1
        return None if top >= self.ctl["levels"][-1] else top
