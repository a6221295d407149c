#!/usr/bin/env bash
# scripts/to-netcdf on a real default run: the NetCDF file has x and z in km
# (no longitude, no pressure-like level, no dummy y), long names without
# carriage returns, the run's 25 times in seconds from its metadata, and fields that hold,
# bit for bit, the values the model wrote into the data file.
set -euo pipefail
source "$(dirname "$0")/default-run.bash"
for tool in cdo ncwa ncrename ncatted ncks ncdump; do
  command -v $tool >/dev/null || fail "$tool is missing: scripts/ensure-packages netcdf"
done

nc=$("$KOSA_SOURCE_DIR/scripts/to-netcdf" "$run/testcase.ctl") || fail "scripts/to-netcdf failed"
[ "$nc" = "$run/testcase.nc" ] || fail "scripts/to-netcdf printed '$nc', not $run/testcase.nc"
head=$(ncdump -h "$nc")

# ncdump shows a carriage return in a text as the two characters \r.
! grep -qF -e '\r' -e $'\r' <<<"$head" || fail "a carriage return is left in the header"
! sed '/global attributes/q' <<<"$head" | grep -Ewq 'lon|lat|lev|degrees_[a-z]+' ||
  fail "longitude, latitude or level names are left: $head"
for line in 'time = UNLIMITED ; // (25 currently)' 'x = 99 ;' 'z = 82 ;' \
            'x:units = "km" ;' 'z:units = "km" ;' 'z:positive = "up" ;' \
            'float thp(time, z, x) ;' 'thp:long_name = "pert potential temperature" ;' 'thp:units = "K" ;' \
            'u:long_name = "horizontal velocity" ;' 'ppmb:long_name = "pert pressure in millibars" ;'; do
  grep -qF "$line" <<<"$head" || fail "no '$line' in the header"
done
values() { ncdump -v "$1" "$nc" | sed -n "/^ $1 = /,/;/p" | tr -d ' ;\n' | sed "s/^$1=//"; }
[[ $(values x) == 0.5,1.5,2.5,*,97.5,98.5 ]] || fail "x is not 0.5 ... 98.5 km: $(values x)"
[[ $(values z) == 0.125,0.375,*,20.125,20.375 ]] || fail "z is not 0.125 ... 20.375 km: $(values z)"
[[ $(values time) == 0,300,600,*,6900,7200 ]] || fail "time is not 0 ... 7200 seconds: $(values time)"

# The data file: per output time the fields in the order of the control file,
# per field one record per level, each record a 4-byte length, the row of
# values of that level and the length again.
ctl=$(tr -d '\r' < "$run/testcase.ctl")
ni=$(awk '$1 == "XDEF" { print $2 }' <<<"$ctl")
nk=$(awk '$1 == "ZDEF" { print $2 }' <<<"$ctl")
names=($(awk '$1 == "ENDVARS" { on = 0 } on { print $1 } $1 == "VARS" { on = 1 }' <<<"$ctl"))
[ "$ni" = 99 ] && [ "$nk" = 82 ] && [ ${#names[@]} = 10 ] || fail "unexpected grid $ni x $nk with ${#names[@]} fields"
field() { local i; for i in "${!names[@]}"; do [ "${names[$i]}" = "$1" ] && echo "$i" && return; done; fail "no field $1"; }

# One row (field, output time from 0, level from 0) from both files.
compare_row() {
  local var=$1 t=$2 k=$3 record offset
  record=$(( (t * ${#names[@]} + $(field "$var")) * nk + k ))
  offset=$(( record * (4 * ni + 8) ))
  [ "$(od -An -t u4 -j $offset -N 4 "$run/testcase.dat" | tr -d ' ')" = $((4 * ni)) ] ||
    fail "no record of $((4 * ni)) bytes at byte $offset of testcase.dat"
  dd if="$run/testcase.dat" of="$run/row.dat" bs=1 skip=$((offset + 4)) count=$((4 * ni)) status=none
  ncks -O -C -v "$var" -d time,$t -d z,$k -b "$run/row.nc.bin" "$nc" "$run/row.nc" >/dev/null
  cmp -s "$run/row.dat" "$run/row.nc.bin" || fail "$var at time $t, level $k differs from the data file"
  ! cmp -s -n $((4 * ni)) "$run/row.dat" /dev/zero || fail "$var at time $t, level $k is all zero: nothing compared"
}
compare_row thp 24 0      # the warm land at the ground at the end
compare_row w 24 4
compare_row up 12 2
compare_row th 0 81       # the base state at the top at the start
echo "to-netcdf: header mended, values equal the data file"
