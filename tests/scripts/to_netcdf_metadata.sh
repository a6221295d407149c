#!/usr/bin/env bash
# scripts/to-netcdf with the run's metadata, read back with ncdump: a
# 15-minute cold bubble written every 30 s has the times 0, 30, ... 900 in
# seconds (the control file can only say every minute), every namelist
# variable as a global attribute of its type, and the program version.  The
# same run without its metadata converts as before, in minutes.  A run that
# wrote no output time is refused with a message, before CDO.
set -euo pipefail
source "$(dirname "$0")/default-run.bash"
source "$(dirname "$0")/metadata-runs.bash"
for tool in cdo ncwa ncrename ncatted ncap2 ncdump; do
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
            ':experiment.casename = "bubble" ;' ':grid_run.nx = 41 ;' ':grid_run.dt = 1.f ;' \
            ':grid_run.plot = 30.f ;' ':grid_run.timend = 900.f ;' ':thermal.delt = -3.f ;' ':thermal.ithermal = 1 ;' \
            ':rotunno_seabreeze.iseabreeze = 0 ;' ':environ.psurf = 965.f ;' ':rotunno_seabreeze.sb_ampl = 0.000175f ;' \
            ':cooling_zone.cz_coolrate = 600.f ;' 'thp:units = "K" ;' 'u:units = "m s-1" ;'; do
  grep -qF "$line" <<<"$head" || fail "no '$line' in the header"
done
# Every variable of every group.
count=$(grep -cE '^		:[a-z_]+\.(casename|nx|nz|dx|dz|dt|timend|plot|ipressure|ianelastic|csnd|byteswap|cstar|dkx|dkz|eps|bvpbl|pbld|bvtropo|tropo|bvstrat|psurf|usurf|shear1|sdepth1|shear2|sdepth2|shear3|ithermal|delt|radx|radz|zcnt|ishflux|tdelt|icoast|cdh|irand|istrfcn|s_repeat|s_ampl|s_znaught|s_hwavel|s_vwavel|s_period|ihsrc|h_ampl|h_radius_x|h_radius_z|h_center_z|h_freq|h_modes|iseabreeze|sb_ampl|sb_x0|sb_z0|sb_period|sb_latitude|sb_linear|icoolzone|cz_ampl|cz_rightedge|cz_depth|cz_width|cz_coolrate) = ' <<<"$head")
[ "$count" = 65 ] || fail "$count of the 65 namelist variables are global attributes"

# Without the metadata: as before, the control file's minutes.
mkdir "$run/old" && cp "$run/bubble/bubble.ctl" "$run/bubble/bubble.dat" "$run/old/"
nc=$("$convert" "$run/old/bubble.ctl") || fail "scripts/to-netcdf failed without metadata"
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
echo "to-netcdf: exact times in seconds, the namelist as attributes, refusals before CDO"
