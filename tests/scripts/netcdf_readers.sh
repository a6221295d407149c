#!/usr/bin/env bash
# kosa --netcdf read by the usual tools: ncdump shows the CF header, Python's
# netCDF4 and xarray (Debian's python3) read every value equal to its record
# in the data file, and CDO reads the file and writes the same values back.
# For the default run and for a 15-minute cold bubble written every 30 s.
set -euo pipefail
: "${KOSA_BINARY:?KOSA_BINARY must name the built kosa}"
: "${KOSA_SOURCE_DIR:?KOSA_SOURCE_DIR must name the source tree}"
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in ncdump cdo /usr/bin/python3; do
  command -v $tool >/dev/null || fail "$tool is missing: scripts/ensure-packages netcdf"
done
run=$(mktemp -d "${TMPDIR:-/tmp}/kosa-netcdf.XXXXXX")
trap 'status=$?; if [ $status -eq 0 ]; then rm -rf "$run"; else echo "scratch directory kept: $run" >&2; fi' EXIT
checker=$KOSA_SOURCE_DIR/tests/scripts/netcdf_readers.py

# name namelist plot times: run, then read back with every tool.
check() {
  local name=$1 namelist=$2 plot=$3 times=$4 dir=$run/$1
  mkdir -p "$dir"
  (cd "$dir" && "$KOSA_BINARY" --netcdf "$namelist" > console.txt 2> stderr.txt) ||
    { cat "$dir/stderr.txt" >&2; fail "kosa --netcdf $namelist failed"; }
  local nc=$dir/$name.nc head
  head=$(ncdump -h "$nc")
  for line in "time = UNLIMITED ; // ($times currently)" 'double time(time) ;' 'double z(z) ;' 'double x(x) ;' \
              'time:units = "seconds since 2000-01-01 00:00:00" ;' 'time:calendar = "standard" ;' \
              'z:positive = "up" ;' 'z:units = "m" ;' 'x:units = "m" ;' 'float thp(time, z, x) ;' \
              'thp:units = "K" ;' 'u:standard_name = "eastward_wind" ;' ':Conventions = "CF-1.8" ;' \
              ':status = "completed" ;' "grid_run_plot = $plot.f ;"; do
    grep -qF -- "$line" <<<"$head" || fail "$name: no '$line' in ncdump -h"
  done
  [[ $(ncdump -v time "$nc" | sed -n '/^ time = /,/;/p' | tr -d ' ;\n') == time=0,$plot,* ]] ||
    fail "$name: ncdump shows the times $(ncdump -v time "$nc" | tail -3)"
  /usr/bin/python3 "$checker" "$nc" "$dir/$name.ctl" "$dir/$name.dat" "$plot" "$times"
  # CDO: its own reading of the header, and every value through a copy.
  [ "$(cdo -s ntime "$nc")" = "$times" ] || fail "$name: cdo ntime is $(cdo -s ntime "$nc")"
  cdo -s -f nc4 copy "$nc" "$dir/cdo.nc"
  [ "$(cdo -s showname "$nc" | xargs)" = "$(/usr/bin/python3 -c "
import netCDF4,sys; d=netCDF4.Dataset(sys.argv[1]); print(' '.join(v for v in d.variables if d[v].ndim==3))" "$nc")" ] ||
    fail "$name: cdo showname"
  /usr/bin/python3 - "$nc" "$dir/cdo.nc" <<'PY' || fail "$name: the values CDO wrote differ"
import sys, netCDF4, numpy as np
a, b = netCDF4.Dataset(sys.argv[1]), netCDF4.Dataset(sys.argv[2])
for v in a.variables:
    if a[v].ndim == 3 and not np.array_equal(np.asarray(a[v][:]).view("u4"), np.asarray(b[v][:]).squeeze().reshape(a[v].shape).view("u4")):
        sys.exit("cdo changed " + v)
PY
}

check testcase "$KOSA_SOURCE_DIR/cases/default.nml" 300 25
sed -e 's/timend = 1200\., plot = 60\./timend = 900., plot = 30./' "$KOSA_SOURCE_DIR/cases/cold_thermal.nml" > "$run/cold15.nml"
grep -q 'timend = 900., plot = 30.' "$run/cold15.nml" || fail "cases/cold_thermal.nml has no 'timend = 1200., plot = 60.' to change"
check cold_thermal "$run/cold15.nml" 30 31
echo "netcdf readers: ncdump, netCDF4, xarray and CDO read kosa's NetCDF; every value equals the data file"
