"""Runs in several threads of one interpreter give the bits of serial runs."""

import os
import threading

import numpy as np

import kosa
from conftest import CASES, dataset_records


def test_runs_in_threads_equal_serial_runs():
    chosen = [c for c in CASES if c.stem in ("default", "warm_thermal", "cold_block", "heat_source")]
    serial = [dataset_records(kosa.run(c)) for c in chosen]
    threaded = [None] * len(chosen)

    def member(j):
        threaded[j] = dataset_records(kosa.run(chosen[j]))

    workers = [threading.Thread(target=member, args=(j,)) for j in range(len(chosen))]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    for case, a, b in zip(chosen, serial, threaded):
        assert b is not None and np.array_equal(a, b), case.stem


def test_the_steps_threads_give_the_same_bits(command_line, tmp_path):
    nml = kosa.Namelist.read([c for c in CASES if c.stem == "warm_thermal"][0]).set(nx=201, nz=122, timend=120.0)
    nml.write(tmp_path / "big.nml")
    cli = command_line(tmp_path / "big.nml", "--threads", "3")
    one, four = kosa.run(nml, threads=1), kosa.run(nml, threads=4)
    assert np.array_equal(dataset_records(one), dataset_records(four))
    assert np.array_equal(dataset_records(one), cli.records(199))


def test_a_second_run_of_a_case_in_the_same_directory_is_refused(tmp_path):
    nml = kosa.Namelist().set(timend=3600.0)
    holding = kosa.stream(nml, workdir=tmp_path)
    next(holding)  # the first run holds the case's lock while its reader waits
    try:
        try:
            kosa.run(nml, workdir=tmp_path)
            raise AssertionError("the second run was not refused")
        except kosa.RunStopped as e:
            assert e.fatal and e.exit_status == 2
            assert e.text.startswith(f"another run is writing {tmp_path / 'testcase.ctl'} and")
            assert e.text.endswith(f"{tmp_path / 'testcase.lock'} is held by process {os.getpid()}")
        # In memory nothing is shared: the same case runs at once.
        assert kosa.run(nml).sizes["time"] == 13
    finally:
        holding.close()
