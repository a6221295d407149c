#!/usr/bin/env bash
# The timing scripts write the READMEs' blocks in the forms the READMEs hold:
# each, on a few runs, into a copy of the READMEs whose blocks were emptied
# (on this machine, whatever its speed: only the forms are checked).
set -euo pipefail
source "$(dirname "$0")/readme-blocks.bash"
mkdir -p "$scratch/copy/cases"
cp "$readme" "$scratch/copy/README.md" && cp "$KOSA_SOURCE_DIR/cases/README.md" "$scratch/copy/cases/README.md"
sed -i 's|\(<!-- default-run: written by scripts/run-times -->\)[^<]*|\1|g; s|\(<!-- case-times: written by scripts/run-times -->\)[^<]*|\1|' \
  "$scratch/copy/README.md" "$scratch/copy/cases/README.md"
sed -i '/^<!-- report-time: written by bench\/report-time -->$/,/^<!-- \/report-time -->$/{//!d}' "$scratch/copy/README.md"
"$KOSA_SOURCE_DIR/scripts/run-times" --kosa "$KOSA_BINARY" --repetitions 1 --cases default.nml,warm_thermal.nml --update-readme --readme-root "$scratch/copy" \
  > "$scratch/run-times.log" || fail "scripts/run-times failed: $(cat "$scratch/run-times.log")"
run_time_forms "$scratch/copy"
"$KOSA_SOURCE_DIR/bench/report-time" --kosa "$KOSA_BINARY" --repetitions 1 --side 2 --update-readme \
  --readme-root "$scratch/copy" > "$scratch/report-time.log" || fail "bench/report-time failed: $(cat "$scratch/report-time.log")"
report_time_form "$scratch/copy" 4
"$KOSA_SOURCE_DIR/bench/sweep-throughput" --update-readme --readme-root "$scratch/copy" "$KOSA_BINARY" 2 \
  > "$scratch/sweep-throughput.log" || fail "bench/sweep-throughput failed: $(cat "$scratch/sweep-throughput.log")"
throughput_form "$scratch/copy" 2
echo "README: the timing scripts write their blocks"
