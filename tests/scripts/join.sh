#!/usr/bin/env bash
# scripts/join: a run of 30 min written every 2 min (with --netcdf), and the
# same run as a 10-minute spin-up and two continuations, each in a directory
# of its own.  Joined, the pieces give the uninterrupted run's control and
# data files byte for byte and its NetCDF file value for value (and
# attribute for attribute, but the conversion's history); the continued
# runs' metadata say where they came from; pieces out of order, one that
# skips a piece, and one of another case are refused, and nothing of OUT is
# replaced.
set -euo pipefail
: "${KOSA_BINARY:?KOSA_BINARY must name the built kosa}"
: "${KOSA_SOURCE_DIR:?KOSA_SOURCE_DIR must name the source tree}"
export KOSA_BINARY
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kosa-join.XXXXXX")
trap 'status=$?; if [ $status -eq 0 ]; then rm -rf "$scratch"; else echo "scratch directory kept: $scratch" >&2; fi' EXIT
join=$KOSA_SOURCE_DIR/scripts/join

# case DIR TIMEND [OPTION...]: the cold block on a small grid, to TIMEND.
case_run() {
  local dir=$scratch/$1 timend=$2
  shift 2
  mkdir -p "$dir"
  sed -e "s/timend = 2400., plot = 300./timend = $timend, plot = 120./" -e "s/nx = 201, nz = 40/nx = 101, nz = 30/" \
    "$KOSA_SOURCE_DIR/cases/cold_block.nml" > "$dir/case.nml"
  grep -q "timend = $timend, plot = 120." "$dir/case.nml" || fail "cases/cold_block.nml has no 'timend = 2400., plot = 300.'"
  (cd "$dir" && "$KOSA_BINARY" "$@" case.nml > console.txt) || fail "kosa $* in $1 failed"
}
case_run full 1800. --netcdf
case_run spinup 600. --write-restart
case_run first 1200. --write-restart --restart "$scratch/spinup/cold_block.restart.nc"
case_run second 1800. --restart "$scratch/first/cold_block.restart.nc"

/usr/bin/python3 - "$scratch" <<'PY' || fail "the continued runs' metadata do not say what they continued"
import json, sys
d = sys.argv[1]
for piece, restart, time in (("first", "spinup", 600.0), ("second", "first", 1200.0)):
    start = json.load(open(f"{d}/{piece}/cold_block.json"))["continued_from"]
    assert start["restart_file"] == f"{d}/{restart}/cold_block.restart.nc" and start["time"] == time, start
assert "continued_from" not in json.load(open(f"{d}/spinup/cold_block.json"))
PY

mkdir "$scratch/joined"
"$join" "$scratch/joined/cold_block" "$scratch"/{spinup,first,second}/cold_block.ctl > /dev/null || fail "join failed"
cmp "$scratch/joined/cold_block.dat" "$scratch/full/cold_block.dat" || fail "the joined data file is not the uninterrupted run's"
cmp "$scratch/joined/cold_block.ctl" "$scratch/full/cold_block.ctl" || fail "the joined control file is not the uninterrupted run's"
/usr/bin/python3 - "$scratch/full/cold_block.nc" "$scratch/joined/cold_block.nc" "$scratch/joined/cold_block.json" \
  "$scratch/full/cold_block.json" <<'PY' || fail "the joined NetCDF file or metadata differ from the uninterrupted run's"
import json, sys
import netCDF4
import numpy as np
full, joined = netCDF4.Dataset(sys.argv[1]), netCDF4.Dataset(sys.argv[2])
assert list(full.variables) == list(joined.variables)
for name, a in full.variables.items():
    b = joined.variables[name]
    assert {k: a.getncattr(k) for k in a.ncattrs()} == {k: b.getncattr(k) for k in b.ncattrs()}, name
    x, y = np.asarray(a[:]), np.asarray(b[:])
    assert x.shape == y.shape and np.array_equal(x.view(f"u{x.dtype.itemsize}"), y.view(f"u{y.dtype.itemsize}")), name
mine = {k: full.getncattr(k) for k in full.ncattrs()}
theirs = {k: joined.getncattr(k) for k in joined.ncattrs() if k != "history"}
assert mine == theirs, set(mine.items()) ^ set(theirs.items())
meta, want = json.load(open(sys.argv[3])), json.load(open(sys.argv[4]))
assert meta["output_times"] == want["output_times"] and meta["status"] == "completed"
assert meta["namelist"] == want["namelist"] and len(meta["joined_from"]) == 3
PY

# Refusals: status 1, a reason, and no file of OUT written.
refused() {
  local out=$scratch/refused/$1 reason=$2 status=0 err
  shift 2
  mkdir -p "$scratch/refused"
  err=$("$join" "$out" "$@" 2>&1 >/dev/null) || status=$?
  [ $status = 1 ] || fail "join $* ended with $status, not 1: $err"
  grep -qF -- "$reason" <<<"$err" || fail "join $* says '$err', not '$reason'"
  ! ls "$out".* >/dev/null 2>&1 || fail "join $* left $(ls "$out".*)"
}
refused order "its metadata says it was not continued" "$scratch"/{first,spinup}/cold_block.ctl
refused skip "it continued at 1200 s, which is no output time of" "$scratch"/{spinup,second}/cold_block.ctl
refused another "its metadata says it was not continued" "$scratch"/{spinup,full}/cold_block.ctl
# A continuation whose first output time is not the bits of the piece before.
mkdir "$scratch/forged" && cp "$scratch/first/cold_block".{ctl,json} "$scratch/forged/"
/usr/bin/python3 -c '
import sys
raw = bytearray(open(sys.argv[1], "rb").read()); raw[100] ^= 1; open(sys.argv[2], "wb").write(raw)' \
  "$scratch/first/cold_block.dat" "$scratch/forged/cold_block.dat"
refused forged "its fields at 600 s differ" "$scratch"/{spinup,forged}/cold_block.ctl
# Nothing of OUT is replaced.
echo mine > "$scratch/joined/again.nc"
status=0
"$join" "$scratch/joined/again" "$scratch"/{spinup,first}/cold_block.ctl > /dev/null 2>&1 || status=$?
[ $status = 1 ] && [ "$(cat "$scratch/joined/again.nc")" = mine ] && [ ! -e "$scratch/joined/again.ctl" ] ||
  fail "join replaced or began an OUT that exists (status $status)"
echo "join: a run and two continuations make the uninterrupted run; broken chains are refused"
