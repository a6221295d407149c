"""The fields of a run: the GrADS data file, or the NetCDF file.

Both give the same view: `names` in file order, `nt` complete output times,
`field(t, name)` the rows of one field at one time (a list, the lowest level
first, each the interior columns as float32 values), and `array(name)` every
time of one field as a numpy array [t, k, i] (numpy is needed only there).
"""

import array
import math
import os
import sys


class Fields:
    """The output times of a GrADS data file as kosa writes it: a sequence of
    records, one per level of each field, each the values framed by their
    length in bytes (4 * nx) before and after."""

    def __init__(self, path, nx, nz, names):
        self.nx, self.nz, self.names = nx, nz, list(names)
        self.path = path
        self.record = 4 * nx + 8
        self.time_bytes = self.record * nz * len(self.names)
        # kosa writes the data in the byte order of the machine that runs it,
        # whatever OPTIONS byteswapped says (that line is for GrADS on a
        # machine of the other order): they are read in this machine's order.
        size = os.path.getsize(path) if os.path.exists(path) else 0
        self.nt = size // self.time_bytes if self.time_bytes else 0
        self._cache = {}

    def _check_length(self, raw, where):
        length = int.from_bytes(raw[:4], sys.byteorder)
        if length != 4 * self.nx:
            raise ValueError(f"{self.path}: record of {length} bytes at byte {where} where "
                             f"{4 * self.nx} were declared")

    def field(self, t, name):
        key = (t, name)
        if key in self._cache:
            return self._cache[key]
        v = self.names.index(name)
        start = t * self.time_bytes + v * self.nz * self.record
        with open(self.path, "rb") as f:
            f.seek(start)
            raw = f.read(self.nz * self.record)
        rows = []
        for k in range(self.nz):
            chunk = raw[k * self.record:(k + 1) * self.record]
            self._check_length(chunk, start + k * self.record)
            row = array.array("f")
            row.frombytes(chunk[4:4 + 4 * self.nx])
            rows.append(row)
        if len(self._cache) > 64:
            self._cache.clear()
        self._cache[key] = rows
        return rows

    def array(self, name):
        """Every complete output time of one field, [t, k, i], float32."""
        import numpy as np
        raw = np.fromfile(self.path, dtype="=i4", count=self.nt * self.time_bytes // 4)
        records = raw.reshape(self.nt, len(self.names), self.nz, self.nx + 2)
        if not (np.all(records[..., 0] == 4 * self.nx) and np.all(records[..., -1] == 4 * self.nx)):
            raise ValueError(f"{self.path}: record lengths are not {4 * self.nx} bytes: not this control file's data")
        values = records[:, self.names.index(name), :, 1:-1]
        return np.ascontiguousarray(values).view("=f4")


class NetcdfFields:
    """The fields of a kosa NetCDF file (Python's netCDF4 reads it)."""

    def __init__(self, dataset):
        self.dataset = dataset
        self.names = [n for n, v in dataset.variables.items() if v.dimensions == ("time", "z", "x")]
        self.nz = len(dataset.dimensions["z"])
        self.nx = len(dataset.dimensions["x"])
        self.nt = len(dataset.dimensions["time"])
        self.path = dataset.filepath()

    def field(self, t, name):
        rows = []
        for level in self.array_at(t, name):
            row = array.array("f")
            row.frombytes(level.astype("=f4").tobytes())
            rows.append(row)
        return rows

    def array_at(self, t, name):
        variable = self.dataset.variables[name]
        variable.set_auto_mask(False)
        return variable[t, :, :]

    def array(self, name):
        variable = self.dataset.variables[name]
        variable.set_auto_mask(False)
        return variable[:self.nt, :, :].astype("=f4")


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
