#!/usr/bin/env bash
# The run metadata (CASE.json) of real runs against its schema and the run's
# other files: the default run, a run with every output field, an error stop
# after the first output time and a blow-up; no metadata from a run that stops
# before its first output time.
set -euo pipefail
source "$(dirname "$0")/default-run.bash"
source "$(dirname "$0")/metadata-runs.bash"
python=/usr/bin/python3
check="$python $(dirname "$0")/check_run_metadata.py"

$check "$run/testcase.json" completed || fail "the default run's metadata"

run_case all "grid_run: nx=41, nz=24, timend=60., plot=30." "framework: ipressure = 1" \
  "thermal: ithermal = 1" "surface_flux: ishflux = 1, irand = 1" "streamfunction: istrfcn = 1" \
  "atmos_heat_source: ihsrc = 1" "rotunno_seabreeze: sb_linear = 0." "cooling_zone: icoolzone = 1"
[ "$(cat "$run/all/status")" = 0 ] || fail "the run with every field ended with status $(cat "$run/all/status")"
$check "$run/all/testcase.json" completed || fail "the metadata of the run with every field"
grep -q '"cases": \["thermal", "surface_flux", "streamfunction", "atmos_heat_source", "rotunno_seabreeze", "cooling_zone"\]' \
  "$run/all/testcase.json" || fail "the active cases are not listed"

run_case stopped "grid_run: nx=21, nz=12, timend=20., plot=10." "framework: ianelastic = 1" \
  "rotunno_seabreeze: sb_linear = 0."
$check "$run/stopped/testcase.json" stopped || fail "the metadata of an error stop"

run_case blown "grid_run: nx=41, nz=30, dz=100., timend=1800., plot=60."
$check "$run/blown/testcase.json" blown_up || fail "the metadata of a blow-up"

run_case early "grid_run: nx=21, nz=12" "rotunno_seabreeze: sb_period = 0."
[ ! -e "$run/early/testcase.json" ] || fail "a run stopped before its first output time wrote metadata"
echo "run metadata: schema and status of four runs"
