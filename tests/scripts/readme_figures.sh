#!/usr/bin/env bash
# The READMEs' figures come from scripts, not typed: every measured figure
# stands in a block whose markers name the script that writes it, a script
# `make readme-figures` runs, and each block has the form its script writes
# (no figure is held to a value that depends on the machine's speed).  The
# file sizes of the NetCDF block and the memory estimates, which do not
# depend on the machine, are the ones the scripts measure on this build now;
# the heat source's picture is the one scripts/heat-profile draws from this
# build's output.  (readme_figure_scripts.sh has the scripts write their
# blocks, readme_case_figures.sh holds what the cases show.)
set -euo pipefail
source "$(dirname "$0")/readme-blocks.bash"
block=$(sed -n '/^<!-- netcdf-cost: written by scripts\/netcdf-cost -->$/,/^<!-- \/netcdf-cost -->$/p' "$readme")
[ -n "$block" ] || fail "README.md has no netcdf-cost block"
sizes=$(KOSA_BINARY=$KOSA_BINARY /usr/bin/python3 "$KOSA_SOURCE_DIR/scripts/netcdf-cost" --sizes)
grep -qxF "$sizes" <<<"$block" || fail "the README's sizes are not the measured '$sizes': $block"
for run in "the GrADS pair only" "--netcdf (compressed)" "--netcdf-uncompressed"; do
  grep -qE "^\| $(sed 's/[][().*+?^$|\\-]/\\&/g' <<<"$run") \| [0-9]+ ms \| 1?[0-9]\.[0-9]{2} \| [0-9]+ ms \| [0-9]+\.[0-9]{2} \|$" <<<"$block" ||
    fail "no row of the script's table for '$run' in: $block"
done
grep -q "^Measured by \`scripts/netcdf-cost\`" <<<"$block" || fail "the block does not say which script measured it"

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
said=$(/usr/bin/python3 -c 'import os, sys
sys.path.insert(0, os.environ["KOSA_SOURCE_DIR"] + "/tests/scripts")
from script_module import load_script
figures = load_script(sys.argv[1], "bench_figures")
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
said=$(/usr/bin/python3 -c 'import os, sys
sys.path.insert(0, os.environ["KOSA_SOURCE_DIR"] + "/tests/scripts")
from script_module import load_script
figures = load_script(sys.argv[1], "bench_figures")
print(figures.schemes_text({option: 12.0 + j for j, (option, _) in enumerate(figures.OPTIONS)})[0])' "$KOSA_SOURCE_DIR/bench/bench-figures")
schemes_form "$said" || fail "bench/bench-figures writes a schemes block of another form: $said"
grep -qE '\| 15 µs \| 1\.25 \|$' <<<"$said" || fail "bench/bench-figures: a step of 15 µs is not 1.25 times one of 12: $said"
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
