#!/usr/bin/env bash
# The scripts' reader of kosa's output (scripts/kosa_output), by pytest with
# Debian's python3, on runs of the built kosa.
set -euo pipefail
: "${KOSA_BINARY:?KOSA_BINARY must name the built kosa}"
: "${KOSA_SOURCE_DIR:?KOSA_SOURCE_DIR must name the source tree}"
/usr/bin/python3 -c 'import pytest, numpy, netCDF4' 2>/dev/null ||
  { echo "FAIL: pytest, numpy or netCDF4 is missing for /usr/bin/python3: scripts/ensure-packages netcdf" >&2; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kosa-reader.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
exec /usr/bin/python3 -m pytest -q -p no:cacheprovider --basetemp="$scratch/pytest" \
  "$KOSA_SOURCE_DIR/tests/scripts/test_kosa_output.py"
