#!/usr/bin/python3
"""A reliability harness for kosa's files, outside the test suite (it runs
for minutes): random kills, full disks and damaged restart files, each run
checked with run_files.check_run.

    tests/harness/reliability.py build/kosa kills 100
    tests/harness/reliability.py build/kosa disks 50      # root: small tmpfs mounts; --netcdf --write-restart
    tests/harness/reliability.py build/kosa disks-grads 50  # the same with --write-restart alone
    tests/harness/reliability.py build/kosa damaged 50

Prints one line per failed run and a summary; exits 1 when any run failed.
"""

import functools
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_files import check_run, snapshot  # noqa: E402


@functools.lru_cache(maxsize=None)
def group_names():
    """The groups in reading order, as the kosa under test (argv[1]) declares them."""
    table = subprocess.run([os.path.abspath(sys.argv[1]), "--parameters"], check=True, capture_output=True, text=True)
    return list(dict.fromkeys(row["group"] for row in json.loads(table.stdout)))


def namelist(**groups):
    return "".join(f"&{g}\n {groups.get(g, '')}\n/\n" for g in group_names())


def random_case(rng):
    grid = f"nx={rng.choice([21, 41, 61])}, nz={rng.choice([12, 22, 32])}, dt=1., " \
           f"timend={rng.choice([300., 900., 1800.])}, plot={rng.choice([10., 30., 60., 120.])}"
    if rng.random() < 0.5:
        return namelist(grid_run=grid)
    return namelist(grid_run=grid, framework="ianelastic=1", thermal="ithermal=1",
                    rotunno_seabreeze="iseabreeze=0")


def old_run(kosa, directory, rng):
    """Leaves a complete older run of case testcase in the directory."""
    text = namelist(grid_run="nx=21, nz=12, timend=120., plot=10.")
    with open(os.path.join(directory, "old.nml"), "w") as f:
        f.write(text)
    subprocess.run([kosa, "--write-restart", "old.nml"], cwd=directory, capture_output=True, check=True)
    os.unlink(os.path.join(directory, "old.nml"))


def kills(kosa, runs, rng):
    failures = 0
    for n in range(runs):
        directory = tempfile.mkdtemp(prefix="reliable-kill-")
        if rng.random() < 0.4:
            old_run(kosa, directory, rng)
        before = snapshot(directory)
        with open(os.path.join(directory, "case.nml"), "w") as f:
            f.write(random_case(rng))
        options = ["--netcdf", "--write-restart"] if rng.random() < 0.7 else []
        kind = rng.choice(["SIGTERM", "SIGINT", "SIGHUP", "SIGKILL", "double"])
        p = subprocess.Popen([kosa, *options, "case.nml"], cwd=directory, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
        time.sleep(rng.uniform(0.0, 0.3))
        if kind == "double":
            p.send_signal(signal.SIGTERM)
            p.send_signal(signal.SIGTERM)
        else:
            p.send_signal(getattr(signal, kind))
        started = time.monotonic()
        _, err = p.communicate(timeout=60)
        took = time.monotonic() - started
        code = p.returncode
        if code == 0:
            how = "completed"
        elif code < 0 or kind in ("SIGKILL", "double"):
            how = "killed"
        elif code == 128 + getattr(signal, kind if kind != "double" else "SIGTERM"):
            how = "caught"
        else:
            how = "failed"
        problems = check_run(directory, "testcase", how, before, restart="--write-restart" in options)
        if how == "failed":
            problems.append(f"exit status {code} after {kind}: {err.decode()!r}")
        if took > 1.0:
            problems.append(f"{kind} took {took:.2f} s to end the run")
        if how == "killed":
            # The next run of the case removes what the killed one left half-made.
            with open(os.path.join(directory, "next.nml"), "w") as f:
                f.write(namelist(grid_run="nx=21, nz=12, timend=0."))
            subprocess.run([kosa, *options, "next.nml"], cwd=directory, capture_output=True)
            left = [name for name in os.listdir(directory) if name.endswith((".tmp", ".partial"))]
            if left:
                problems.append(f"left after the next run: {left}")
        if problems:
            failures += 1
            print(f"kill {n} {kind} {options} -> {code}: {problems} ({directory})")
        else:
            shutil.rmtree(directory)
    return failures


def disks(kosa, runs, rng, options=("--netcdf", "--write-restart")):
    failures = 0
    for n in range(runs):
        directory = tempfile.mkdtemp(prefix="reliable-disk-")
        size_kb = rng.choice([16, 24, 32, 48, 64, 96, 128, 192, 256, 384, 512, 768, 1024])
        subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size_kb}k", "tmpfs", directory], check=True)
        try:
            if rng.random() < 0.4:
                try:
                    old_run(kosa, directory, rng)
                except subprocess.CalledProcessError:
                    pass  # the older run did not fit either
            before = snapshot(directory)
            with open(os.path.join(directory, "case.nml"), "w") as f:
                f.write(random_case(rng))
            r = subprocess.run([kosa, *options, "case.nml"], cwd=directory, capture_output=True, timeout=120)
            how = {0: "completed", 2: "failed"}.get(r.returncode)
            problems = [] if how else [f"exit status {r.returncode}: {r.stderr.decode()[-300:]!r}"]
            problems += check_run(directory, "testcase", how or "failed", before, restart=True)
            if how == "failed" and not r.stderr.decode().startswith("kosa: fatal: "):
                problems.append(f"no diagnostic: {r.stderr.decode()!r}")
            if problems:
                failures += 1
                print(f"disk {n} {size_kb} kB {options} -> {r.returncode}: {problems}")
        finally:
            subprocess.run(["umount", directory], check=True)
            os.rmdir(directory)
    return failures


def damaged(kosa, runs, rng):
    """A restart file damaged at random must be refused, or continue to
    exactly the run of the sound file (a byte no reader looks at)."""
    directory = tempfile.mkdtemp(prefix="reliable-damaged-")
    text = namelist(grid_run="nx=41, nz=22, timend=600., plot=60.")
    with open(os.path.join(directory, "case.nml"), "w") as f:
        f.write(text)
    subprocess.run([kosa, "--write-restart", "case.nml"], cwd=directory, capture_output=True, check=True)
    sound = open(os.path.join(directory, "testcase.restart.nc"), "rb").read()
    longer = namelist(experiment="casename='cont'", grid_run="nx=41, nz=22, timend=900., plot=60.")
    with open(os.path.join(directory, "cont.nml"), "w") as f:
        f.write(longer)

    def continue_from(name):
        r = subprocess.run([kosa, "--restart", name, "cont.nml"], cwd=directory, capture_output=True, timeout=60)
        dat = os.path.join(directory, "cont.dat")
        data = open(dat, "rb").read() if r.returncode == 0 else None
        for leftover in ("cont.ctl", "cont.dat", "cont.json"):
            if os.path.exists(os.path.join(directory, leftover)):
                os.unlink(os.path.join(directory, leftover))
        return r, data

    _, reference = continue_from("testcase.restart.nc")
    failures = refused = same = 0
    for n in range(runs):
        kind = rng.choice(["cut", "flip", "zeros", "grown"])
        data = bytearray(sound)
        if kind == "cut":
            data = data[:rng.randrange(0, len(data))]
        elif kind == "flip":
            at = rng.randrange(len(data))
            data[at] ^= 1 << rng.randrange(8)
        elif kind == "zeros":
            at = rng.randrange(len(data))
            data[at:at + 512] = bytes(len(data[at:at + 512]))
        else:
            data += bytes(rng.randrange(1, 4096))
        if bytes(data) == sound:
            continue
        with open(os.path.join(directory, "damaged.nc"), "wb") as f:
            f.write(data)
        r, out = continue_from("damaged.nc")
        if r.returncode == 0 and out == reference:
            same += 1
        elif r.returncode in (1, 2) and b"normal model stop" not in r.stdout:
            refused += 1
        else:
            failures += 1
            print(f"damaged {n} {kind}: exit {r.returncode}, output {'same' if out == reference else 'different'}: "
                  f"{r.stderr.decode()[-200:]!r}")
    print(f"damaged: {refused} refused, {same} continued exactly as the sound file")
    shutil.rmtree(directory)
    return failures


def main():
    kosa, mode, runs = os.path.abspath(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 2027)
    modes = {"kills": kills, "disks": disks, "damaged": damaged,
             "disks-grads": lambda k, n, r: disks(k, n, r, ("--write-restart",))}
    failures = modes[mode](kosa, runs, rng)
    print(f"{mode}: {runs} runs, {failures} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
