"""What the tests of the package share: the built program, the ready cases,
and the command line's run of a namelist to compare with."""

import os
import pathlib
import subprocess

import numpy as np
import pytest

SOURCE = pathlib.Path(os.environ.get("KOSA_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
KOSA = pathlib.Path(os.environ.get("KOSA_BINARY", SOURCE / "build" / "kosa"))
CASES = sorted((SOURCE / "cases").glob("*.nml"))


class CommandLineRun:
    """The real kosa run on a namelist file in a directory of its own."""

    def __init__(self, directory, namelist, *options):
        self.dir = pathlib.Path(directory)
        self.dir.mkdir(parents=True, exist_ok=True)
        done = subprocess.run([str(KOSA), *options, str(namelist)], cwd=self.dir, capture_output=True, check=False)
        self.status = done.returncode
        self.stdout = done.stdout
        self.stderr = done.stderr.decode("latin-1")
        ctl = sorted(self.dir.glob("*.ctl"))
        self.case = ctl[0].stem if ctl else None

    def records(self, nx):
        """The data file's level records, [record, column] as raw 32-bit words."""
        raw = np.fromfile(self.dir / f"{self.case}.dat", dtype=np.uint32)
        rows = raw.reshape(-1, nx + 2)
        assert (rows[:, 0] == 4 * nx).all() and (rows[:, -1] == 4 * nx).all()
        return rows[:, 1:-1]

    def stop_text(self):
        lines = [line for line in self.stderr.splitlines() if line.startswith("STOP ")]
        return lines[-1][len("STOP "):] if lines else None


def dataset_records(ds):
    """A Dataset's fields as the data file's records: time, field, level."""
    names = list(ds.data_vars)
    if ds.sizes["time"] == 0:
        return np.zeros((0, ds.sizes["x"]), np.uint32)
    stacked = np.stack([ds[n].values for n in names], axis=1)
    return np.ascontiguousarray(stacked).reshape(-1, ds.sizes["x"]).view(np.uint32)


@pytest.fixture
def command_line(tmp_path):
    def make(namelist, *options, name="cli"):
        return CommandLineRun(tmp_path / name, namelist, *options)
    return make
