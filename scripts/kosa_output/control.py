"""The GrADS control file kosa writes: the data file it names, the grid, the
time axis and the variables in file order."""

import re

from .text import read_text

_STEP = re.compile(r"(\d+)(mn|hr|dy)")
_MINUTES = {"mn": 1, "hr": 60, "dy": 1440}


def _levels(lines, i, words, nz):
    """The nz heights of a ZDEF entry at lines[i] and the index of its last
    line.  kosa lists them after "levels", on the ZDEF line itself (a
    one-level grid, nz = 3, has its one height there) and then one a line;
    a LINEAR entry gives the first height and the increment."""
    kind = words[2].upper() if len(words) > 2 else ""
    if kind == "LINEAR" and len(words) >= 5:
        start, step = float(words[3]), float(words[4])
        return [start + k * step for k in range(nz)], i
    levels = [float(w) for w in words[3:]]
    while len(levels) < nz and i + 1 < len(lines):
        i += 1
        levels += [float(w) for w in lines[i].split()]
    if len(levels) != nz:
        raise ValueError(f"ZDEF declares {nz} levels and lists {len(levels)}")
    return levels, i


def parse_ctl(path):
    """The layout a control file declares: the data file, the grid, the time
    axis and the variable names in file order; None when the file is missing,
    empty, or holds no grid or no VARS."""
    text = read_text(path)
    if not text:
        return None
    lines = [line.rstrip() for line in text.split("\n")]
    ctl = {"path": path, "dset": None, "levels": [], "vars": [], "nt": 0, "tinc_minutes": None,
           "byteswapped": False}
    i = 0
    try:
        while i < len(lines):
            words = lines[i].split()
            key = words[0].upper() if words else ""
            if key == "DSET" and len(words) > 1:
                name = lines[i].split(None, 1)[1].strip()
                ctl["dset"] = name[1:] if name.startswith("^") else name
            elif key == "OPTIONS":
                ctl["byteswapped"] = any(w.lower() == "byteswapped" for w in words[1:])
            elif key == "XDEF" and len(words) >= 5:
                ctl["nx"] = int(words[1])
                ctl["x0"] = float(words[3])
                ctl["dx"] = float(words[4])
            elif key == "ZDEF" and len(words) >= 3:
                ctl["nz"] = int(words[1])
                ctl["levels"], i = _levels(lines, i, words, ctl["nz"])
            elif key == "TDEF" and len(words) >= 5:
                ctl["nt"] = int(words[1])
                m = _STEP.match(words[4].lower())
                if m:
                    ctl["tinc_minutes"] = int(m.group(1)) * _MINUTES[m.group(2)]
            elif key == "VARS":
                j = i + 1
                while j < len(lines) and lines[j].split()[:1] != ["ENDVARS"]:
                    if lines[j].split():
                        ctl["vars"].append(lines[j].split()[0])
                    j += 1
                i = j
            i += 1
    except ValueError:
        return None
    if not ctl["vars"] or "nx" not in ctl or "nz" not in ctl:
        return None
    return ctl
