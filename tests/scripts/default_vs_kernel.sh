#!/usr/bin/env bash
# bench/default-vs-kernel, the figure `make bench` prints for the default run
# against the reference kernel: by pytest with Debian's python3.
set -euo pipefail
: "${KOSA_BINARY:?KOSA_BINARY must name the built kosa}"
: "${KOSA_SOURCE_DIR:?KOSA_SOURCE_DIR must name the source tree}"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kosa-vs-kernel-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
PYTHONDONTWRITEBYTECODE=1 exec /usr/bin/python3 -m pytest -q -p no:cacheprovider --basetemp="$scratch/pytest" \
  "$KOSA_SOURCE_DIR/tests/scripts/test_default_vs_kernel.py"
