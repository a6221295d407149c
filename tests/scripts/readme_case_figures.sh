#!/usr/bin/env bash
# What the cases of the numerical options show, quoted in the READMEs,
# depends on the build alone: scripts/case-figures runs them and finds the
# READMEs' blocks to be the runs' own.
set -euo pipefail
source "$(dirname "$0")/readme-blocks.bash"
"$KOSA_SOURCE_DIR/scripts/case-figures" --kosa "$KOSA_BINARY" --check > "$scratch/case-figures.log" ||
  fail "the READMEs' figures of the cases are not this build's: scripts/case-figures --update-readme"
echo "README: what the cases show is this build's"
