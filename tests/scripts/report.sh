#!/usr/bin/env bash
# scripts/report on a real sweep of four tiny members (two of them stopped),
# its pages opened in a real headless Chromium (Debian's chromium, driven
# through the DevTools protocol by report_check.py): every picture loaded,
# the animation follows the slider and play/pause, the table sorts, nothing
# outside the file is referenced, the screenshots are not blank.  With
# KOSA_REPORT_SHOTS set, the screenshots are copied there to be looked at.
set -euo pipefail
source "$(dirname "$0")/sweep-common.bash"
for tool in parallel grads chromium pngtopnm pamscale pnmtopng; do
  command -v $tool >/dev/null || fail "$tool is missing: scripts/ensure-packages report"
done

dir=$scratch/sweep
"$sweep" -o "$dir" "$base" cz_ampl=3,6 nx=41,2000000000 >/dev/null 2>&1 || [ $? -eq 3 ] || fail "the sweep did not run"
out=$("$report" "$dir") || fail "scripts/report failed on the sweep: $out"
[ "$out" = "$dir/report.html" ] || fail "scripts/report printed '$out', not $dir/report.html"
for member in tiny_cz_ampl3_nx41 tiny_cz_ampl3_nx2000000000 tiny_cz_ampl6_nx41 tiny_cz_ampl6_nx2000000000; do
  [ -s "$dir/$member/report.html" ] || fail "no report of $member"
done
! ls "$dir"/*/.thumb.png 2>/dev/null || fail "thumbnails were left in the member directories"
# A second report keeps the members' pages that are newer than their runs and
# draws again the page of a member whose run changed.
touch "$scratch/drawn"
touch "$dir/tiny_cz_ampl6_nx41/tiny_cz_ampl6_nx41.dat"
"$report" "$dir" >/dev/null || fail "scripts/report failed on the sweep the second time"
[ "$dir/tiny_cz_ampl6_nx41/report.html" -nt "$scratch/drawn" ] || fail "the page of a member whose run changed was kept"
for member in tiny_cz_ampl3_nx41 tiny_cz_ampl3_nx2000000000 tiny_cz_ampl6_nx2000000000; do
  if [ "$dir/$member/report.html" -nt "$scratch/drawn" ]; then fail "the current page of $member was drawn again"; fi
done
[ "$dir/report.html" -nt "$scratch/drawn" ] || fail "the sweep's page was not written again"

# A run made by hand, reported from its control file.
mkdir "$scratch/one"
(cd "$scratch/one" && "$KOSA_BINARY" < "$base" > console.txt) || fail "kosa failed on the base case"
out=$("$report" "$scratch/one/tiny.ctl") || fail "scripts/report failed on a control file"
[ "$out" = "$scratch/one/tiny.html" ] || fail "scripts/report printed '$out', not tiny.html beside the .ctl"
grep -q 'id="frames"' "$scratch/one/tiny.html" || fail "the report of a control file has no animation"
# The animation's shading levels are the ones scripts/plot gives its pictures.
levels=$(/usr/bin/python3 "$KOSA_SOURCE_DIR/scripts/kosa-run" plot-info "$scratch/one/tiny.ctl" | sed -n 's/^levels //p')
[ -n "$levels" ] || fail "kosa-run plot-info gave no shading levels for tiny.ctl"
shown=$(sed 's/ /, \&plusmn;/g' <<<"$levels")
grep -qF "shaded on the levels &plusmn;$shown K" "$scratch/one/tiny.html" ||
  fail "the animation is not shaded on the pictures' levels ($levels)"
# Its contour intervals are the ones scripts/kosa_output chooses for the
# frames' times (all five here) and height range.
intervals=$(cd "$KOSA_SOURCE_DIR/scripts" && $PY -c 'import sys, kosa_output
run = kosa_output.Run(sys.argv[1])
c = run.contour_intervals(range(run.nt), run.auto_top_km())
print("every %g m/s, w every %g m/s" % (c["up"], c["w"]))' "$scratch/one/tiny.ctl")
grep -qF "u&prime; $intervals," "$scratch/one/tiny.html" || fail "the animation is not contoured on the chosen intervals ($intervals)"
# Its frames label every other contour line, as the pictures do.
said=$(cd "$KOSA_SOURCE_DIR/scripts" && grads -blc "run frames.gs $scratch/one/tiny.ctl $scratch/one/frame all 1,2 1 0.5 1 t=0s")
grep -qxF "frames.gs: contour labels at -5 -3 -1 1 3 5" <<<"$said" || fail "the frames do not label every other line of u':"$'\n'"$said"
grep -qxF "frames.gs: contour labels at -2.5 -1.5 -0.5 0.5 1.5 2.5" <<<"$said" || fail "the frames do not label every other line of w"
# The page's pictures are those scripts/plot draws of the run, bit for bit,
# here of a column tall enough that they show its lowest km only.
sed 's/nz = 12,/nz = 40,/' "$base" > "$scratch/tall.nml"
mkdir "$scratch/tall"
(cd "$scratch/tall" && "$KOSA_BINARY" < "$scratch/tall.nml" > console.txt) || fail "kosa failed on the tall case"
"$report" "$scratch/tall/tiny.ctl" >/dev/null || fail "scripts/report failed on the tall case"
"$KOSA_SOURCE_DIR/scripts/plot" -o "$scratch/tall/plot" "$scratch/tall/tiny.ctl" >/dev/null || fail "scripts/plot failed"
$PY - "$scratch/tall" <<'EOF' || fail "the report's pictures are not scripts/plot's"
import base64, os, re, sys
where = sys.argv[1]
page = open(os.path.join(where, "tiny.html")).read()
for mode in ("last", "panel", "series"):
    drawn = re.search(r'src="data:image/png;base64,([^"]+)" alt="tiny: %s"' % mode, page)
    assert drawn, mode
    assert base64.b64decode(drawn.group(1)) == open(os.path.join(where, "plot", f"tiny-{mode}.png"), "rb").read(), mode
EOF
# The sweep's pictures are banded on the interval of the largest |theta'| they show.
$PY - "$dir" "$KOSA_SOURCE_DIR/scripts" <<'EOF' || fail "the sweep's colour bands are not the interval of its pictures"
import csv, os, re, sys
where, scripts = sys.argv[1:3]
sys.path.insert(0, scripts)
sys.path.insert(0, os.environ["KOSA_SOURCE_DIR"] + "/tests/scripts")
import kosa_output
from script_module import load_script
report = load_script(os.path.join(scripts, "report"), "report")
rows = list(csv.DictReader(open(os.path.join(where, "summary.csv"))))
fields, _ = report.last_fields(where, rows)
big = max(abs(v) for rows_ in fields.values() for row in rows_ for v in row)
said = re.search(r"bands of ([0-9.e+-]+) K", open(os.path.join(where, "report.html")).read()).group(1)
assert float(said) == kosa_output.interval(big) and big > 0, (said, big)
EOF
status=0; "$report" "$scratch/nothing" 2>/dev/null || status=$?
[ $status -eq 1 ] || fail "scripts/report of a missing directory ended with $status, not 1"

# A sweep whose members all complete: what they share is said once, above the table.
"$sweep" -o "$scratch/all" "$base" cz_ampl=3,6 >/dev/null 2>&1 || fail "the sweep of complete members did not run"
"$report" "$scratch/all" >/dev/null || fail "scripts/report failed on the sweep of complete members"

mkdir -p "$scratch/shots"
timeout 120 $PY "$(dirname "$0")/report_check.py" "$dir" "$scratch/shots" "$scratch/all" || fail "the pages failed in Chromium"
if [ -n "${KOSA_REPORT_SHOTS:-}" ]; then mkdir -p "$KOSA_REPORT_SHOTS" && cp "$scratch"/shots/*.png "$KOSA_REPORT_SHOTS"/; fi
echo "report: run and sweep pages checked in headless Chromium"
