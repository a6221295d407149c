#!/usr/bin/env bash
# The pictures' times and marks from the run's metadata, as kosa.gs says them
# on its log while GrADS draws: a 15-minute cold bubble written every 30 s is
# titled in seconds (not "t = 30 min"), its panels evenly spaced also when
# the output times do not divide by six, the default sea breeze in minutes
# with its coast at 49.5 km, a day-long sea breeze in hours with round ticks.
# Without the metadata the control file's minutes are used, as before.
# scripts/plot refuses a run that wrote no output time, before GrADS.
set -euo pipefail
source "$(dirname "$0")/default-run.bash"
source "$(dirname "$0")/metadata-runs.bash"
command -v grads >/dev/null || fail "grads is missing: scripts/ensure-packages plot"
scripts=$KOSA_SOURCE_DIR/scripts

# What kosa.gs says while it draws MODE of the run CTL, with or without the metadata.
said() {
  local mode=$1 ctl=$2 info=-
  if [ "${3:-}" != bare ]; then
    info=$run/info.txt
    /usr/bin/python3 "$scripts/kosa-run" plot-info "$ctl" > "$info"
  fi
  (cd "$scripts" && grads -blc "run kosa.gs $mode $ctl $run/picture.png auto $info") | grep '^kosa.gs: '
}
expect() { grep -qxF "kosa.gs: $2" <<<"$1" || fail "kosa.gs did not say '$2' ($3):"$'\n'"$1"; }
refute() { ! grep -qF "kosa.gs: $2" <<<"$1" || fail "kosa.gs said '$2' ($3):"$'\n'"$1"; }

cold_bubble bubble
log=$(said panel "$run/bubble/bubble.ctl")
for t in 150 300 450 600 750 900; do expect "$log" "frame t = $t s" "the cold bubble's panels"; done
refute "$log" "coast" "the cold bubble has no coast"
log=$(said last "$run/bubble/bubble.ctl")
expect "$log" "frame t = 900 s" "the cold bubble's last time"
# The 3 K bubble starts with its top at 4 km in a 6.4 km column: the pictures
# reach a quarter above it, and the levels go past 3 K.
expect "$log" "up to 5 km" "the cold bubble's height range"
expect "$log" "shading levels 0.05 0.1 0.2 0.3 0.5 1 2 3" "the cold bubble's shading levels"
log=$(said series "$run/bubble/bubble.ctl")
expect "$log" "time axis 0 to 900 every 150 s" "the cold bubble's time axis"
# 21 output times: the panels are three output times apart, evenly spaced.
run_case bubble21 "experiment: casename = 'bubble21'" "grid_run: nx=41, nz=32, dx=200., dz=200., timend=600., plot=30." \
  "environ: bvpbl = 0., bvtropo = 0." "thermal: ithermal = 1, delt = -3., radx = 2000., radz = 2000., zcnt = 2000." \
  "rotunno_seabreeze: iseabreeze = 0"
log=$(said panel "$run/bubble21/bubble21.ctl")
for t in 150 240 330 420 510 600; do expect "$log" "frame t = $t s" "the panels of 21 output times"; done
log=$(said panel "$run/bubble/bubble.ctl" bare)
expect "$log" "frame t = 30 min" "without metadata, the control file's whole minutes"

log=$(said panel "$run/testcase.ctl")
for t in 20 40 60 80 100 120; do expect "$log" "frame t = $t min" "the default run's panels"; done
expect "$log" "coast at 49.5 km" "the default run's coast"
# The shading reaches down to the weak early signal (about 0.03 K after 20 min)
# and up to the largest theta' of the run; the sea breeze stays in the lowest km.
expect "$log" "shading levels 0.02 0.03 0.05 0.1 0.2 0.3 0.5 1" "the default run's shading levels"
expect "$log" "up to 3 km" "the default run's height range"
refute "$log" "caption narrowed" "the default run's panel title fits the page"
log=$(said last "$run/testcase.ctl")
# Only every other line carries a label (u' every 0.2 m/s, w every 0.005 m/s),
# so that the labels of neighbouring lines do not run into each other.
expect "$log" "contour labels at -1 -0.6 -0.2 0.2 0.6 1" "the labels of the default run's u' lines"
expect "$log" "contour labels at -0.025 -0.015 -0.005 0.005 0.015 0.025" "the labels of the default run's w lines"
# The contour intervals are the ones INFO gives (scripts/kosa_output chooses them).
sed 's/^contours last .*/contours last 0.3 0.007/' "$run/info.txt" > "$run/chosen.txt"
log=$(cd "$scripts" && grads -blc "run kosa.gs last $run/testcase.ctl $run/picture.png auto $run/chosen.txt" | grep '^kosa.gs: ')
expect "$log" "contour labels at -1.5 -0.9 -0.3 0.3 0.9 1.5" "u' on the interval INFO gives"
expect "$log" "contour labels at -0.035 -0.021 -0.007 0.007 0.021 0.035" "w on the interval INFO gives"
log=$(said series "$run/testcase.ctl")
expect "$log" "time axis 0 to 120 every 15 min" "the default run's time axis"
# The series reach the largest values over the run of the reader's own (GrADS
# says six digits).
for field in thp up w; do
  big=$(cd "$scripts" && /usr/bin/python3 -c "import sys, kosa_output
print(f'{max(kosa_output.Run(sys.argv[1]).series(sys.argv[2])):g}')" "$run/testcase.ctl" $field)
  expect "$log" "largest |$field| over the run $big" "the series of $field"
done

# A sweep member's long case name: its panels' title is drawn smaller, to fit.
run_case long "experiment: casename = 'testcase_sb_latitude30_sb_ampl0.0002'" "grid_run: nx=21, nz=12, dx=5000., timend=600., plot=300."
log=$(said panel "$run/long/testcase_sb_latitude30_sb_ampl0.0002.ctl")
grep -qF "kosa.gs: caption narrowed to fit the page: testcase_sb_latitude30_sb_ampl0.0002: " <<<"$log" ||
  fail "the long case name's title runs off the page:"$'\n'"$log"
run_case day "grid_run: nx=21, nz=12, dx=5000., timend=86400., plot=3600."
log=$(said series "$run/day/testcase.ctl")
expect "$log" "time axis 0 to 24 every 3 h" "a day-long run's time axis"
log=$(said last "$run/day/testcase.ctl")
expect "$log" "frame t = 24 h" "a day-long run's last time"
expect "$log" "coast at 47.5 km" "the coast of a coarser sea breeze: the middle column, 11, at (11 - 1.5) dx"

# Refused before GrADS: an empty control file (a run stopped before its first
# output), named in the message with what the metadata says.
mkdir "$run/empty" && : > "$run/empty/testcase.ctl"
status=0
err=$("$scripts/plot" "$run/empty/testcase.ctl" 2>&1 >/dev/null) || status=$?
[ $status = 1 ] || fail "scripts/plot on an empty control file ended with status $status"
grep -qF "testcase.ctl is empty: the run wrote no complete output time" <<<"$err" || fail "the refusal says: $err"
ls "$run/empty"/*.png >/dev/null 2>&1 && fail "pictures of an empty run"
echo "plot: times in s, min and h from the metadata, the coast, refusal of an empty run"
