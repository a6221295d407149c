# The validation page that scripts/validate writes, opened in a real headless
# Chromium (tests/scripts/browser.py): every picture loaded from inside the
# file, nothing referenced outside it, one table row per check of
# results.json with its verdict, every agreement row with its source or the
# reason it is not expected to agree, the summary line the script printed
# last, and the pictures laid out at their width.
set -euo pipefail
: "${KOSA_BINARY:?KOSA_BINARY must name the built kosa}"
: "${KOSA_SOURCE_DIR:?KOSA_SOURCE_DIR must name the source tree}"
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in chromium; do
  command -v $tool >/dev/null || fail "$tool is missing: scripts/ensure-packages report"
done
work=$(mktemp -d "${TMPDIR:-/tmp}/kosa-validation-page.XXXXXX")
trap 'status=$?; if [ $status -eq 0 ]; then rm -rf "$work"; else echo "scratch directory kept: $work" >&2; fi' EXIT
/usr/bin/python3 "$KOSA_SOURCE_DIR/scripts/validate" --kosa "$KOSA_BINARY" --out "$work/out" --jobs 2 \
  --only straka_200m_csnd340 acoustic_pulse_100m heat_source_modes > "$work/log" 2>&1 \
  || { cat "$work/log" >&2; fail "scripts/validate failed on three cases that pass"; }
[ -s "$work/out/validation.html" ] || fail "no validation.html"
timeout 120 /usr/bin/python3 "$(dirname "$0")/validation_page_check.py" "$work/out" "$(tail -1 "$work/log")" \
  || fail "the page failed in Chromium"
echo "validation page: tables, sources, pictures and summary checked in headless Chromium"
