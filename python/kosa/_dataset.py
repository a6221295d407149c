"""The Dataset form of a run: what `kosa --netcdf` writes, in memory.

Dimensions time, z, x; coordinates x and z in m at the cell centres and
time in seconds since 2000-01-01 00:00:00 (the exact model times); every
field of the data file in its order, float32, with its units, long_name,
standard_name and staggering; as global attributes the conventions, the
program's version, the run's status and every namelist variable as
<group>_<name>.  A run from Python adds its console transcript (`console`)
and its metadata (`metadata`, the text of CASE.json).
"""

import numpy as np
import xarray as xr

from . import _kosa

# The coordinates' attributes, those the model's NetCDF files give them.
TIME_ATTRS = _kosa.coordinate_attributes("time")
Z_ATTRS = _kosa.coordinate_attributes("z")
X_ATTRS = _kosa.coordinate_attributes("x")


def attribute_name(group, name):
    """The global attribute of a namelist variable, by the rule the model's NetCDF files follow."""
    return _kosa.run_attribute_name(group, name)


def run_attributes(namelist, status):
    """The global attributes of a run of `namelist` that ended with `status`."""
    version = _kosa.version()
    attrs = {"Conventions": "CF-1.8", "title": "KOSA demo simulation", "status": status,
             "source": f"kosa {version}", "kosa_version": version}
    for group, name, value in namelist.items():
        if isinstance(value, int):
            value = np.int32(value)
        elif isinstance(value, float):
            value = np.float32(value)
        attrs[attribute_name(group, name)] = value
    return attrs


def build(times, frames, description, attrs):
    """A Dataset of the output times `times` (s), `frames` [(field, z, x)]."""
    x = np.asarray(description["x"], dtype=np.float64)
    z = np.asarray(description["z"], dtype=np.float64)
    shape = (len(times), len(z), len(x))
    data = np.stack(frames) if frames else np.zeros((0, len(description["variables"])) + shape[1:], np.float32)
    variables = {}
    for j, v in enumerate(description["variables"]):
        va = {"long_name": v["long_name"], "units": v["units"]}
        if v["standard_name"]:
            va["standard_name"] = v["standard_name"]
        if v["staggering"]:
            va["staggering"] = v["staggering"]
        variables[v["name"]] = (("time", "z", "x"), data[:, j], va)
    coords = {"time": ("time", np.asarray(times, dtype=np.float64), TIME_ATTRS),
              "z": ("z", z, Z_ATTRS), "x": ("x", x, X_ATTRS)}
    return xr.Dataset(variables, coords=coords, attrs=dict(attrs))
