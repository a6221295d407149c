"""bench/default-vs-kernel: the interleaving of its runs and the ratio it prints."""

import os
import pathlib
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from script_module import load_script  # noqa: E402

SCRIPT = pathlib.Path(os.environ["KOSA_SOURCE_DIR"]) / "bench" / "default-vs-kernel"


def load():
    return load_script(SCRIPT, "default_vs_kernel")


def test_rounds_alternate_which_program_goes_first(tmp_path):
    calls = []

    def runner(argv, cwd, cpu):
        calls.append((argv, cpu))
        return 1.0, 1.0, 0

    load().measure("/k/kosa", "/k/kernel", "/c/default.nml", 3, 7, tmp_path, runner)
    kosa = (["/k/kosa", "--threads", "1", "/c/default.nml"], 7)
    kernel = (["/k/kernel"], 7)
    assert calls == [kosa, kernel, kernel, kosa, kosa, kernel]


def test_ratio_is_the_median_of_each_rounds_pair():
    # A loaded second round slows both of its runs; the pairs' ratios are
    # 1/2, 1/2 and 3/4, so their median is 1/2, where the ratio of the
    # medians (1.5 over 2) would be 3/4.
    times = {"kosa": [(1.0, 1.0), (4.0, 2.0), (1.5, 1.5)], "kernel": [(2.0, 2.0), (8.0, 4.0), (2.0, 2.0)]}
    result = load().summary(times)
    assert result["ratio"] == (0.5, 0.5)
    assert result["kosa"] == (1.5, 1.5) and result["kernel"] == (2.0, 2.0)


def test_a_failing_program_stops_the_measurement_with_its_status(tmp_path):
    def runner(argv, cwd, cpu):
        return 0.1, 0.1, 3 if argv[0].endswith("kernel") else 0

    with pytest.raises(RuntimeError, match="kernel ended with status 3"):
        load().measure("/k/kosa", "/k/kernel", "/c/default.nml", 2, 0, tmp_path, runner)


def test_the_command_prints_the_ratio_of_real_runs(tmp_path):
    kernel = tmp_path / "kernel"
    kernel.write_text("#!/bin/sh\nexit 0\n")
    kernel.chmod(0o755)
    out = subprocess.run([str(SCRIPT), os.environ["KOSA_BINARY"], str(kernel), "--rounds", "2"],
                         capture_output=True, text=True, check=True).stdout
    lines = out.splitlines()
    assert lines[0].startswith("default run against the reference kernel: 2 interleaved rounds on core ")
    assert lines[3].startswith("  ratio kosa / kernel (median of the rounds): wall ")
    failed = subprocess.run([str(SCRIPT), "/bin/false", str(kernel), "--rounds", "1"], capture_output=True, text=True)
    assert failed.returncode != 0 and "kosa ended with status 1" in failed.stderr
