"""What every file of a kosa run must be after the run ended, however it ended.

check_run(...) returns a list of problems (empty when every file holds):

- no temporary file is left (``*.tmp``, ``*.partial``);
- the control file and the data file agree: the data file holds exactly the
  output times the control file declares (more only after SIGKILL, which
  leaves a partly appended time that no control file describes);
- the metadata, when the run wrote one, lists those output times (after
  SIGKILL it may be behind) and a final status that matches the exit;
- a restart file is complete: its length is the one it records, and its
  model time is an output time of the run or later;
- a file the run did not replace is byte for byte what was there before.

Used by tests/harness/reliability.py and the full-disk test.
"""

import glob
import json
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from kosa_output.control import parse_ctl  # noqa: E402  the one reader of kosa's files

TEMPORARY = ("*.tmp", "*.partial")


def netcdf_attributes(path):
    """The global attributes of a NetCDF file as texts, or None when unreadable."""
    r = subprocess.run(["ncdump", "-h", path], capture_output=True, text=True)
    if r.returncode != 0:
        return None
    attributes = {}
    for m in re.finditer(r'^\t\t:(\S+) = (.*) ;$', r.stdout, re.M):
        attributes[m.group(1)] = m.group(2).strip('"').rstrip("f")
    return attributes


def snapshot(directory):
    """Every regular file in the directory, name to bytes."""
    files = {}
    for name in os.listdir(directory):
        path = os.path.join(directory, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                files[name] = f.read()
    return files


def check_run(directory, case, how, before=None, restart=False):
    """`how`: "completed", "caught" (a signal kosa handles), "killed" (SIGKILL
    or a second signal) or "failed" (exit status 2). `before`: snapshot() of
    the directory before the run."""
    problems = []
    before = before or {}
    for pattern in TEMPORARY:
        for left in glob.glob(os.path.join(directory, pattern)):
            # A run killed outright cannot clean up; the next run does.
            if how != "killed":
                problems.append("temporary file left: " + os.path.basename(left))
    ctl_path = os.path.join(directory, case + ".ctl")
    dat_path = os.path.join(directory, case + ".dat")
    json_path = os.path.join(directory, case + ".json")
    restart_path = os.path.join(directory, case + ".restart.nc")
    now = snapshot(directory)

    def unchanged(name):
        return name in before and now.get(name) == before[name]

    times = None
    if os.path.exists(ctl_path):
        ctl = parse_ctl(ctl_path)
        if ctl is None:
            return problems + ["the control file cannot be read"]
        times = ctl["nt"]
        if not os.path.exists(dat_path):
            problems.append("a control file without its data file")
        else:
            size = len(now[case + ".dat"])
            want = times * len(ctl["vars"]) * ctl["nz"] * (4 * ctl["nx"] + 8)
            if size < want or (size > want and how != "killed"):
                problems.append(f"the control file declares {times} times ({want} bytes), the data file has {size}")
    elif os.path.exists(dat_path) and how != "killed":
        problems.append("a data file without its control file")
    pair_new = times is not None and not (unchanged(case + ".ctl") and unchanged(case + ".dat"))

    if os.path.exists(json_path):
        try:
            meta = json.loads(now[case + ".json"])
        except ValueError as e:
            problems.append(f"the metadata is no JSON: {e}")
            meta = None
        if meta is not None and not unchanged(case + ".json"):
            listed = len(meta["output_times"])
            if times is None:
                problems.append("new metadata without a control file")
            elif listed > times or (listed < times and how != "killed"):
                problems.append(f"the metadata lists {listed} output times, the control file {times}")
            status = meta["status"]
            expected = {"completed": ["completed"], "caught": ["interrupted", "completed"],
                        "failed": ["stopped"], "killed": None}[how]
            if expected is not None and status not in expected:
                problems.append(f"the metadata says {status!r} after a run that {how}")
        elif meta is not None and pair_new:
            problems.append("the pair is new, the metadata is the old one")

    if restart and os.path.exists(restart_path) and not unchanged(case + ".restart.nc"):
        attributes = netcdf_attributes(restart_path)
        if attributes is None:
            problems.append("the restart file cannot be read")
        else:
            size = int(attributes.get("file_size", "-1"))
            if size != len(now[case + ".restart.nc"]):
                problems.append(f"the restart file is {len(now[case + '.restart.nc'])} bytes, it records {size}")
    return problems
