"""What kosa's console log (its standard output) tells about a run."""

import re

from .text import number

NORMAL_STOP = "normal model stop"

ECHO = re.compile(r"^\s+([A-Z][A-Z0-9_]*) =\s+(\S+)\s*(.*)$")
DIAG_TIME = re.compile(r"^\s*time\s+(\S+)\s+thmax\s+(\S+)\s+(\S+)\s+(\S+)")
DIAG_W = re.compile(r"^\s*wmax\s+(\S+)\s+(\S+)\s+(\S+)\s+thsum\s+(\S+)")
DIAG_U = re.compile(r"^\s*umax\s+(\S+)")
# The sounding, as the start-up prints it: theta and u at the scalar levels,
# then the heights and the base state's densities and Exner function.
SOUNDING_THETA = re.compile(r"^\s*k\s+(\d+)\s+tinit\s+(\S+)\s+uinit\s+(\S+)\s*$")
SOUNDING_LEVELS = re.compile(
    r"^\s*k\s+(\d+)\s+zw\s+(\S+)\s+zu\s+(\S+)\s+rou\s+(\S+)\s+row\s+(\S+)\s+pib\s+(\S+)\s*$")


def parse_console(text):
    """What a console log tells: the echoed parameters (upper-case names as
    printed), the cases activated, the sounding, the diagnostics at each
    output time after the first, whether the normal-stop banner was printed."""
    info = {"echo": {}, "cases": [], "diagnostics": [], "normal_stop": False, "casename": None,
            "sounding": {}}
    if text is None:
        return info
    diag = None
    in_echo = False
    theta, levels = {}, {}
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
        m = SOUNDING_THETA.match(line)
        if m:
            theta.setdefault(int(m.group(1)), (number(m.group(2)), number(m.group(3))))
            continue
        m = SOUNDING_LEVELS.match(line)
        if m:
            levels.setdefault(int(m.group(1)), tuple(number(g) for g in m.groups()[1:]))
            continue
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
    info["sounding"] = _sounding(theta, levels)
    return info


def _sounding(theta, levels):
    """The base state by level index k, as printed: theta and u at the scalar
    levels k = 2 .. nz-1; zw, zu, rou, row and pib for every level printed."""
    if not theta and not levels:
        return {}
    out = {"theta": {k: v[0] for k, v in theta.items()}, "u": {k: v[1] for k, v in theta.items()}}
    for n, name in enumerate(("zw", "zu", "rou", "row", "pib")):
        out[name] = {k: v[n] for k, v in levels.items()}
    return out


def stop_text_of(stderr):
    """The text after "STOP " on standard error, or the last line there."""
    if not stderr:
        return ""
    lines = [line for line in stderr.split("\n") if line.strip()]
    for line in lines:
        if line.startswith("STOP"):
            return line[4:].strip()
    return lines[-1].strip() if lines else ""


def namelist_casename(text):
    """The case name a namelist gives its run: casename in &experiment up to
    its first blank, "testcase" when the group leaves it out.  Only this one
    variable is read (kosa reads the rest)."""
    group = re.search(r"^\s*[&$]experiment\b(.*?)^\s*(/|[&$]end)", text or "", re.I | re.M | re.S)
    if group:
        body = "\n".join(line.split("!", 1)[0] for line in group.group(1).split("\n"))
        m = re.search(r"\bcasename\s*=\s*(?:'((?:[^']|'')*)'|\"([^\"]*)\")", body, re.I)
        if m:
            name = (m.group(1) if m.group(1) is not None else m.group(2)).replace("''", "'").strip()
            return name.split()[0] if name.split() else "testcase"
    return "testcase"
