# Sourced by the metadata script tests: helpers that run the real binary on a
# namelist in a scratch directory ($run, from default-run.bash).

# Every group kosa reads, in order (kosa --parameters), each holding what is
# given as "group: text" arguments.
namelist() {
  local g line
  for g in $("$KOSA_BINARY" --parameters |
             /usr/bin/python3 -c 'import json, sys; print(*dict.fromkeys(r["group"] for r in json.load(sys.stdin)))'); do
    echo "&$g"
    for line in "$@"; do [ "${line%%:*}" != "$g" ] || echo " ${line#*: }"; done
    echo "/"
  done
}

# Runs kosa on the namelist of the arguments in $run/$1 (made fresh).
run_case() {
  local dir=$run/$1 status=0
  shift
  mkdir -p "$dir"
  namelist "$@" > "$dir/case.nml"
  (cd "$dir" && "$KOSA_BINARY" case.nml > console.txt 2> stderr.txt) || status=$?
  echo $status > "$dir/status"
}

# A 15-minute cold bubble with an output every 30 s, on a small grid.
cold_bubble() {
  run_case "$1" "experiment: casename = 'bubble'" "grid_run: nx=41, nz=32, dx=200., dz=200., timend=900., plot=30." \
           "environ: bvpbl = 0., bvtropo = 0." \
           "thermal: ithermal = 1, delt = -3., radx = 2000., radz = 2000., zcnt = 2000." \
           "rotunno_seabreeze: iseabreeze = 0"
  [ "$(cat "$run/$1/status")" = 0 ] || fail "the cold bubble ended with status $(cat "$run/$1/status")"
}
