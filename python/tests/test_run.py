"""kosa.run and kosa.stream against the command line's run of the same namelist."""

import json
import os

import numpy as np
import pytest
import xarray as xr

import kosa
from conftest import CASES, dataset_records


@pytest.mark.parametrize("case", CASES, ids=[c.stem for c in CASES])
def test_dataset_is_the_data_file_bit_for_bit(case, command_line):
    cli = command_line(case)
    assert cli.status == 0
    ds = kosa.run(kosa.Namelist.read(case))
    assert np.array_equal(dataset_records(ds), cli.records(ds.sizes["x"]))
    # The console transcript is the command line's standard output.
    assert ds.attrs["console"].replace("\n", "\r\n").encode("latin-1") == cli.stdout
    assert ds.attrs["status"] == "completed"


def test_dataset_has_the_form_of_the_netcdf_file(command_line, tmp_path):
    case = [c for c in CASES if c.stem == "warm_thermal"][0]
    cli = command_line(case, "--netcdf")
    ds = kosa.run(case)
    with xr.open_dataset(cli.dir / f"{cli.case}.nc", decode_times=False) as nc:
        assert list(ds.data_vars) == list(nc.data_vars)
        assert dict(ds.sizes) == dict(nc.sizes)
        for name in list(nc.variables):
            assert ds[name].dtype == nc[name].dtype, name
            assert ds[name].attrs == nc[name].attrs, name
            assert np.array_equal(ds[name].values.view(np.uint8), nc[name].values.view(np.uint8)), name
        for name, value in nc.attrs.items():
            assert name in ds.attrs, name
            assert type(ds.attrs[name]) is type(value) and ds.attrs[name] == value, name


def test_streamed_times_are_the_output_times():
    nml = kosa.Namelist()
    nml.grid_run.timend = 1800.0
    nml.grid_run.plot = 600.0
    whole = kosa.run(nml)
    streamed = list(kosa.stream(nml))
    assert [float(one.time[0]) for one in streamed] == [0.0, 600.0, 1200.0, 1800.0]
    assert all(one.sizes["time"] == 1 for one in streamed)
    joined = xr.concat(streamed, "time")
    for name in whole.data_vars:
        assert np.array_equal(joined[name].values.view(np.uint32), whole[name].values.view(np.uint32)), name


def test_leaving_a_stream_stops_the_run_at_once(tmp_path):
    # Ten days with no output time after the first: only the step boundary
    # after the reader has gone can end the run early.
    nml = kosa.Namelist().set(timend=10 * 86400.0, plot=10 * 86400.0)
    times = kosa.stream(nml, workdir=tmp_path)
    next(times)
    times.close()
    metadata = json.loads((tmp_path / "testcase.json").read_text())
    assert metadata["status"] == "interrupted" and metadata["output_times"] == [0.0]
    # The model's thread has ended: another run goes on as usual.
    nml.grid_run.timend = 600.0
    nml.grid_run.plot = 300.0
    assert kosa.run(nml).sizes["time"] == 3


def test_a_run_in_memory_writes_nothing(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    kosa.run(None)
    assert os.listdir(tmp_path) == []


def test_workdir_gets_the_command_lines_files(command_line, tmp_path):
    case = [c for c in CASES if c.stem == "cold_block"][0]
    cli = command_line(case)
    kosa.run(case, workdir=tmp_path / "py", netcdf=True)
    for suffix in (".ctl", ".dat"):
        ours = (tmp_path / "py" / f"{cli.case}{suffix}").read_bytes()
        assert ours == (cli.dir / f"{cli.case}{suffix}").read_bytes(), suffix
    assert sorted(os.listdir(tmp_path / "py")) == sorted(f"{cli.case}{s}" for s in (".ctl", ".dat", ".json", ".nc"))


@pytest.mark.parametrize("in_memory", [False, True], ids=["workdir", "in_memory"])
def test_a_restarted_run_continues_bit_for_bit(in_memory, tmp_path, monkeypatch):
    nml = kosa.Namelist.read([c for c in CASES if c.stem == "cooling_zone"][0])
    whole = kosa.run(nml)
    first = nml.copy()
    first.grid_run.timend = float(whole.time[len(whole.time) // 2])
    case = nml.experiment.casename
    if in_memory:
        # Only the files asked for, in the working directory.
        monkeypatch.chdir(tmp_path)
        kosa.run(first, write_restart=True, netcdf=True)
        assert sorted(os.listdir(tmp_path)) == [f"{case}.nc", f"{case}.restart.nc"]
    else:
        kosa.run(first, workdir=tmp_path, write_restart=True)
    rest = kosa.run(nml, restart=tmp_path / f"{case}.restart.nc")
    later = whole.sel(time=rest.time)
    for name in whole.data_vars:
        assert np.array_equal(rest[name].values.view(np.uint32), later[name].values.view(np.uint32)), name


def test_verbose_prints_the_console_as_it_goes(capsys, command_line):
    cli = command_line(CASES[0])
    ds = kosa.run(CASES[0], verbose=True)
    printed = capsys.readouterr().out
    assert printed == ds.attrs["console"] == cli.stdout.decode("latin-1").replace("\r\n", "\n")


def test_the_interpreters_floating_point_mode_is_left_as_it_was():
    # The model flushes subnormal numbers to zero while it runs; the
    # interpreter's own arithmetic afterwards keeps them.
    tiny = np.array([1.0e-39], dtype=np.float32)
    kosa.run(kosa.Namelist().set(timend=60.0, plot=60.0))
    assert (tiny * np.float32(1.0))[0] == tiny[0] != 0.0
