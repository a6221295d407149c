# Sourced by the script tests: runs the default case (cases/default.nml) with
# the real binary in a fresh scratch directory, $run, which is removed when the
# test passes and kept (and named) when it fails.
: "${KOSA_BINARY:?KOSA_BINARY must name the built kosa}"
: "${KOSA_SOURCE_DIR:?KOSA_SOURCE_DIR must name the source tree}"

fail() { echo "FAIL: $*" >&2; exit 1; }

run=$(mktemp -d "${TMPDIR:-/tmp}/kosa-scripts.XXXXXX")
trap 'status=$?; if [ $status -eq 0 ]; then rm -rf "$run"; else echo "scratch directory kept: $run" >&2; fi' EXIT

status=0
(cd "$run" && "$KOSA_BINARY" < "$KOSA_SOURCE_DIR/cases/default.nml" > console.txt 2> stderr.txt) || status=$?
[ $status -eq 0 ] || { cat "$run/stderr.txt" >&2; fail "kosa ended with status $status on cases/default.nml"; }
[ -s "$run/testcase.ctl" ] && [ -s "$run/testcase.dat" ] || fail "the default run left no testcase.ctl/testcase.dat"
