#!/usr/bin/python3
"""The cost of a run from Python against the command line's run of the same case.

    PYTHONPATH=build/python python/bench/overhead.py [--rounds N] [CASE.nml ...]

For each case, N rounds, each round in turn (interleaved, so that the load of
a shared machine falls on all alike): the program as a process
(build/kosa CASE.nml in an empty directory, what a user runs), kosa.run of the
case in memory, and kosa.run with workdir= (the same files as the program).
Prints the median wall time of each and the medians of the paired ratios.
"""

import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import kosa

SOURCE = pathlib.Path(__file__).resolve().parents[2]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=21)
    parser.add_argument("--kosa", default=os.environ.get("KOSA_BINARY", str(SOURCE / "build" / "kosa")))
    parser.add_argument("cases", nargs="*", default=[str(SOURCE / "cases" / "default.nml"),
                                                    str(SOURCE / "cases" / "cooling_zone.nml")])
    args = parser.parse_args()
    args.kosa = os.path.abspath(args.kosa)
    args.cases = [os.path.abspath(c) for c in args.cases]
    scratch = pathlib.Path(tempfile.mkdtemp(prefix="kosa-overhead-"))
    try:
        for number, case in enumerate(args.cases):
            nml = kosa.Namelist.read(case)
            kosa.run(nml, progress=False)  # the first run of the process sets up what later ones find ready
            cli, memory, files = [], [], []
            for r in range(args.rounds):
                where = scratch / f"cli{number}-{r}"
                where.mkdir()
                t = time.perf_counter()
                subprocess.run([args.kosa, case], cwd=where, stdout=subprocess.DEVNULL, check=True)
                cli.append(time.perf_counter() - t)
                t = time.perf_counter()
                kosa.run(nml, progress=False)
                memory.append(time.perf_counter() - t)
                t = time.perf_counter()
                kosa.run(nml, workdir=scratch / f"py{number}-{r}", progress=False)
                files.append(time.perf_counter() - t)
            name = pathlib.Path(case).name
            print(f"{name}: {args.rounds} rounds; median wall time: command line {1000 * statistics.median(cli):.1f} ms, "
                  f"kosa.run in memory {1000 * statistics.median(memory):.1f} ms, "
                  f"kosa.run with files {1000 * statistics.median(files):.1f} ms")
            print(f"  paired ratio to the command line (median): in memory "
                  f"{statistics.median(m / c for m, c in zip(memory, cli)):.3f}, with files "
                  f"{statistics.median(f / c for f, c in zip(files, cli)):.3f}")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
