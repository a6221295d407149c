#!/usr/bin/env bash
# scripts/sweep --slurm: the job-array script and the collector, run by a real
# single-node Slurm where this test can start one (as root, with Debian's
# slurm-wlm and munge), started and stopped by scripts/slurm-local with all
# its state, spool, sockets and logs in the scratch directory.  The array of three tiny members is submitted with --submit, the
# collector runs after it, and the table is checked.  The daemons are stopped
# by their PID files when the test ends, whatever happens.
#
# Without root or without the packages, the script is checked without Slurm:
# bash -n, its #SBATCH lines against sbatch's own option list where sbatch is
# installed, then each array task and the collector run by hand with the
# SLURM_ARRAY_TASK_ID Slurm would give them.  The test prints which path ran.
set -euo pipefail
source "$(dirname "$0")/sweep-common.bash"

dir=$scratch/sweep
check_table() {
  $PY - "$dir" <<'EOF' || fail "the collected table is wrong: $(cat "$dir/summary.csv" 2>&1)"
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1] + "/summary.csv")))
assert [r["member"] for r in rows] == ["tiny_cz_ampl2", "tiny_cz_ampl4", "tiny_cz_ampl6"], rows
assert all(r["status"] == "completed" and r["output_times"] == "5" and r["front"] == "gust front" for r in rows), rows
assert float(rows[0]["max_abs_thp"]) < float(rows[1]["max_abs_thp"]) < float(rows[2]["max_abs_thp"]), rows
EOF
}

can_start=yes
[ "$(id -u)" -eq 0 ] || can_start="no (not root)"
[ -z "${KOSA_TEST_NO_SLURM:-}" ] || can_start="no (KOSA_TEST_NO_SLURM is set)"
for tool in munged slurmctld slurmd sbatch squeue sinfo runuser; do
  command -v $tool >/dev/null || { can_start="no ($tool is missing: scripts/ensure-packages slurm)"; break; }
done

if [ "$can_start" != yes ]; then
  echo "sweep_slurm: no Slurm can be started here, $can_start: checking the scripts without it"
  "$sweep" --slurm -o "$dir" "$base" cz_ampl=2:6:2 >/dev/null
  bash -n "$dir/sweep.sbatch" && bash -n "$dir/collect.sbatch" || fail "the Slurm scripts are no valid bash"
  grep -qx '#SBATCH --array=1-3' "$dir/sweep.sbatch" || fail "no --array=1-3 line: $(cat "$dir/sweep.sbatch")"
  if command -v sbatch >/dev/null; then
    # sbatch reads a configuration before anything else, even for --help.
    printf 'ClusterName=x\nSlurmctldHost=localhost\nNodeName=localhost\nPartitionName=p Nodes=localhost\n' \
      > "$scratch/client.conf"
    known=$(SLURM_CONF=$scratch/client.conf sbatch --help) || fail "sbatch --help failed"
    for option in $(sed -n 's/^#SBATCH \(--[a-z-]*\).*/\1/p' "$dir/sweep.sbatch" "$dir/collect.sbatch"); do
      grep -q -- "$option" <<<"$known" || fail "sbatch knows no option $option"
    done
  fi
  for task in 1 2 3; do SLURM_ARRAY_TASK_ID=$task bash "$dir/sweep.sbatch" || fail "array task $task failed"; done
  bash "$dir/collect.sbatch" >/dev/null || fail "the collector failed"
  check_table
  echo "sweep_slurm: array script and collector checked by hand (no Slurm)"
  exit 0
fi

# A single-node Slurm in the scratch directory, by scripts/slurm-local.
slurm=$scratch/slurm
chmod 755 "$scratch"
jobs=
cancel_jobs() { [ -z "$jobs" ] || SLURM_CONF=$slurm/slurm.conf scancel --quiet $jobs 2>/dev/null; }
cleanup_hooks+=("cancel_jobs" "$KOSA_SOURCE_DIR/scripts/slurm-local stop $slurm")
started=$("$KOSA_SOURCE_DIR/scripts/slurm-local" start "$slurm") || fail "scripts/slurm-local start failed"
[ "$started" = "export SLURM_CONF=$slurm/slurm.conf" ] || fail "slurm-local start printed '$started'"
export SLURM_CONF=$slurm/slurm.conf

out=$("$sweep" --slurm --submit -o "$dir" "$base" cz_ampl=2:6:2 2>&1) || fail "scripts/sweep --slurm --submit failed: $out"
grep -qx '#SBATCH --array=1-3' "$dir/sweep.sbatch" || fail "no --array=1-3 line: $(cat "$dir/sweep.sbatch")"
array=$(sed -n 's/^submitted array job \([0-9]*\) (3 tasks) and collector job \([0-9]*\)$/\1 \2/p' <<<"$out")
[ -n "$array" ] || fail "no job ids in: $out"
read -r job collector <<<"$array"
jobs="$job $collector"
start=$(date +%s)
for j in $(seq 600); do
  [ -s "$dir/summary.csv" ] && [ -z "$(squeue -h -j "$job,$collector" 2>/dev/null)" ] && break
  [ $j -lt 600 ] || fail "the array and the collector did not finish in a minute: $(squeue 2>&1); $(tail "$slurm/slurmctld.log")"
  sleep 0.1
done
echo "sweep_slurm: array job $job and collector $collector ran on a real single-node Slurm in $(( $(date +%s) - start )) s"
for task in 1 2 3; do
  [ -f "$dir/slurm-${job}_$task.out" ] || fail "array task $task left no output file: $(ls "$dir")"
done
ls "$dir"/slurm-collect-"$collector".out >/dev/null || fail "the collector left no output file"
check_table
echo "sweep_slurm: three array tasks and the collector, table checked"
