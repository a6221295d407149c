#!/usr/bin/env bash
# scripts/sweep --slurm: the job-array script and the collector, run by a real
# single-node Slurm where this test can start one (as root, with Debian's
# slurm-wlm and munge): munged with a fresh key as its own user, slurmctld and
# slurmd from a slurm.conf naming this machine as controller and node, all
# their state, spool, sockets and logs in the scratch directory, on ports of
# their own.  The array of three tiny members is submitted with --submit, the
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

# A single-node Slurm in the scratch directory.
slurm=$scratch/slurm
mkdir -p "$slurm/munge" "$slurm/state" "$slurm/spool"
chmod 755 "$scratch" "$slurm"
chown munge:munge "$slurm/munge"
chmod 755 "$slurm/munge"   # clients must reach the socket; the key itself is 0400
dd if=/dev/urandom of="$slurm/munge/munge.key" bs=1024 count=1 status=none
chown munge:munge "$slurm/munge/munge.key"
chmod 400 "$slurm/munge/munge.key"

stop_daemon() {  # by its PID file, then wait for it to go
  local pidfile=$1 pid j
  [ -s "$pidfile" ] || return 0
  pid=$(cat "$pidfile")
  kill "$pid" 2>/dev/null || return 0
  for j in $(seq 100); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
}
jobs=
cancel_jobs() { [ -z "$jobs" ] || SLURM_CONF=$slurm/slurm.conf scancel --quiet $jobs 2>/dev/null; }
cleanup_hooks+=("cancel_jobs"
                "stop_daemon $slurm/slurmd.pid" "stop_daemon $slurm/slurmctld.pid"
                "stop_daemon $slurm/munge/munged.pid")

runuser -u munge -- munged --key-file="$slurm/munge/munge.key" --socket="$slurm/munge/munge.socket" \
  --pid-file="$slurm/munge/munged.pid" --log-file="$slurm/munge/munged.log" \
  --seed-file="$slurm/munge/munged.seed" || fail "munged did not start: $(cat "$slurm/munge/munged.log" 2>&1)"

host=$(hostname -s)
# Two neighbouring ports that nothing on this machine listens on.
port=$($PY -c '
import random, socket
for _ in range(200):
    p = random.randrange(20000, 40000)
    try:
        for q in (p, p + 1):
            with socket.socket() as s:
                s.bind(("127.0.0.1", q))
    except OSError:
        continue
    print(p)
    break
')
[ -n "$port" ] || fail "no two free ports for slurmctld and slurmd"
node=$(slurmd -C | head -n 1)
cat > "$slurm/slurm.conf" <<EOF
ClusterName=kosatest
SlurmctldHost=$host(127.0.0.1)
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$port
SlurmdPort=$((port + 1))
AuthType=auth/munge
AuthInfo=socket=$slurm/munge/munge.socket
CredType=cred/munge
StateSaveLocation=$slurm/state
SlurmdSpoolDir=$slurm/spool
SlurmctldPidFile=$slurm/slurmctld.pid
SlurmdPidFile=$slurm/slurmd.pid
SlurmctldLogFile=$slurm/slurmctld.log
SlurmdLogFile=$slurm/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
MpiDefault=none
SwitchType=switch/none
JobCompType=jobcomp/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
ReturnToService=2
SchedulerParameters=bf_interval=1
MinJobAge=300
$node NodeAddr=127.0.0.1 State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$slurm/slurm.conf
slurmctld -c || fail "slurmctld did not start: $(tail -n 20 "$slurm/slurmctld.log" 2>&1)"
slurmd || fail "slurmd did not start: $(tail -n 20 "$slurm/slurmd.log" 2>&1)"
for j in $(seq 300); do
  [ "$(sinfo -h -n "$host" -o %t 2>/dev/null)" = idle ] && break
  [ $j -lt 300 ] || fail "the node did not become idle: $(sinfo 2>&1); $(tail -n 20 "$slurm/slurmd.log")"
  sleep 0.1
done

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
