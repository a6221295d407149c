#!/usr/bin/env bash
# scripts/to-netcdf (kosa --convert) on a real default run made with
# --netcdf, in a directory whose path holds a blank: the converted file equals
# kosa's own in dimensions, coordinates, units, every attribute (but the
# history that says it was converted) and every value, bit for bit.  kosa's
# own file is never replaced by the conversion; a conversion is.
set -euo pipefail
: "${KOSA_BINARY:?KOSA_BINARY must name the built kosa}"
: "${KOSA_SOURCE_DIR:?KOSA_SOURCE_DIR must name the source tree}"
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kosa-to-netcdf.XXXXXX")
trap 'status=$?; if [ $status -eq 0 ]; then rm -rf "$scratch"; else echo "scratch directory kept: $scratch" >&2; fi' EXIT
run="$scratch/a run"
mkdir "$run"
(cd "$run" && "$KOSA_BINARY" --netcdf "$KOSA_SOURCE_DIR/cases/default.nml" > console.txt) || fail "kosa --netcdf failed"
convert=$KOSA_SOURCE_DIR/scripts/to-netcdf
export KOSA_BINARY

# The default name is kosa's own file: refused, and the file stays as it was.
cp "$run/testcase.nc" "$scratch/own.nc"
status=0
err=$("$convert" "$run/testcase.ctl" 2>&1 >/dev/null) || status=$?
[ $status = 1 ] || fail "to-netcdf over kosa's own testcase.nc ended with $status, not 1: $err"
grep -qF "testcase.nc exists and is not a conversion" <<<"$err" || fail "no refusal in: $err"
cmp -s "$run/testcase.nc" "$scratch/own.nc" || fail "to-netcdf changed kosa's own testcase.nc"

out=$("$convert" "$run/testcase.ctl" "$run/converted one.nc") || fail "scripts/to-netcdf failed"
[ "$out" = "$run/converted one.nc" ] || fail "scripts/to-netcdf printed '$out'"
# A conversion may be made again over itself.
"$convert" "$run/testcase.ctl" "$run/converted one.nc" >/dev/null || fail "to-netcdf refused to replace its own file"

/usr/bin/python3 - "$run/testcase.nc" "$run/converted one.nc" <<'PY' || fail "the converted file differs from kosa --netcdf's"
import sys
import netCDF4
import numpy as np
own, converted = netCDF4.Dataset(sys.argv[1]), netCDF4.Dataset(sys.argv[2])
assert {d: len(v) for d, v in own.dimensions.items()} == {d: len(v) for d, v in converted.dimensions.items()}
assert converted.dimensions["time"].isunlimited()
assert list(own.variables) == list(converted.variables)
for name, a in own.variables.items():
    b = converted.variables[name]
    assert a.dimensions == b.dimensions and a.dtype == b.dtype, name
    assert {k: a.getncattr(k) for k in a.ncattrs()} == {k: b.getncattr(k) for k in b.ncattrs()}, name
    x, y = np.asarray(a[:]), np.asarray(b[:])
    assert np.array_equal(x.view(f"u{x.dtype.itemsize}"), y.view(f"u{y.dtype.itemsize}")), name
    assert a.filters() == b.filters(), name  # compressed alike
mine = {k: own.getncattr(k) for k in own.ncattrs()}
theirs = {k: converted.getncattr(k) for k in converted.ncattrs()}
assert theirs.pop("history").startswith("kosa --convert "), theirs
assert "history" not in mine and mine == theirs, set(mine.items()) ^ set(theirs.items())
assert own.variables["x"].units == "m" and own.getncattr("grid_run_nx") == 101
PY
echo "to-netcdf: the file kosa --netcdf writes, kosa's own file never replaced"
