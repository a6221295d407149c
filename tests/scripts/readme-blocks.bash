# Sourced by the tests of the READMEs' figures: fail(), $readme, a scratch
# directory $scratch removed at the end, blocks() (the text of the README
# blocks of a name) and the forms of the blocks the timing scripts write.
: "${KOSA_BINARY:?KOSA_BINARY must name the built kosa}"
: "${KOSA_SOURCE_DIR:?KOSA_SOURCE_DIR must name the source tree}"
fail() { echo "FAIL: $*" >&2; exit 1; }
readme=$KOSA_SOURCE_DIR/README.md
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kosa-figures.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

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
throughput_form() {  # ROOT MEMBERS: the sweep-throughput block under ROOT is the script's table of MEMBERS
  local said
  said=$(blocks sweep-throughput bench/sweep-throughput "$1/README.md")
  [ "$(sed -n 1p <<<"$said")" = "Measured by \`bench/sweep-throughput\` ($(cd "$KOSA_SOURCE_DIR/scripts" && /usr/bin/python3 -c 'import readme_blocks; print(readme_blocks.machine())')):" ] &&
    grep -qxE "    sweep of $2 default-grid members \(cases/default.nml, sb_latitude = 1 ... $2\), load average [0-9.]+" <<<"$said" &&
    grep -qE '^    +on all +[0-9]+ cores \(--jobs [0-9]+\): +[0-9.]+ s +[0-9.]+ members/s +[0-9.]+ s +[0-9.]+ members/s$' <<<"$said" &&
    grep -qE '^    +speed-up [0-9.]+, parallel efficiency [0-9]+ %' <<<"$said" ||
    fail "$1/README.md: the sweep-throughput block is not bench/sweep-throughput's for $2 members: $said"
}
