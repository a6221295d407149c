"""The namelist groups kosa reads, in order, with their variables and types,
as the program itself declares them (`kosa --parameters`), or as a run's own
metadata records them."""

import functools
import json
import os
import subprocess

# The type of each variable: "i" integer, "r" real, "c" text.
KINDS = {"integer": "i", "real": "r", "character": "c", "choice": "c"}


def kosa_binary():
    """The program to ask: $KOSA_BINARY, else this checkout's build/kosa."""
    here = os.path.dirname(os.path.abspath(__file__))
    return os.environ.get("KOSA_BINARY") or os.path.join(here, "..", "..", "build", "kosa")


@functools.lru_cache(maxsize=None)
def _table_of(binary):
    return json.loads(subprocess.run([binary, "--parameters"], check=True, capture_output=True, text=True).stdout)


@functools.lru_cache(maxsize=None)
def _groups_of(binary):
    groups = {}
    for row in _table_of(binary):
        groups.setdefault(row["group"], {})[row["name"]] = KINDS[row["type"]]
    return groups


def groups(binary=None):
    """{group: {variable: type}} in reading order, from `kosa --parameters`."""
    return _groups_of(binary or kosa_binary())


def case_switches(binary=None):
    """{case group: (its switch, the switch's default, the values that turn
    the case on)}, from `kosa --parameters`."""
    return {row["group"]: (row["name"], row["default"], tuple(row["switch_on"]))
            for row in _table_of(binary or kosa_binary()) if "switch_on" in row}


def group_of(name, meta=None):
    """The group that holds the namelist variable `name`, or None: from a
    run's metadata when given (the groups of the program that wrote it),
    else from the program's table."""
    if isinstance(meta, dict) and isinstance(meta.get("namelist"), dict):
        for group, variables in meta["namelist"].items():
            if isinstance(variables, dict) and name in variables:
                return group
        return None
    for group, variables in groups().items():
        if name in variables:
            return group
    return None


def split_attribute_name(name, known=None):
    """(group, variable) of a NetCDF attribute named after a namelist
    variable, "grid_run_nx" or the older "grid_run.nx"; None for any other
    attribute.  Group names hold underscores themselves, so the group is the
    longest known group name the attribute begins with; `known` is the
    groups, by default those of `groups()`."""
    known = known or groups()
    if "." in name:
        group, _, variable = name.partition(".")
        return (group, variable) if group in known else None
    best = None
    for group in known:
        if name.startswith(group + "_") and (best is None or len(group) > len(best)):
            best = group
    return (best, name[len(best) + 1:]) if best else None
