#!/usr/bin/env bash
# The READMEs' figures come from scripts, not typed: every measured figure
# stands in a block whose markers name the script that writes it, a script
# `make readme-figures` runs; each block has the form its script writes, and
# the scripts write those forms into a copy of the READMEs (on this machine,
# whatever its speed: no figure is held to a value that depends on it).  The
# file sizes of the NetCDF block, which do not depend on the machine, are the
# ones scripts/netcdf-cost measures on this build now, and what the cases of
# the numerical options show is what they show on this build; the heat source's
# picture is the one scripts/heat-profile draws from this build's output.
set -euo pipefail
: "${KOSA_BINARY:?KOSA_BINARY must name the built kosa}"
: "${KOSA_SOURCE_DIR:?KOSA_SOURCE_DIR must name the source tree}"
fail() { echo "FAIL: $*" >&2; exit 1; }
readme=$KOSA_SOURCE_DIR/README.md
block=$(sed -n '/^<!-- netcdf-cost: written by scripts\/netcdf-cost -->$/,/^<!-- \/netcdf-cost -->$/p' "$readme")
[ -n "$block" ] || fail "README.md has no netcdf-cost block"
sizes=$(KOSA_BINARY=$KOSA_BINARY /usr/bin/python3 "$KOSA_SOURCE_DIR/scripts/netcdf-cost" --sizes)
grep -qxF "$sizes" <<<"$block" || fail "the README's sizes are not the measured '$sizes': $block"
for run in "the GrADS pair only" "--netcdf (compressed)" "--netcdf-uncompressed"; do
  grep -qE "^\| $(sed 's/[][().*+?^$|\\-]/\\&/g' <<<"$run") \| [0-9]+ ms \| 1?[0-9]\.[0-9]{2} \| [0-9]+ ms \| [0-9]+\.[0-9]{2} \|$" <<<"$block" ||
    fail "no row of the script's table for '$run' in: $block"
done
grep -q "^Measured by \`scripts/netcdf-cost\`" <<<"$block" || fail "the block does not say which script measured it"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kosa-figures.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Every block: opened and closed, by a script that exists and that
# `make readme-figures` runs.
made=$(make -s -n -C "$KOSA_SOURCE_DIR" readme-figures BUILD="$scratch/no-build" 2>/dev/null)
for file in README.md cases/README.md; do
  /usr/bin/python3 -c 'import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
for name, script in re.findall(r"<!-- ([\w-]+): written by (\S+) -->", text):
    assert f"<!-- /{name} -->" in text, name
    print(name, script)' "$KOSA_SOURCE_DIR/$file" > "$scratch/blocks" || fail "$file: a block is not closed"
  while read -r name script; do
    [ -x "$KOSA_SOURCE_DIR/$script" ] || fail "$file: the $name block names $script, which is not there"
    grep -qF "$script " <<<"$made" || fail "$file: make readme-figures does not run $script, which writes the $name block"
  done < "$scratch/blocks"
done

# The forms of the blocks, in the READMEs and as the scripts write them.
blocks() {  # NAME SCRIPT FILE: the text of every block of that name, one a line
  (cd "$KOSA_SOURCE_DIR/scripts" && /usr/bin/python3 -c 'import readme_blocks, sys
print("\n".join(readme_blocks.read_blocks(*sys.argv[1:])))' "$@")
}
seconds='[0-9]+\.[0-9]+ s'
run_time_forms() {  # ROOT: the run-times blocks under ROOT have their forms
  local default cases nml
  default=$(blocks default-run scripts/run-times "$1/README.md")
  [ "$(wc -l <<<"$default")" -eq 2 ] && [ "$(sort -u <<<"$default" | wc -l)" -eq 1 ] ||
    fail "$1/README.md: not two default-run blocks of one figure: $default"
  grep -qxE "$seconds" <<<"$default" || fail "$1/README.md: the default-run block is not a time: $default"
  cases=$(blocks case-times scripts/run-times "$1/cases/README.md")
  grep -qxE "$seconds \(\`[a-z0-9_]+\.nml\`\) to $seconds \(\`[a-z0-9_]+\.nml\`\)" <<<"$cases" ||
    fail "$1/cases/README.md: the case-times block is not a range of the cases' times: $cases"
  for nml in $(grep -oE '[a-z0-9_]+\.nml' <<<"$cases"); do
    [ -f "$KOSA_SOURCE_DIR/cases/$nml" ] || fail "$1/cases/README.md: the case-times block names $nml, no case"
  done
  awk '{ exit !($1 <= $5) }' <<<"$cases" || fail "$1/cases/README.md: the case-times range runs downward: $cases"
}
report_time_form() {  # ROOT MEMBERS
  local said
  said=$(blocks report-time bench/report-time "$1/README.md")
  grep -qxE "Measured by \`bench/report-time\` \([0-9]+ runs, medians; .+, [0-9]+ cores, [0-9]+ of them its own, load average [0-9.]+\): the report of a $2-member sweep of the default case takes $seconds \([0-9]+ s of CPU time\) the first time and $seconds when it reuses the members' pages\." <<<"$said" ||
    fail "$1/README.md: the report-time block is not the script's for $2 members: $said"
  grep -qxF "<!-- /report-time -->" "$1/README.md" || fail "$1/README.md: the report-time block does not end on a line of its own"
}
# What the cases show depends on the build alone: the blocks are the runs' own.
"$KOSA_SOURCE_DIR/scripts/case-figures" --kosa "$KOSA_BINARY" --check > "$scratch/case-figures.log" ||
  fail "the READMEs' figures of the cases are not this build's: scripts/case-figures --update-readme"
run_time_forms "$KOSA_SOURCE_DIR"
report_time_form "$KOSA_SOURCE_DIR" 64
# The benchmarks' blocks: the speed-ups of every grid and team, the Straka
# run; the memory table, whose estimates (they depend on the grid alone) are
# the ones the script reads from this build's runs.
ratio='[0-9]+(\.[0-9]+)?×'
teams="$ratio, $ratio, $ratio"
grids=""
for grid in "2050 × 258" "503 × 122" "201 × 122" "101 × 84"; do
  grids+="${grids:+; }$grid: compressible $teams, anelastic $teams"
done
threads_form() {  # TEXT: the form of the threads block
  grep -qxE "Measured by \`bench/bench-figures\` \(\`make bench\`'s ThreadedStep, in one sitting; .+, [0-9]+ cores, load average [0-9.]+\), the step on 2, 4, 8 threads against one: $grids\.  The whole 25 m Straka run \(Straka25mRun\) took $seconds on 8 threads\." <<<"$1"
}
said=$(blocks threads bench/bench-figures "$readme")
threads_form "$said" || fail "README.md: the threads block is not bench/bench-figures': $said"
# The script's own text of a made-up sitting has that form.
said=$(/usr/bin/python3 -c 'import importlib.machinery, importlib.util, sys
loader = importlib.machinery.SourceFileLoader("bench_figures", sys.argv[1])
figures = importlib.util.module_from_spec(importlib.util.spec_from_loader("bench_figures", loader))
loader.exec_module(figures)
found = {(anelastic, nx, nz): {1: 1.0, 2: 0.93, 4: 3.04, 8: 10.4}
         for anelastic in (False, True) for nx, nz in figures.GRIDS}
print(figures.threads_text(found, 8.8))' "$KOSA_SOURCE_DIR/bench/bench-figures")
threads_form "$said" || fail "bench/bench-figures writes a threads block of another form: $said"
schemes_form() {  # TEXT: the form of the schemes block: its line, then a row per option
  grep -qE "^Measured by \`bench/bench-figures\` \(\`make bench\`'s Schemes, the nonlinear thermal in a wind at 101 × 84, [0-9]+ interleaved runs each, medians; .+, load average [0-9.]+\):$" <<<"$1" &&
    [ "$(grep -cE '^\| [^|]+ \| [0-9]+ µs \| [0-9]+\.[0-9]{2} \|$' <<<"$1")" -eq 12 ] &&
    grep -qE '^\| centred \(the default\) \| [0-9]+ µs \| 1\.00 \|$' <<<"$1"
}
said=$(blocks schemes bench/bench-figures "$readme")
schemes_form "$said" || fail "README.md: the schemes block is not bench/bench-figures': $said"
said=$(blocks anelastic-cost bench/bench-figures "$KOSA_SOURCE_DIR/cases/README.md")
grep -qxE '[0-9]+\.[0-9]' <<<"$said" || fail "cases/README.md: the anelastic cost is not bench/bench-figures': $said"
said=$(/usr/bin/python3 -c 'import importlib.machinery, importlib.util, sys
loader = importlib.machinery.SourceFileLoader("bench_figures", sys.argv[1])
figures = importlib.util.module_from_spec(importlib.util.spec_from_loader("bench_figures", loader))
loader.exec_module(figures)
print(figures.schemes_text({option: 12.0 + j for j, (option, _) in enumerate(figures.OPTIONS)})[0])' "$KOSA_SOURCE_DIR/bench/bench-figures")
schemes_form "$said" || fail "bench/bench-figures writes a schemes block of another form: $said"
grep -qE '\| 15 µs \| 1\.25 \|$' <<<"$said" || fail "bench/bench-figures: a step of 15 µs is not 1.25 times one of 12: $said"
throughput_form() {  # ROOT MEMBERS: the sweep-throughput block under ROOT is the script's table of MEMBERS
  local said
  said=$(blocks sweep-throughput bench/sweep-throughput "$1/README.md")
  [ "$(sed -n 1p <<<"$said")" = "Measured by \`bench/sweep-throughput\` ($(cd "$KOSA_SOURCE_DIR/scripts" && /usr/bin/python3 -c 'import readme_blocks; print(readme_blocks.machine())')):" ] &&
    grep -qxE "    sweep of $2 default-grid members \(cases/default.nml, sb_latitude = 1 ... $2\), load average [0-9.]+" <<<"$said" &&
    grep -qE '^    +on all +[0-9]+ cores \(--jobs [0-9]+\): +[0-9.]+ s +[0-9.]+ members/s +[0-9.]+ s +[0-9.]+ members/s$' <<<"$said" &&
    grep -qE '^    +speed-up [0-9.]+, parallel efficiency [0-9]+ %' <<<"$said" ||
    fail "$1/README.md: the sweep-throughput block is not bench/sweep-throughput's for $2 members: $said"
}
throughput_form "$KOSA_SOURCE_DIR" "[0-9]+"
memory=$(blocks memory bench/bench-figures "$readme")
estimates=$(/usr/bin/python3 "$KOSA_SOURCE_DIR/bench/bench-figures" --kosa "$KOSA_BINARY" --memory-only)
[ "$(grep '^|' <<<"$memory" | cut -d'|' -f2,3)" = "$(grep '^|' <<<"$estimates" | cut -d'|' -f2,3)" ] ||
  fail "README.md: the memory table's estimates are not this build's:"$'\n'"$memory"$'\n'"$estimates"
if grep '^| [0-9]' <<<"$memory" | cut -d'|' -f4 | grep -qvxE ' [0-9]+\.[0-9] MiB '; then
  fail "README.md: a peak resident size of the memory table is not the benchmark's: $memory"
fi
grep -qE "the estimate is [0-9]+ bytes a grid point at 2050 × 258, the resident size [0-9]+ bytes a grid point beyond that of the smallest grid\.\)$" <<<"$memory" ||
  fail "README.md: the memory block's note is not the script's: $memory"
mkdir -p "$scratch/copy/cases"
cp "$readme" "$scratch/copy/README.md" && cp "$KOSA_SOURCE_DIR/cases/README.md" "$scratch/copy/cases/README.md"
sed -i 's|\(<!-- default-run: written by scripts/run-times -->\)[^<]*|\1|g; s|\(<!-- case-times: written by scripts/run-times -->\)[^<]*|\1|' \
  "$scratch/copy/README.md" "$scratch/copy/cases/README.md"
sed -i '/^<!-- report-time: written by bench\/report-time -->$/,/^<!-- \/report-time -->$/{//!d}' "$scratch/copy/README.md"
"$KOSA_SOURCE_DIR/scripts/run-times" --kosa "$KOSA_BINARY" --repetitions 1 --update-readme --readme-root "$scratch/copy" \
  > "$scratch/run-times.log" || fail "scripts/run-times failed: $(cat "$scratch/run-times.log")"
run_time_forms "$scratch/copy"
"$KOSA_SOURCE_DIR/bench/report-time" --kosa "$KOSA_BINARY" --repetitions 1 --side 2 --update-readme \
  --readme-root "$scratch/copy" > "$scratch/report-time.log" || fail "bench/report-time failed: $(cat "$scratch/report-time.log")"
report_time_form "$scratch/copy" 4
"$KOSA_SOURCE_DIR/bench/sweep-throughput" --update-readme --readme-root "$scratch/copy" "$KOSA_BINARY" 3 \
  > "$scratch/sweep-throughput.log" || fail "bench/sweep-throughput failed: $(cat "$scratch/sweep-throughput.log")"
throughput_form "$scratch/copy" 3
KOSA_BINARY=$KOSA_BINARY /usr/bin/python3 "$KOSA_SOURCE_DIR/scripts/heat-profile" "$scratch/profile.svg" > /dev/null
cmp -s "$scratch/profile.svg" "$KOSA_SOURCE_DIR/cases/heat_source_profile.svg" ||
  fail "cases/heat_source_profile.svg is not what scripts/heat-profile draws now: run it"
grep -qF "(cases/heat_source_profile.svg)" "$readme" || fail "the README does not show the heat source's picture"
# The latitude example is the two-day case but for its name and latitude.
/usr/bin/python3 - "$readme" "$KOSA_SOURCE_DIR/cases/seabreeze_days.nml" <<'EOF' || fail "the README's latitude example is not cases/seabreeze_days.nml at 30 N"
import re, sys
readme, case = open(sys.argv[1]).read(), open(sys.argv[2]).read()
example = re.search(r"\n    &experiment\n     casename = 'lat30'\n(.*?)\n    &cooling_zone\n    /\n", readme, re.S).group(1)
def assignments(text):
    text = "\n".join(line.split("!", 1)[0] for line in text.split("\n"))
    return dict(re.findall(r"(\w+) = ([^,\s]+)", text))
a, b = assignments(example), assignments(case)
assert a.pop("sb_latitude") == "30." and b.pop("sb_latitude") == "60." and b.pop("casename") == "'seabreeze_days'", (a, b)
assert a == b, (a, b)
EOF
echo "README: the measured figures and the heating profile are the scripts', the latitude example the case's"
