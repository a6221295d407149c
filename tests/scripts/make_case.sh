#!/usr/bin/env bash
# make run and make plot take one CASE: the default runs cases/default.nml in
# run/ as it always did, any other cases/NAME.nml runs in run/NAME/, and make
# plot draws the run of the same CASE (or the control file CASE names).
# Checked on what make would do (make -n), so nothing is built or run.
set -euo pipefail
: "${KOSA_SOURCE_DIR:?KOSA_SOURCE_DIR must name the source tree}"
fail() { echo "FAIL: $*" >&2; exit 1; }
src=$KOSA_SOURCE_DIR
build=$(mktemp -d "${TMPDIR:-/tmp}/kosa-make.XXXXXX")
trap 'rm -rf "$build"' EXIT
plan() { make -s -n -C "$src" BUILD="$build" "$@" 2>&1; }
has() { grep -qF -- "$2" <<<"$1" || fail "make $3 would not run '$2':"$'\n'"$1"; }

out=$(plan run)
has "$out" "mkdir -p run" "run"
has "$out" "cd run && $build/kosa $src/cases/default.nml" "run"
out=$(plan run CASE=cases/warm_thermal.nml)
has "$out" "mkdir -p run/warm_thermal" "run CASE=cases/warm_thermal.nml"
has "$out" "cd run/warm_thermal && $build/kosa $src/cases/warm_thermal.nml" "run CASE=cases/warm_thermal.nml"
out=$(plan plot)
has "$out" "scripts/plot  run/testcase.ctl" "plot"
out=$(plan plot CASE=elsewhere/x.ctl PLOTDIR=pics)
has "$out" "scripts/plot -o pics elsewhere/x.ctl" "plot CASE=elsewhere/x.ctl"
# The run a namelist names (its casename), not the first control file of the directory.
printf '&experiment\n casename = %s\n/\n' "'zeta'" > "$build/mine.nml"
out=$(plan plot CASE="$build/mine.nml")
has "$out" "scripts/plot  run/mine/zeta.ctl" "plot CASE=mine.nml (casename zeta)"
status=0
out=$(make -s -C "$src" BUILD="$build" plot CASE=cases/no_such_case.nml 2>&1) || status=$?
[ $status != 0 ] || fail "make plot of a case never run succeeded"
has "$out" "no run of cases/no_such_case.nml in run/no_such_case/" "plot CASE=cases/no_such_case.nml"
echo "make: run and plot take the same CASE"
