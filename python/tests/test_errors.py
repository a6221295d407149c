"""A run that cannot be made, that blows up or that is interrupted raises its
exception with the model's text, and the interpreter goes on."""

import os
import pathlib
import signal
import subprocess
import sys
import textwrap
import time

import numpy as np
import pytest

import kosa
from conftest import SOURCE, dataset_records

REFUSED = [
    # (variables set, the model's stop text)
    ({"iseabreeze": 0}, "no_case"),
    ({"nx": 1}, "nx must be at least 2"),
    ({"dt": -1.0}, "dt must be positive and finite"),
    ({"csnd": float("nan")}, "csnd must be a finite number"),
    ({"ianelastic": 1}, " anelastic - nonlinear"),
    ({"ianelastic": 1, "sb_linear": 0.0}, "anelastic-not-set-up-for-V"),
]


@pytest.mark.parametrize("values,text", REFUSED, ids=[t.strip() for _, t in REFUSED])
def test_a_refused_configuration_raises_the_models_text(values, text, command_line, tmp_path):
    nml = kosa.Namelist().set(**values)
    nml.write(tmp_path / "case.nml")
    cli = command_line(tmp_path / "case.nml")
    assert cli.stop_text() == text
    with pytest.raises(kosa.ConfigurationError) as caught:
        kosa.run(nml)
    assert caught.value.text == text and str(caught.value) == text
    assert caught.value.console.replace("\n", "\r\n").encode("latin-1") == cli.stdout


def test_a_namelist_error_raises_the_readers_message(tmp_path):
    (tmp_path / "bad.nml").write_text("&experiment\n/\n&grid_run\n nx = 101, dz2 = 3\n/\n")
    with pytest.raises(kosa.ConfigurationError) as caught:
        kosa.Namelist.read(tmp_path / "bad.nml")
    assert str(caught.value).startswith(f"error reading namelist group grid_run from {tmp_path / 'bad.nml'}\n"
                                        "In line 2 of namelist grid_run:\nNamelist variable 'dz2' not found")


def test_a_value_of_the_wrong_type_is_refused_at_once():
    nml = kosa.Namelist()
    with pytest.raises(TypeError):
        nml.grid_run.nx = 101.0
    with pytest.raises(TypeError):
        nml.experiment.casename = 3
    with pytest.raises(AttributeError, match="dx is in namelist group grid_run"):
        nml.thermal.dx = 3.0


def test_a_blow_up_carries_the_output_up_to_the_last_finite_time(command_line, tmp_path):
    nml = kosa.Namelist().set(dt=20.0, plot=60.0, timend=1200.0)
    nml.write(tmp_path / "case.nml")
    cli = command_line(tmp_path / "case.nml")
    assert cli.status == 1 and cli.stop_text().startswith("model blown up at time")
    with pytest.raises(kosa.BlownUp) as caught, pytest.warns(kosa.KosaWarning, match="compressible step is unstable"):
        kosa.run(nml)
    assert caught.value.text == cli.stop_text()
    ds = caught.value.dataset
    # The data file holds the blown-up time as well; the Dataset stops before it.
    records = cli.records(ds.sizes["x"])
    per_time = records.shape[0] // (ds.sizes["time"] + 1)
    assert np.array_equal(dataset_records(ds), records[:-per_time])
    assert all(np.isfinite(ds[v].values).all() for v in ("u", "w", "thp", "pip"))


INTERRUPTED = textwrap.dedent("""
    import sys, kosa
    nml = kosa.Namelist()
    nml.grid_run.timend = 100 * 86400.0
    nml.grid_run.plot = float(sys.argv[2])
    try:
        kosa.run(nml, workdir=sys.argv[1])
    except kosa.Interrupted as e:
        print("interrupted after", e.dataset.sizes["time"], "output times")
    print("the interpreter goes on:", sum(range(10)))
""")


# With output times every 300 s the signal may arrive while Python runs the
# run's callback; with none after the first, only the step boundaries see it.
@pytest.mark.parametrize("plot", [300.0, 1.0e9])
def test_ctrl_c_stops_a_long_run_and_the_interpreter_goes_on(plot, tmp_path):
    child = subprocess.Popen([sys.executable, "-c", INTERRUPTED, str(tmp_path), str(plot)], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, env=os.environ)
    # The metadata file appears with the first output time: the run is going.
    metadata = tmp_path / "testcase.json"
    while not metadata.exists() and child.poll() is None:
        time.sleep(0.01)
    child.send_signal(signal.SIGINT)
    out, err = child.communicate(timeout=60)
    assert child.returncode == 0, err.decode()
    lines = out.decode().splitlines()
    assert lines[0].startswith("interrupted after ") and lines[-1] == "the interpreter goes on: 45"
    assert '"status": "interrupted"' in metadata.read_text()


def test_a_ctrl_c_inside_the_output_callback_keeps_that_output_time():
    # Python takes a Ctrl-C wherever its code runs, the run's own callback
    # included: the output time it was handing over is kept all the same.
    nml = kosa.Namelist()
    nml.grid_run.timend = 3600.0
    collector = kosa._run._Collector(False, None)
    keep = collector.on_output
    calls = []

    def interrupted_on_entry(time, *rest):
        calls.append(time)
        if len(calls) == 1:
            raise KeyboardInterrupt
        keep(time, *rest)

    collector.on_output = interrupted_on_entry
    outcome = kosa._run._execute(nml, collector, None, False, False, None)
    with pytest.raises(kosa.Interrupted) as caught:
        kosa._run._finish(nml, outcome, collector, False)
    assert calls == [0.0, 0.0]
    assert caught.value.dataset.sizes["time"] == 1
