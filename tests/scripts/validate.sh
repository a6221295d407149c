# The validation code (validation/kosa_validate): its reader on the default
# run, its measurements on fields with known answers, and the two forms of the
# sea-breeze theory against each other.
set -euo pipefail
source "$(dirname "$0")/default-run.bash"
KOSA_RUN_DIR="$run" /usr/bin/python3 "$KOSA_SOURCE_DIR/validation/tests/test_kosa_validate.py" -v 2>&1 | tail -20
exit "${PIPESTATUS[0]}"
