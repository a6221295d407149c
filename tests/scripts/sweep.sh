#!/usr/bin/env bash
# scripts/sweep through the real GNU parallel on tiny members of a cold-block
# case: the product of two parameters makes four members, two of them on a
# grid too large for the memory of any machine (stopped with "grid 2000000000 x 12 needs ...").
# The table's rows are checked against the members' own output (read here
# with numpy, apart from the sweep's own reader), the stopped members are
# reported with their stop text while the others complete, and a rerun skips
# the complete members and runs the others again.
set -euo pipefail
source "$(dirname "$0")/sweep-common.bash"
command -v parallel >/dev/null || fail "GNU parallel is missing: scripts/ensure-packages sweep"
$PY -c 'import numpy' 2>/dev/null || fail "numpy is missing for $PY: scripts/ensure-packages sweep"

# The sweep's table of namelist variables is the one kosa reads: its groups,
# names and types in reading order, as kosa --parameters gives them.
"$KOSA_BINARY" --parameters >"$scratch/parameters.json"
$PY - "$KOSA_SOURCE_DIR" "$scratch/parameters.json" <<'EOF' || fail "the sweep's namelist table differs from the groups kosa reads"
import json, sys
sys.path.insert(0, sys.argv[1] + "/scripts")
import kosa_output
kinds = {"integer": "i", "real": "r", "character": "c", "choice": "c"}
found = {}
for row in json.load(open(sys.argv[2])):
    found.setdefault(row["group"], []).append((row["name"], kinds[row["type"]]))
want = {g: list(v.items()) for g, v in kosa_output.groups().items()}
if found != want or list(found) != list(want):
    print("kosa --parameters:", found, "\nsweep:", want, file=sys.stderr)
    sys.exit(1)
EOF

# Usage errors: exit status 2 and one line of reason.
expect_usage() {
  local out status=0
  out=$("$sweep" -o "$scratch/bad" "$@" 2>&1) || status=$?
  [ $status -eq 2 ] || fail "scripts/sweep $* ended with $status, not 2: $out"
  grep -q "$usage_reason" <<<"$out" || fail "scripts/sweep $*: no '$usage_reason' in: $out"
}
usage_reason="no namelist variable";      expect_usage "$base" dxx=1,2
usage_reason="integer variable";          expect_usage "$base" nx=41.5
usage_reason="never reaches its end";     expect_usage "$base" delt=-2:-10:2
usage_reason="of one length";             expect_usage --zip "$base" delt=1,2 radx=1,2,3
usage_reason="made from the values";      expect_usage "$base" casename=a,b
grep -q -- --sshloginfile <<<"$("$sweep" --help)" || fail "--help does not describe --sshloginfile"

# Ranges and zipped lists, written but not run.
"$sweep" --dry-run -o "$scratch/dry" "$base" delt=-2:-10:-2 >/dev/null 2>&1
[ "$(cat "$scratch/dry/members.txt")" = "$(printf 'tiny_delt-%s\n' 2 4 6 8 10)" ] ||
  fail "delt=-2:-10:-2 made the members $(cat "$scratch/dry/members.txt")"
grep -q "^ delt = -6 " "$scratch/dry/tiny_delt-6/namelist.nml" || fail "tiny_delt-6 does not set delt = -6"
"$sweep" --dry-run --zip -o "$scratch/zip" "$base" dx=500,1000.5,2000 thermal.radx=0.25:0.75:0.25 >/dev/null 2>&1
[ "$(cat "$scratch/zip/members.txt")" = "$(printf '%s\n' tiny_dx500_radx0.25 tiny_dx1000.5_radx0.5 tiny_dx2000_radx0.75)" ] ||
  fail "the zipped lists made the members $(cat "$scratch/zip/members.txt")"

"$sweep" --dry-run -o "$scratch/real" "$base" cz_ampl=1.5:3:1.5 >/dev/null
[ "$(cat "$scratch/real/members.txt")" = "$(printf '%s\n' tiny_cz_ampl1.5 tiny_cz_ampl3)" ] ||
  fail "cz_ampl=1.5:3:1.5 made the members $(cat "$scratch/real/members.txt")"
grep -q "^ cz_ampl = 3\. " "$scratch/real/tiny_cz_ampl3/namelist.nml" || fail "tiny_cz_ampl3 does not set cz_ampl = 3."

# A base that stops before the last groups (their defaults stand): a value of
# a left-out group is written in that group, after empty groups for those
# before it, at the end where kosa reads them.
short=$scratch/short.nml
sed '/^&rotunno_seabreeze/,$d' "$base" >"$short"
"$sweep" --dry-run -o "$scratch/short" "$short" sb_ampl=2 >/dev/null 2>&1 || fail "a base without the last groups was refused"
[ "$(sed -n '/^&rotunno_seabreeze/,$p' "$scratch/short/tiny_sb_ampl2/namelist.nml")" = \
  "$(printf '&rotunno_seabreeze\n sb_ampl = 2   ! sweep\n/')" ] ||
  fail "sb_ampl=2 went elsewhere: $(cat "$scratch/short/tiny_sb_ampl2/namelist.nml")"

# A swept variable of a case that is off is zeroed by kosa: the sweep says so.
out=$("$sweep" --dry-run -o "$scratch/idle" "$base" sb_latitude=0,30 cz_ampl=1,2 2>&1 >/dev/null)
[ "$out" = "scripts/sweep: warning: sb_latitude belongs to &rotunno_seabreeze, whose case is off in some members (iseabreeze = 0): kosa zeroes the parameters of a case that is off" ] ||
  fail "no single warning for sb_latitude of the switched-off sea breeze: $out"
out=$("$sweep" --dry-run -o "$scratch/idle" "$base" sb_latitude=0,30 iseabreeze=1 2>&1 >/dev/null)
[ -z "$out" ] || fail "a warning although the sweep switches the sea breeze on: $out"

# The real sweep: four members, two at a time.
dir=$scratch/sweep
status=0
out=$("$sweep" -o "$dir" --jobs 2 "$base" cz_ampl=3,6 nx=41,2000000000 2>&1) || status=$?
[ $status -eq 3 ] || fail "a sweep with stopped members ended with $status, not 3: $out"
grep -q "^4 members: 2 completed, 2 not$" <<<"$out" || fail "the sweep's count line is missing: $out"
[ -s "$dir/parallel.log" ] || fail "GNU parallel left no job log"

$PY - "$dir" <<'EOF' || fail "the table does not match the members' output"
import csv, math, os, re, sys
import numpy as np
d = sys.argv[1]
rows = list(csv.DictReader(open(f"{d}/summary.csv")))
assert [r["member"] for r in rows] == ["tiny_cz_ampl3_nx41", "tiny_cz_ampl3_nx2000000000",
                                       "tiny_cz_ampl6_nx41", "tiny_cz_ampl6_nx2000000000"], rows
for r in rows:
    run = f"{d}/{r['member']}"
    console = open(f"{run}/console.txt", "rb").read().decode()
    if r["nx"] == "2000000000":
        assert r["status"] == "stopped", r
        assert r["stop_text"].startswith("grid 2000000000 x 12 needs "), r
        assert r["exit_status"] != "" and r["max_abs_thp"] == "" and r["front_x_km"] == "", r
        continue
    assert r["status"] == "completed" and r["exit_status"] == "0" and r["stop_text"] == "", r
    assert f"  CZ_AMPL =  {r['cz_ampl']}." in console, (r["member"], "echo does not show the member's cz_ampl")
    ctl = open(f"{run}/{r['member']}.ctl").read().replace("\r", "").split("\n")
    names = ctl[ctl.index(next(l for l in ctl if l.startswith("VARS"))) + 1:]
    names = [l.split()[0] for l in names[:names.index("ENDVARS")]]
    nx, nz = 39, 10
    raw = np.fromfile(f"{run}/{r['member']}.dat", dtype="<f4").reshape(-1, len(names), nz, nx + 2)
    assert (raw[..., 0].view("<i4") == 4 * nx).all(), "record lengths"
    data = raw[..., 1:-1]
    times = [0.0] + [float(t) for t in re.findall(r"^  time  (\S+)  thmax", console, re.M)]
    assert len(times) == data.shape[0] == int(r["output_times"]) == 5, (len(times), data.shape)
    assert float(r["last_time_s"]) == times[-1] == 120.0
    for field in ("thp", "w", "up"):
        per_time = np.abs(data[:, names.index(field)]).reshape(data.shape[0], -1).max(axis=1)
        t = int(np.argmax(per_time))
        assert np.float32(r[f"max_abs_{field}"]) == per_time[t], (field, r[f"max_abs_{field}"], per_time[t])
        assert float(r[f"time_max_abs_{field}_s"]) == times[t], (field, r, times[t])
    # The gust front: where theta' at the lowest level crosses a fifth of the
    # block's -cz_ampl on the right of the rightmost column that cold,
    # interpolated linearly between that column (at x = 0.5 + i km) and the next
    # (the table holds nine digits).
    ground = data[-1, names.index("thp"), 0].astype(float)
    cut = -0.2 * float(r["cz_ampl"])
    i = max(np.nonzero(ground <= cut)[0])
    x = 0.5 + i + (cut - ground[i]) / (ground[i + 1] - ground[i])
    assert r["front"] == "gust front" and math.isclose(float(r["front_x_km"]), x, rel_tol=1e-8), (r, i, x)
# A stronger block is colder and its current runs faster.
assert float(rows[2]["max_abs_thp"]) > float(rows[0]["max_abs_thp"]) >= 2.9
assert float(rows[2]["front_x_km"]) >= float(rows[0]["front_x_km"])
EOF

# On a terminal the sweep shows GNU parallel's progress (members done and
# left, the time to go); into a pipe it shows none.
$PY - "$sweep" "$scratch/eta" "$base" <<'EOF' || fail "no progress on a terminal"
import os, pty, subprocess, sys
sweep, out, base = sys.argv[1:]
leader, follower = pty.openpty()
p = subprocess.Popen([sweep, "-o", out, "--jobs", "2", base, "cz_ampl=3,6"], stdout=subprocess.DEVNULL,
                     stderr=follower, stdin=subprocess.DEVNULL)
os.close(follower)
seen = b""
while True:
    try:
        chunk = os.read(leader, 4096)
    except OSError:
        break
    if not chunk:
        break
    seen += chunk
assert p.wait() == 0, seen
assert b"ETA:" in seen, seen
EOF
out=$("$sweep" -o "$scratch/eta-pipe" --jobs 2 "$base" cz_ampl=3,6 2>&1 | cat)
! grep -q "ETA" <<<"$out" || fail "progress written into a pipe: $out"

# A rerun skips the complete members (their files stay as they were) and runs
# the stopped ones again; --redo runs all four, here through an ssh login file
# that names only this machine (":"), so GNU parallel's remote path is used.
done_console=$dir/tiny_cz_ampl3_nx41/console.txt
stopped_console=$dir/tiny_cz_ampl3_nx2000000000/console.txt
touch -d '2000-01-01' "$done_console" "$stopped_console"
status=0
out=$("$sweep" -o "$dir" --jobs 2 "$base" cz_ampl=3,6 nx=41,2000000000 2>&1) || status=$?
[ $status -eq 3 ] || fail "the rerun ended with $status: $out"
grep -q "(2 complete before, skipped)" <<<"$out" || fail "the rerun did not skip the complete members: $out"
[ "$(stat -c %Y "$done_console")" = "$(date -d 2000-01-01 +%s)" ] || fail "the rerun ran a complete member again"
[ "$(stat -c %Y "$stopped_console")" != "$(date -d 2000-01-01 +%s)" ] || fail "the rerun did not run a stopped member"
echo ":" > "$scratch/sshlogins"
status=0
out=$("$sweep" -o "$dir" --redo --sshloginfile "$scratch/sshlogins" "$base" cz_ampl=3,6 nx=41,2000000000 2>&1) || status=$?
[ $status -eq 3 ] && ! grep -q skipped <<<"$out" || fail "--redo skipped members: $out"
[ "$(stat -c %Y "$done_console")" != "$(date -d 2000-01-01 +%s)" ] || fail "--redo did not run a complete member"

# A changed base namelist makes a complete member run again.
sed -i 's/timend = 120\./timend = 90./' "$base"
# (with an option handed on to kosa).
out=$("$sweep" -o "$dir" --kosa-option=--netcdf "$base" cz_ampl=3 nx=41 2>&1) || fail "the sweep of one member failed: $out"
grep -q "^1 members: 1 completed, 0 not$" <<<"$out" || fail "a changed namelist did not rerun its member: $out"
[ -s "$dir/tiny_cz_ampl3_nx41/tiny_cz_ampl3_nx41.nc" ] || fail "--kosa-option=--netcdf did not reach kosa"
out=$("$sweep" -o "$dir" --slurm "$base" cz_ampl=3 nx=41 2>&1) || fail "--slurm on a complete sweep failed: $out"
grep -q "^all 1 members are complete: no job array" <<<"$out" || fail "--slurm wrote an empty array: $out"
grep -q '^tiny_cz_ampl3_nx41,3,41,completed,0,,4,90,' "$dir/summary.csv" ||
  fail "the rerun member's row is not that of the 90 s run: $(cat "$dir/summary.csv")"

# A member killed by the timeout is recorded as interrupted.
out=$("$sweep" -o "$scratch/slow" --timeout 1 "$base" timend=100000000 2>&1) && fail "a timed-out sweep ended with 0"
grep -q "tiny_timend100000000: interrupted" <<<"$out" || fail "the timed-out member is not interrupted: $out"
echo "sweep: four members through GNU parallel, table checked, stops reported, reruns skip what is complete"
