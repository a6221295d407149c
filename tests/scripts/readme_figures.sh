#!/usr/bin/env bash
# The README's figures come from scripts, not typed: the NetCDF cost block is
# the one scripts/netcdf-cost writes (--update-readme), and the file sizes in
# it, which do not depend on the machine, are the ones the script measures on
# this build now; the heat source's picture is the one scripts/heat-profile
# draws from this build's output.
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
echo "README: the NetCDF figures and the heating profile are the scripts', the latitude example the case's"
