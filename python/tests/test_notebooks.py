"""The notebooks run from top to bottom (jupyter nbconvert --execute), every
plotting cell draws its figure, and each is rendered to HTML with them."""

import os
import pathlib
import re
import subprocess
import sys

import nbformat
import pytest

from conftest import SOURCE

NOTEBOOKS = sorted((SOURCE / "notebooks").glob("*.ipynb"))
# Where the executed notebooks and their HTML go (make test: build/notebooks),
# never beside the notebooks themselves.
OUT_VARIABLE = "KOSA_NOTEBOOK_OUT"


@pytest.fixture(scope="module")
def out(tmp_path_factory):
    return pathlib.Path(os.environ[OUT_VARIABLE]) if os.environ.get(OUT_VARIABLE) else tmp_path_factory.mktemp("nb")


# A cell that makes a figure: a plot method, a new figure, or a figure displayed.
DRAWS = re.compile(r"\.plot[.(]|plt\.(subplots|figure)\(|display\(fig")


def draws(cell):
    return cell.cell_type == "code" and DRAWS.search(cell.source) is not None


def nbconvert(*args):
    env = dict(os.environ, PYDEVD_DISABLE_FILE_VALIDATION="1")
    # The kernel draws with Jupyter's inline backend, never a backend of the environment's.
    env.pop("MPLBACKEND", None)
    done = subprocess.run([sys.executable, "-m", "nbconvert", *args], capture_output=True, text=True, env=env)
    assert done.returncode == 0, done.stderr[-3000:]


def test_there_are_the_three_notebooks_and_they_keep_no_output():
    assert {n.stem for n in NOTEBOOKS} >= {"sea_breeze", "thermals_and_density_currents", "sweep"}
    # The figures are made by running them, not stored with them.
    for notebook in NOTEBOOKS:
        cells = nbformat.read(notebook, 4).cells
        assert all(not c.get("outputs") and c.get("execution_count") is None for c in cells if c.cell_type == "code")


@pytest.mark.parametrize("notebook", NOTEBOOKS, ids=[n.stem for n in NOTEBOOKS])
def test_notebook_runs_and_draws_every_figure(notebook, out):
    out.mkdir(parents=True, exist_ok=True)
    nbconvert("--to", "notebook", "--execute", "--ExecutePreprocessor.timeout=600", "--output-dir", str(out),
              str(notebook))
    executed = nbformat.read(out / notebook.name, 4)
    images = 0
    for n, cell in enumerate(executed.cells):
        pictures = sum("image/png" in o.get("data", {}) for o in cell.get("outputs", []))
        assert not any(o.output_type == "error" for o in cell.get("outputs", [])), n
        if draws(cell):
            assert pictures >= 1, f"cell {n} draws no figure"
        images += pictures
    nbconvert("--to", "html", "--output-dir", str(out), str(out / notebook.name))
    html = (out / notebook.with_suffix(".html").name).read_text()
    assert html.count("<img") == images >= sum(map(draws, executed.cells))
