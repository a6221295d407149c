"""Reads a kosa NetCDF file with netCDF4 and xarray and checks it against the
GrADS pair the same run wrote: dimensions, coordinates, times, attributes,
and every value equal, bit for bit, to its record in the data file.

usage: /usr/bin/python3 netcdf_readers.py CASE.nc CASE.ctl CASE.dat PLOT NTIMES
"""
import sys

import netCDF4
import numpy as np
import xarray as xr

nc_path, ctl_path, dat_path, plot, ntimes = sys.argv[1:6]
plot, ntimes = float(plot), int(ntimes)


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


ctl = open(ctl_path, "rb").read().decode().replace("\r", "").splitlines()
xdef = next(l for l in ctl if l.startswith("XDEF")).split()
zdef = next(l for l in ctl if l.startswith("ZDEF")).split()
nx, nz = int(xdef[1]), int(zdef[1])
start = ctl.index(next(l for l in ctl if l.startswith("VARS")))
names = [l.split()[0] for l in ctl[start + 1 : ctl.index("ENDVARS")]]

# The data file: per output time, per field, one record of nx floats per level,
# each framed by its length in bytes.
raw = np.fromfile(dat_path, dtype="<i4")
records = raw.reshape(-1, nx + 2)
if not (records[:, 0] == 4 * nx).all() or not (records[:, -1] == 4 * nx).all():
    fail("the data file's records are not framed by " + str(4 * nx))
values = records[:, 1:-1].copy().view("<f4").reshape(ntimes, len(names), nz, nx)

with netCDF4.Dataset(nc_path) as ds:
    if ds.dimensions["time"].isunlimited() is not True:
        fail("time is not the unlimited dimension")
    if (len(ds.dimensions["time"]), len(ds.dimensions["z"]), len(ds.dimensions["x"])) != (ntimes, nz, nx):
        fail("dimensions %s" % {k: len(v) for k, v in ds.dimensions.items()})
    fields = [v for v in ds.variables if ds.variables[v].dimensions == ("time", "z", "x")]
    if fields != names:
        fail("fields %s, the control file has %s" % (fields, names))
    if ds.Conventions != "CF-1.8" or ds.status != "completed" or not ds.kosa_version:
        fail("global attributes %s" % ds.ncattrs())
    t = ds.variables["time"]
    if t.units != "seconds since 2000-01-01 00:00:00" or t.calendar != "standard":
        fail("time units %r calendar %r" % (t.units, t.calendar))
    if not np.array_equal(t[:], plot * np.arange(ntimes)):
        fail("times %s" % t[:])
    x, z = ds.variables["x"], ds.variables["z"]
    if x.units != "m" or z.units != "m" or z.positive != "up" or x.axis != "X" or z.axis != "Z":
        fail("coordinate attributes")
    dx, dz = ds.getncattr("grid_run_dx"), ds.getncattr("grid_run_dz")
    if not np.array_equal(x[:], (np.arange(nx) + 0.5) * dx) or not np.array_equal(z[:], (np.arange(nz) + 0.5) * dz):
        fail("coordinates x %s z %s" % (x[:3], z[:3]))
    for n, name in enumerate(names):
        v = ds.variables[name]
        if not v.units or not v.long_name or v.dtype != np.float32:
            fail(name + " has no units, long_name or is not float32")
        if not np.array_equal(v[:].data.view("<u4"), values[:, n].view("<u4")):
            fail(name + ": values differ from the data file")

# xarray decodes the CF time axis and reads the same numbers.
with xr.open_dataset(nc_path) as xs:
    seconds = (xs.time.values - np.datetime64("2000-01-01T00:00:00")) / np.timedelta64(1, "s")
    if not np.array_equal(seconds, plot * np.arange(ntimes)):
        fail("xarray times %s" % seconds)
    for n, name in enumerate(names):
        if xs[name].dims != ("time", "z", "x"):
            fail("xarray dims of " + name)
        if not np.array_equal(xs[name].values.view("<u4"), values[:, n].view("<u4")):
            fail("xarray: " + name + " differs from the data file")
    if xs.attrs["experiment_casename"] != ctl[0].split("^")[1].strip()[:-4]:
        fail("casename attribute %r" % xs.attrs["experiment_casename"])
print("%s: %d times of %d fields equal the data file (netCDF4, xarray)" % (nc_path, ntimes, len(names)))
