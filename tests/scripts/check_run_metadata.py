#!/usr/bin/python3
"""Schema check of a kosa run's metadata file against the run's other files.

usage: check_run_metadata.py CASE.json STATUS

Checks every member and its type, that every namelist group and variable is
there with a value and a unit, that the variables are those of the control
file in its order, and that the status is STATUS.  Exits 1 with the faults.
"""
import json
import math
import os
import subprocess
import sys

# The groups, variables, types and units as kosa itself declares them.
TABLE = json.loads(subprocess.run([os.environ["KOSA_BINARY"], "--parameters"], check=True, capture_output=True,
                                  text=True).stdout)
GROUPS = {}
for row in TABLE:
    GROUPS.setdefault(row["group"], []).append(row["name"])
TYPES = {(row["group"], row["name"]): row["type"] for row in TABLE}
UNITS = {(row["group"], row["name"]): row["unit"] for row in TABLE}
STATUSES = {"running", "completed", "stopped", "blown_up", "interrupted"}

faults = []


def expect(condition, message):
    if not condition:
        faults.append(message)


def main():
    path, status = sys.argv[1], sys.argv[2]
    with open(path, encoding="utf-8") as f:
        text = f.read()
    meta = json.loads(text)  # strict JSON: no NaN literals
    expect(text.endswith("}\n"), "the file does not end with the closing brace and a line end")
    top = ["program", "version", "casename", "status", "namelist", "derived", "output_times", "variables", "files"]
    for key in top:
        expect(key in meta, f"no member {key}")
    extra = set(meta) - set(top) - {"stop_text"}
    expect(not extra, f"unknown members {sorted(extra)}")
    expect(meta.get("program") == "kosa", "program is not kosa")
    expect(meta.get("version") == "1.1.0", f"version is {meta.get('version')!r}")
    expect(meta.get("status") in STATUSES, f"status {meta.get('status')!r} is none of {sorted(STATUSES)}")
    expect(meta.get("status") == status, f"status is {meta.get('status')!r}, not {status!r}")
    has_text = meta.get("status") not in ("running", "completed")
    expect(("stop_text" in meta) == has_text, "stop_text present for a running or completed run, or absent otherwise")
    if has_text:
        expect(isinstance(meta.get("stop_text"), str) and meta["stop_text"], "stop_text is no text")

    namelist = meta.get("namelist", {})
    expect(list(namelist) == list(GROUPS), f"groups {list(namelist)} are not those of kosa --parameters in order")
    for group, names in GROUPS.items():
        variables = namelist.get(group, {})
        expect(list(variables) == names, f"{group}: variables {list(variables)}, not {names}")
        for name, entry in variables.items():
            expect(set(entry) == {"value", "unit"}, f"{group}.{name}: members {sorted(entry)}")
            value, unit = entry.get("value"), entry.get("unit")
            expect(unit == UNITS[(group, name)], f"{group}.{name}: unit {unit!r}, not the table's")
            kind = TYPES[(group, name)]
            if kind in ("character", "choice"):
                expect(isinstance(value, str), f"{group}.{name}: {value!r} is no text")
            elif kind == "integer":
                expect(type(value) is int, f"{group}.{name}: {value!r} is no integer")
                expect(unit == "", f"{group}.{name}: an integer with unit {unit!r}")
            else:
                expect(type(value) is float or value in ("NaN", "Infinity", "-Infinity"),
                       f"{group}.{name}: {value!r} is no real")
    expect(meta.get("casename") == namelist.get("experiment", {}).get("casename", {}).get("value"),
           "casename differs from experiment.casename")

    derived = meta.get("derived", {})
    for key, kind in [("steps", int), ("steps_per_output", int), ("output_interval", float), ("memory_bytes", int),
                      ("dynamics", str),
                      ("linear", int), ("ipressure", int), ("ivflag", int), ("fcor", float), ("cases", list)]:
        expect(type(derived.get(key)) is kind, f"derived.{key} is {derived.get(key)!r}, no {kind.__name__}")
    expect(derived.get("dynamics") in ("compressible", "anelastic"), "derived.dynamics")
    expect(isinstance(derived.get("memory_bytes"), int) and derived["memory_bytes"] > 0, "derived.memory_bytes")

    times = meta.get("output_times", [])
    expect(isinstance(times, list) and times, "output_times is empty")
    expect(all(type(t) is float and math.isfinite(t) for t in times), "an output time is no finite real")
    expect(all(a < b for a, b in zip(times, times[1:])), "output times do not increase")

    here = os.path.dirname(path)
    files = meta.get("files", {})
    expect(set(files) == {"ctl", "dat"}, f"files has {sorted(files)}")
    ctl = os.path.join(here, files.get("ctl", ""))
    expect(os.path.isfile(ctl), f"the control file {ctl} is not there")
    expect(os.path.isfile(os.path.join(here, files.get("dat", ""))), "the data file is not there")
    variables = meta.get("variables", [])
    for v in variables:
        expect(set(v) == {"name", "units", "long_name"} and all(isinstance(x, str) and x for x in v.values()),
               f"variable {v} lacks a name, units or long name")
    if os.path.isfile(ctl) and os.path.getsize(ctl) > 0:
        lines = [l.strip() for l in open(ctl, encoding="latin-1").read().splitlines()]
        inside, names, tdef = False, [], None
        for l in lines:
            words = l.split()
            if not words:
                continue
            if words[0] == "TDEF":
                tdef = int(words[1])
            if words[0] == "ENDVARS":
                inside = False
            if inside:
                names.append(words[0])
            if words[0] == "VARS":
                inside = True
        expect([v.get("name") for v in variables] == names,
               f"variables {[v.get('name') for v in variables]} are not the control file's {names}")
        expect(tdef == len(times), f"{len(times)} output times, the control file declares {tdef}")
    if faults:
        sys.exit(f"{path}:\n  " + "\n  ".join(faults))


main()
