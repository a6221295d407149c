# scripts/validate as CI uses it: a run whose values stay in their bands
# passes, the same run with one wrong namelist value fails with status 1 and
# names the values that changed, a wrong set-up fails its agreement check,
# and a run that stops fails too.
set -euo pipefail
: "${KOSA_BINARY:?KOSA_BINARY must name the built kosa}"
: "${KOSA_SOURCE_DIR:?KOSA_SOURCE_DIR must name the source tree}"
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/kosa-validate.XXXXXX")
trap 'status=$?; if [ $status -eq 0 ]; then rm -rf "$work"; else echo "scratch directory kept: $work" >&2; fi' EXIT
case=straka_200m_csnd340
validate() {
  local status=0
  /usr/bin/python3 "$KOSA_SOURCE_DIR/scripts/validate" --kosa "$KOSA_BINARY" --namelists "$work/nml" \
    --out "$work/out" --only "$case" --no-pictures > "$work/log" 2>&1 || status=$?
  echo $status
}
mkdir -p "$work/nml/straka"
cp "$KOSA_SOURCE_DIR/validation/straka/$case.nml" "$work/nml/straka/"
[ "$(validate)" = 0 ] || { cat "$work/log" >&2; fail "the benchmark's own namelist does not pass"; }
tail -1 "$work/log" | grep -q "^validation passed: 8 of 14 agreement checks hold (6 not expected to agree), 6 of 6 regression checks unchanged$" \
  || { cat "$work/log" >&2; fail "the last line does not give both counts"; }
[ "$(grep -c 'unchanged since' "$work/log")" = 6 ] || { cat "$work/log" >&2; fail "not six values in band"; }
[ "$(grep -c 'not expected to agree$' "$work/log")" = 6 ] || { cat "$work/log" >&2; fail "the 200 m grid is not said to be unconverged"; }

# One wrong value: a tenth of the diffusion.
sed -i 's/^ dkx = 75., dkz = 75./ dkx = 7.5, dkz = 7.5/' "$work/nml/straka/$case.nml"
grep -q "dkx = 7.5" "$work/nml/straka/$case.nml" || fail "the namelist was not changed"
[ "$(validate)" = 1 ] || { cat "$work/log" >&2; fail "a wrong diffusion passes"; }
grep -q 'front position .*CHANGED (band kept since' "$work/log" || { cat "$work/log" >&2; fail 'the front is not reported changed'; }
tail -1 "$work/log" | grep -q "^validation FAILED: 6 of 14 agreement checks hold" || fail "no failure verdict on the last line"

# A set-up unlike the published one fails an agreement check: the 100 m case
# with its cold bubble 200 m off centre in height.
case=straka_100m_csnd340
mkdir -p "$work/nml/straka" && rm -f "$work/nml/straka"/*.nml
sed 's/^ zcnt = 3000./ zcnt = 3200./' "$KOSA_SOURCE_DIR/validation/straka/$case.nml" > "$work/nml/straka/$case.nml"
[ "$(validate)" = 1 ] || { cat "$work/log" >&2; fail "a changed set-up passes"; }
grep -q 'set-up: bubble centre height .* FAILS$' "$work/log" || { cat "$work/log" >&2; fail 'the set-up is not named'; }
case=straka_200m_csnd340

# A run that stops (a time step of 0) is a failure, not a pass with no values.
cp "$KOSA_SOURCE_DIR/validation/straka/$case.nml" "$work/nml/straka/"
sed -i 's/^ dt = .*/ dt = 0./' "$work/nml/straka/$case.nml"
[ "$(validate)" = 1 ] || { cat "$work/log" >&2; fail "a stopped run passes"; }
grep -q "FAIL run failed" "$work/log" || { cat "$work/log" >&2; fail "the stopped run is not named"; }
echo "validate gate: pass, out of band and stopped run all judged right"
