"""A kosa NetCDF file read as a run: its fields and, from its attributes and
coordinates, the metadata a run's CASE.json holds."""

from .data import NetcdfFields
from .parameters import split_attribute_name


def open_netcdf(path):
    """(fields, metadata) of a kosa NetCDF file; needs Python's netCDF4."""
    import netCDF4
    dataset = netCDF4.Dataset(path)
    fields = NetcdfFields(dataset)
    return fields, metadata_of(dataset, fields)


def _plain(value):
    """An attribute's value as JSON would hold it."""
    if hasattr(value, "item"):
        return value.item()
    return value


def metadata_of(dataset, fields):
    attributes = {name: _plain(dataset.getncattr(name)) for name in dataset.ncattrs()}
    namelist = {}
    for name, value in attributes.items():
        where = split_attribute_name(name)
        if where:
            namelist.setdefault(where[0], {})[where[1]] = {"value": value}
    time = dataset.variables["time"]
    time.set_auto_mask(False)
    meta = {
        "program": "kosa",
        "version": attributes.get("kosa_version", ""),
        "status": attributes.get("status", ""),
        "namelist": namelist,
        "output_times": [float(t) for t in time[:fields.nt]],
        "variables": [{"name": n, "units": getattr(dataset.variables[n], "units", ""),
                       "long_name": getattr(dataset.variables[n], "long_name", "")} for n in fields.names],
        "attributes": attributes,
    }
    casename = namelist.get("experiment", {}).get("casename", {}).get("value")
    if casename is not None:
        meta["casename"] = casename
    return meta
