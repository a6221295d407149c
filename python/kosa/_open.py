"""kosa.open: a finished run, read from its files into the Dataset form of kosa.run.

The files are read by the one reader of kosa's output (scripts/kosa_output,
carried in the package as kosa._output): the GrADS pair with its CASE.json,
or the NetCDF file.  The variables' descriptions and the grid come from the
model itself, for the namelist the run's metadata records.
"""

import builtins
import math
import os

import numpy as np

from . import _dataset
from ._namelist import Namelist
from ._output_reader import kosa_output


def namelist_of_metadata(meta):
    """The Namelist a run's metadata records (its values as read)."""
    nml = Namelist()
    for group, variables in (meta or {}).get("namelist", {}).items():
        for name, entry in variables.items():
            value = entry.get("value") if isinstance(entry, dict) else entry
            if isinstance(value, str) and group != "experiment":
                value = {"NaN": math.nan, "Infinity": math.inf, "-Infinity": -math.inf}.get(value, value)
            try:
                nml[f"{group}.{name}"] = value
            except (KeyError, TypeError, ValueError):
                pass  # a variable of another version of the model
    return nml


def describe(nml):
    """The variables, x and z of a run of `nml`, by the model's own start-up
    (a run of no step, in memory)."""
    from ._run import _Collector, _execute
    probe = nml.copy()
    probe.grid_run.timend = 0.0
    collector = _Collector(False, None)
    outcome = _execute(probe, collector, None, False, False, None)
    if collector.description is None:
        raise ValueError(f"the namelist of the run does not start: {outcome['text']}")
    return collector.description


def files_description(run):
    """The variables and grid as the run's files describe them."""
    known = {v.get("name"): v for v in ((run.meta or {}).get("variables") or [])}
    variables = [{"name": n, "units": known.get(n, {}).get("units", ""),
                  "long_name": known.get(n, {}).get("long_name", ""), "standard_name": "", "staggering": ""}
                 for n in run.fields.names]
    return {"variables": variables, "x": list(run.x), "z": list(run.z)}


def open(path):
    """Reads the run at `path` (its directory, CASE.ctl or CASE.nc) into an
    xarray.Dataset of the form kosa.run returns."""
    path = os.fspath(path)
    if not os.path.exists(path):
        raise FileNotFoundError(path)
    run = kosa_output.Run(path)
    if run.fields is None or run.nt == 0:
        raise ValueError(f"{path}: no output time to read")
    nml = namelist_of_metadata(run.meta)
    try:
        description = describe(nml)
    except ValueError:
        description = None
    if description is None or [v["name"] for v in description["variables"]] != list(run.fields.names):
        # A run of another version, or one without its metadata: the files'
        # own names, units and descriptions.
        description = files_description(run)
    names = [v["name"] for v in description["variables"]]
    data = np.stack([run.array(name) for name in names], axis=1)
    status = run.status()[0]
    attrs = _dataset.run_attributes(nml, status)
    if run.console_text:
        attrs["console"] = run.console_text
    meta_path = os.path.join(run.dir, run.case + ".json")
    if os.path.exists(meta_path):
        with builtins.open(meta_path, encoding="utf-8") as f:
            attrs["metadata"] = f.read()
    times = run.times[:run.nt]
    return _dataset.build(times, list(data[:len(times)]), description, attrs)

