"""kosa.open reads a finished run into kosa.run's form; kosa.sweep gives the
summary quantities of scripts/sweep."""

import csv
import subprocess

import numpy as np
import pytest

import kosa
from conftest import CASES, KOSA, SOURCE


def case(name):
    return [c for c in CASES if c.stem == name][0]


@pytest.mark.parametrize("suffix", [".ctl", ".nc"])
def test_open_reads_a_run_into_the_form_of_run(suffix, command_line):
    cli = command_line(case("cooling_zone"), "--netcdf")
    opened = kosa.open(cli.dir / f"{cli.case}{suffix}")
    ran = kosa.run(case("cooling_zone"))
    assert list(opened.data_vars) == list(ran.data_vars)
    for name in list(ran.variables):
        assert opened[name].attrs == ran[name].attrs, name
        assert np.array_equal(opened[name].values.view(np.uint8), ran[name].values.view(np.uint8)), name
    assert opened.attrs["status"] == "completed"
    assert opened.attrs["grid_run_nx"] == ran.attrs["grid_run_nx"]


def test_sweep_gives_the_summary_of_scripts_sweep(tmp_path):
    parameters = {"cz_ampl": [3.0, 4.5], "cz_depth": [1500.0, 2500.0]}
    done = subprocess.run([str(SOURCE / "scripts" / "sweep"), "-o", str(tmp_path / "sweep"), "--kosa", str(KOSA),
                           str(case("cold_block")), "cz_ampl=3,4.5", "cz_depth=1500,2500"],
                          capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stderr
    with open(tmp_path / "sweep" / "summary.csv", newline="") as f:
        table = list(csv.DictReader(f))
    ds = kosa.sweep(kosa.Namelist.read(case("cold_block")), parameters, jobs=4)
    assert dict(ds.sizes)["cz_ampl"] == 2 and dict(ds.sizes)["cz_depth"] == 2
    columns = [c for c, _ in kosa._sweep.SUMMARY]
    for row in table:
        member = ds.sel(cz_ampl=float(row["cz_ampl"]), cz_depth=float(row["cz_depth"]))
        for column in columns:
            ours = member[column].item()
            shown = f"{ours:.9g}" if isinstance(ours, float) else str(ours)
            assert shown == row[column], (column, row)
    # The members' fields are kosa.run's of the member's namelist.
    one = kosa.Namelist.read(case("cold_block")).set(cz_ampl=4.5, cz_depth=1500.0)
    alone = kosa.run(one)
    assert np.array_equal(ds.thp.sel(cz_ampl=4.5, cz_depth=1500.0).values, alone.thp.values)


def test_a_failing_member_is_a_row_of_its_own():
    ds = kosa.sweep(kosa.Namelist.read(case("cold_block")), {"dt": [1.0, -1.0]}, fields=False)
    assert list(ds.status.values) == ["completed", "stopped"]
    assert ds.stop_text.sel(dt=-1.0).item() == "dt must be positive and finite"


def test_open_reads_a_pair_without_its_metadata(command_line):
    cli = command_line(case("warm_thermal"))
    (cli.dir / f"{cli.case}.json").unlink()
    opened = kosa.open(cli.dir / f"{cli.case}.ctl")
    ran = kosa.run(case("warm_thermal"))
    assert list(opened.data_vars) == list(ran.data_vars)
    for name in ran.data_vars:
        assert np.array_equal(opened[name].values.view(np.uint32), ran[name].values.view(np.uint32)), name
    assert np.allclose(opened.x.values, ran.x.values) and np.allclose(opened.z.values, ran.z.values)
