# Sourced by the sweep and report tests: a scratch directory $scratch (kept
# and named when the test fails), fail(), and a tiny base case, $base: an
# impulsive cold block on a 41 x 12 grid for two minutes, output every 30 s.
: "${KOSA_BINARY:?KOSA_BINARY must name the built kosa}"
: "${KOSA_SOURCE_DIR:?KOSA_SOURCE_DIR must name the source tree}"
export KOSA_BINARY
PY=/usr/bin/python3
sweep=$KOSA_SOURCE_DIR/scripts/sweep
report=$KOSA_SOURCE_DIR/scripts/report

fail() { echo "FAIL: $*" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kosa-sweep-test.XXXXXX")
cleanup_hooks=()
on_exit() {
  local status=$? hook
  for hook in "${cleanup_hooks[@]}"; do eval "$hook" || true; done
  if [ $status -eq 0 ]; then rm -rf "$scratch"; else echo "scratch directory kept: $scratch" >&2; fi
}
trap on_exit EXIT
trap 'exit 130' INT TERM

base=$scratch/tiny.nml
cat > "$base" <<'EOF'
&experiment
 casename = 'tiny'
/
&grid_run
 nx = 41, nz = 12, dx = 1000., dz = 250., dt = 1., timend = 120., plot = 30.
/
&framework
/
&numerics
/
&environ
 bvpbl = 0., pbld = 3000.
/
&thermal
/
&surface_flux
/
&streamfunction
/
&atmos_heat_source
/
&rotunno_seabreeze
 iseabreeze = 0
/
&cooling_zone
 icoolzone = 2, cz_ampl = 4.5, cz_rightedge = 0.55, cz_depth = 1500., cz_width = 8000.
/
EOF
