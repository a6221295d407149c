#!/usr/bin/env bash
# scripts/to-netcdf with the run's metadata, read back with ncdump: a
# 15-minute cold bubble written every 30 s has the times 0, 30, ... 900 in
# seconds (the control file can only say every minute), every namelist
# variable as a global attribute of its type (group_variable, no dots), and
# the program version; a metadata file one output time behind the pair still
# converts, with every time of the pair.  The same run without its metadata
# converts by CDO as before, in minutes, also from a path with a blank.  A
# run that wrote no output time is refused with a message, before converting.
set -euo pipefail
source "$(dirname "$0")/default-run.bash"
source "$(dirname "$0")/metadata-runs.bash"
for tool in cdo ncwa ncrename ncatted ncdump; do
  command -v $tool >/dev/null || fail "$tool is missing: scripts/ensure-packages netcdf"
done
convert=$KOSA_SOURCE_DIR/scripts/to-netcdf

cold_bubble bubble
nc=$("$convert" "$run/bubble/bubble.ctl") || fail "scripts/to-netcdf failed on the cold bubble"
head=$(ncdump -h "$nc")
values() { ncdump -v "$1" "$nc" | sed -n "/^ $1 = /,/;/p" | tr -d ' ;\n' | sed "s/^$1=//"; }
want=$(seq -s, 0 30 900)
[ "$(values time)" = "$want" ] || fail "time is not $want: $(values time)"
for line in 'time = UNLIMITED ; // (31 currently)' 'time:units = "seconds since 2000-01-01 00:00:00" ;' \
            ':source = "kosa 1.1.0" ;' ':kosa_version = "1.1.0" ;' ':status = "completed" ;' \
            ':experiment_casename = "bubble" ;' ':grid_run_nx = 41 ;' ':grid_run_dt = 1.f ;' \
            ':grid_run_plot = 30.f ;' ':grid_run_timend = 900.f ;' ':thermal_delt = -3.f ;' ':thermal_ithermal = 1 ;' \
            ':rotunno_seabreeze_iseabreeze = 0 ;' ':environ_psurf = 965.f ;' ':rotunno_seabreeze_sb_ampl = 0.000175f ;' \
            ':cooling_zone_cz_coolrate = 600.f ;' 'thp:units = "K" ;' 'u:units = "m s-1" ;' 'x:units = "m" ;'; do
  grep -qF "$line" <<<"$head" || fail "no '$line' in the header"
done
# Every variable of every group, as kosa --parameters lists them.
count=0 total=0
while read -r name; do
  total=$((total + 1))
  ! grep -qE "^		:${name} = " <<<"$head" || count=$((count + 1))
done < <("$KOSA_BINARY" --parameters |
         /usr/bin/python3 -c 'import json, sys; print("\n".join(r["group"] + "_" + r["name"] for r in json.load(sys.stdin)))')
[ "$total" -gt 0 ] && [ "$count" = "$total" ] || fail "$count of the $total namelist variables are global attributes"

! grep -q '^		:[a-z_]*\.' <<<"$head" || fail "a global attribute name holds a dot"

# The metadata a time behind the pair (a kill between their commits).
mkdir "$run/behind" && cp "$run/bubble/bubble.ctl" "$run/bubble/bubble.dat" "$run/behind/"
/usr/bin/python3 - "$run/bubble/bubble.json" "$run/behind/bubble.json" <<'PY'
import json, sys
meta = json.load(open(sys.argv[1]))
meta["output_times"] = meta["output_times"][:-1]
json.dump(meta, open(sys.argv[2], "w"))
PY
nc=$("$convert" "$run/behind/bubble.ctl" "$run/behind/out.nc") || fail "to-netcdf failed on metadata a time behind"
[ "$(values time)" = "$want" ] || fail "time with the metadata a time behind is not $want: $(values time)"

# Without the metadata: as before, the control file's minutes, from a path
# with a blank (CDO itself cannot take one).
mkdir "$run/old run" && cp "$run/bubble/bubble.ctl" "$run/bubble/bubble.dat" "$run/old run/"
nc=$("$convert" "$run/old run/bubble.ctl") || fail "scripts/to-netcdf failed without metadata"
[ "$nc" = "$run/old run/bubble.nc" ] || fail "to-netcdf without metadata wrote $nc"
[[ $(values time) == 0,1,2,*,29,30 ]] || fail "time without metadata is not 0 ... 30 minutes: $(values time)"
! ncdump -h "$nc" | grep -q ':kosa_version' || fail "attributes without metadata"

# A control file that is empty, declares no output time, or a short data file.
refused() {
  local status=0 err
  err=$("$convert" "$1" 2>&1 >/dev/null) || status=$?
  [ $status = 1 ] || fail "to-netcdf on $2 ended with status $status, not 1: $err"
  grep -qF "$3" <<<"$err" || fail "to-netcdf on $2 says '$err', not '$3'"
  ! grep -qi 'segmentation\|cdo' <<<"$err" || fail "CDO ran on $2: $err"
}
mkdir "$run/empty" && : > "$run/empty/testcase.ctl" && : > "$run/empty/testcase.dat"
refused "$run/empty/testcase.ctl" "an empty control file" "testcase.ctl is empty: the run wrote no complete output time"
mkdir "$run/none" && sed 's/^TDEF *[0-9]*/TDEF     0/' "$run/testcase.ctl" > "$run/none/testcase.ctl"
cp "$run/testcase.dat" "$run/none/"
refused "$run/none/testcase.ctl" "a control file of no time" "declares no output time"
mkdir "$run/short" && cp "$run/testcase.ctl" "$run/short/" && head -c 1000 "$run/testcase.dat" > "$run/short/testcase.dat"
refused "$run/short/testcase.ctl" "a short data file" "holds 1000 bytes, fewer than"
# A file it did not make is never replaced, with or without the metadata.
mkdir "$run/kept" && cp "$run/bubble/bubble.ctl" "$run/bubble/bubble.dat" "$run/kept/" && echo mine > "$run/kept/bubble.nc"
refused "$run/kept/bubble.ctl" "a pair beside a file of another's" "bubble.nc exists and is not a conversion"
[ "$(cat "$run/kept/bubble.nc")" = mine ] || fail "to-netcdf replaced a file it did not make"
cp "$run/bubble/bubble.json" "$run/kept/"
refused "$run/kept/bubble.ctl" "a run beside a file of another's" "bubble.nc exists and is not a conversion"
[ "$(cat "$run/kept/bubble.nc")" = mine ] || fail "kosa --convert replaced a file it did not make"
echo "to-netcdf: exact times in seconds, the namelist as attributes, refusals before CDO"
