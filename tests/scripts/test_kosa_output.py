"""The scripts' reader of kosa's output (scripts/kosa_output) on real runs of
the built kosa: every grid the model allows, the GrADS pair against the
NetCDF file, metadata a time behind the pair, the sounding, the fronts."""

import json
import math
import os
import shutil
import subprocess
import sys

import numpy as np
import pytest

SOURCE = os.environ["KOSA_SOURCE_DIR"]
KOSA = os.environ["KOSA_BINARY"]
sys.path.insert(0, os.path.join(SOURCE, "scripts"))
import kosa_output  # noqa: E402

GROUPS = list(kosa_output.groups())  # in reading order, as the built kosa declares them


def namelist(**groups):
    """A namelist of every group; keyword = the text inside a group."""
    return "".join(f"&{g}\n {groups.get(g, '')}\n/\n" for g in GROUPS)


def run_kosa(directory, text, *options):
    os.makedirs(directory, exist_ok=True)
    path = os.path.join(directory, "case.nml")
    with open(path, "w") as f:
        f.write(text)
    with open(os.path.join(directory, "console.txt"), "w") as out:
        subprocess.run([KOSA, *options, path], cwd=directory, stdout=out, stderr=subprocess.DEVNULL, check=True)


def records(dat, nvars, nz, nx):
    """The data file read apart from the reader: [t, var, k, i]."""
    raw = np.fromfile(dat, dtype="<f4").reshape(-1, nvars, nz, nx + 2)
    assert (raw[..., 0].view("<i4") == 4 * nx).all() and (raw[..., -1].view("<i4") == 4 * nx).all()
    return raw[..., 1:-1]


# name, grid_run, nx and nz of the namelist
GRIDS = [
    ("default", "timend = 900., plot = 300.", 101, 84),
    ("one_level", "nz = 3, timend = 600., plot = 300.", 101, 3),
    ("one_column", "nx = 3, nz = 12, timend = 60., plot = 30.", 3, 12),
    ("odd_spacing", "nx = 21, nz = 9, dx = 333.3, dz = 77.7, dt = 0.5, timend = 30., plot = 7.5", 21, 9),
]


@pytest.fixture(scope="module", params=GRIDS, ids=[g[0] for g in GRIDS])
def grid_run(request, tmp_path_factory):
    name, grid, nx, nz = request.param
    where = str(tmp_path_factory.mktemp(name))
    run_kosa(where, namelist(experiment=f"casename = '{name}'", grid_run=grid), "--netcdf")
    return name, where, nx, nz


def test_every_grid_reads_as_the_data_file_holds_it(grid_run):
    name, where, nx, nz = grid_run
    run = kosa_output.Run(os.path.join(where, name + ".ctl"))
    meta = json.load(open(os.path.join(where, name + ".json")))
    assert (run.nx, run.nz) == (nx, nz)
    assert run.times == meta["output_times"] and run.nt == len(meta["output_times"])
    # The model's spacing is a float32, printed shortest in the metadata.
    dx, dz = (float(np.float32(meta["namelist"]["grid_run"][d]["value"])) for d in ("dx", "dz"))
    assert run.x == [(i - 1.5) * dx for i in range(2, nx)]
    assert run.z == [(k - 1.5) * dz for k in range(2, nz)]
    data = records(os.path.join(where, name + ".dat"), len(run.fields.names), nz - 2, nx - 2)
    assert data.shape[0] == run.nt
    for v, field in enumerate(run.fields.names):
        assert np.array_equal(run.array(field).view("u4"), data[:, v].view("u4")), field
        assert np.array_equal(np.array(run.fields.field(run.nt - 1, field)).view("u4"), data[-1, v].view("u4"))
    assert run.status() == ("completed", "")
    assert kosa_output.parse_ctl(run.ctl_path)["levels"] == pytest.approx([z / 1000 for z in run.z], abs=5e-4)


def test_the_netcdf_file_reads_as_the_pair(grid_run):
    name, where, nx, nz = grid_run
    pair = kosa_output.Run(os.path.join(where, name + ".ctl"))
    nc = kosa_output.Run(os.path.join(where, name + ".nc"))
    assert (nc.nx, nc.nz, nc.nt, nc.times, nc.x, nc.z) == (pair.nx, pair.nz, pair.nt, pair.times, pair.x, pair.z)
    assert nc.fields.names == pair.fields.names
    for field in pair.fields.names:
        assert np.array_equal(nc.array(field).view("u4"), pair.array(field).view("u4")), field
    assert nc.parameter("dt") == pair.parameter("dt") and nc.parameter("casename") == name
    assert nc.status() == ("completed", "") and nc.summary() == pair.summary()


def test_metadata_a_time_behind_the_pair(tmp_path):
    """A kill or a full disk between the pair's commit and the metadata's
    leaves the .json one output time short: the reader and the sweep's table
    still take every time of the pair."""
    where = str(tmp_path)
    run_kosa(where, namelist(experiment="casename = 'behind'", grid_run="nx = 21, nz = 9, timend = 90., plot = 30."))
    whole = kosa_output.Run(where).summary()
    meta_path = os.path.join(where, "behind.json")
    meta = json.load(open(meta_path))
    meta["output_times"] = meta["output_times"][:-1]
    meta["status"] = "running"
    json.dump(meta, open(meta_path, "w"))
    run = kosa_output.Run(where)
    assert run.times == [0.0, 30.0, 60.0, 90.0]
    row = run.summary()
    assert row["last_time_s"] == 90.0 and row["output_times"] == 4
    assert {k: row[k] for k in row if k.startswith(("max", "time"))} == \
        {k: whole[k] for k in whole if k.startswith(("max", "time"))}


def test_the_sounding_is_the_one_the_run_printed(tmp_path):
    where = str(tmp_path)
    run_kosa(where, namelist(experiment="casename = 'sounding'", grid_run="nx = 11, nz = 10, timend = 10., plot = 10.",
                             environ="usurf = 3., shear1 = 0.001"))
    run = kosa_output.Run(where)
    sounding = run.sounding()
    assert sounding["source"] == "console" and sorted(sounding["theta"]) == list(range(2, 10))
    console = open(os.path.join(where, "console.txt")).read().split("\n")
    for k in range(2, 10):
        words = next(line.split() for line in console if line.split()[:3] == ["k", str(k), "tinit"])
        assert (sounding["theta"][k], sounding["u"][k]) == (float(words[3]), float(words[5]))
    assert sounding["theta"][2] == 300.0 and sounding["u"][9] > sounding["u"][2] == 3.0
    assert sounding["zu"][2] == 125.0 and sounding["zw"][3] == 250.0 and 0.9 < sounding["pib"][2] < 1.0
    # Without the console the fields stand in: th - thp and pi - pip of the first time.
    os.remove(os.path.join(where, "console.txt"))
    fallback = kosa_output.Run(where).sounding()
    assert fallback["source"] == "fields"
    for k in range(2, 10):
        assert fallback["theta"][k] == pytest.approx(sounding["theta"][k], abs=1e-4)
        assert fallback["pib"][k] == pytest.approx(sounding["pib"][k], abs=1e-6)
        assert fallback["u"][k] == pytest.approx(sounding["u"][k], abs=1e-5)


X = [0.0, 1.0, 2.0, 3.0, 4.0]
FRONTS = [  # theta' along the level, threshold, the front's x
    ([-3.0, -2.0, -1.0, 0.0, 0.0], -1.5, 1.5),  # between columns 1 and 2
    ([-3.0, -2.0, -1.0, -0.5, 0.0], -1.0, 2.0),  # on a column exactly
    ([-3.0, 0.0, -2.0, 0.0, 0.0], -1.0, 2.5),  # the outermost cold patch, not the first
    ([-3.0, -3.0, -3.0, -3.0, -3.0], -1.0, 4.0),  # cold to the last column
    ([0.0, -0.5, 0.0, 0.0, 0.0], -1.0, None),  # nowhere that cold
    ([-3.0, -3.0, float("nan"), 0.0, 0.0], -1.0, None),  # a blown-up field
]


@pytest.mark.parametrize("row,threshold,want", FRONTS)
def test_gust_front(row, threshold, want):
    assert kosa_output.gust_front(row, X, threshold) == want


@pytest.mark.parametrize("row,want", [
    ([1.0, 1.0, -1.0, -1.0, 0.0], 1.5),  # the strongest convergence, on the face
    ([0.0, 1.0, 2.0, 3.0, 4.0], None),  # divergent everywhere
    ([1.0, float("nan"), 0.0, 0.0, 0.0], None),
])
def test_sea_breeze_front(row, want):
    assert kosa_output.sea_breeze_front(row, X) == want


@pytest.mark.parametrize("values,threshold", [
    ({"icoolzone": 2, "cz_ampl": 4.5}, -0.9),
    ({"icoolzone": 1, "cz_ampl": 3.0}, -0.6),
    ({"ithermal": 1, "delt": -15.0}, -3.0),
    ({"ithermal": 1, "delt": 3.0}, -1.0),  # a warm bubble has no cold pool
    ({}, -1.0),
])
def test_the_gust_front_threshold_follows_the_case(values, threshold):
    assert kosa_output.gust_front_threshold(values.get) == pytest.approx(threshold)


@pytest.mark.parametrize("name,want", [
    ("grid_run_nx", ("grid_run", "nx")), ("grid_run.nx", ("grid_run", "nx")),
    ("rotunno_seabreeze_sb_x0", ("rotunno_seabreeze", "sb_x0")), ("experiment_casename", ("experiment", "casename")),
    ("kosa_version", None), ("status", None), ("thermalx", None),
])
def test_attribute_names(name, want):
    assert kosa_output.split_attribute_name(name) == want


def test_a_directory_of_several_runs_reads_the_case_its_console_names(tmp_path):
    where = str(tmp_path)
    run_kosa(where, namelist(experiment="casename = 'zeta'", grid_run="nx = 11, nz = 5, timend = 2., plot = 1."))
    shutil.copy(os.path.join(where, "zeta.ctl"), os.path.join(where, "alpha.ctl"))
    assert kosa_output.find_ctl(where) == os.path.join(where, "zeta.ctl")
    assert kosa_output.Run(where).case == "zeta"
    assert kosa_output.find_ctl(where, "alpha") == os.path.join(where, "alpha.ctl")


@pytest.mark.parametrize("text,want", [
    (namelist(experiment="casename = 'zeta'"), "zeta"),
    (namelist(experiment="CaseName='two words' ! a comment"), "two"),
    (namelist(experiment='casename = "dq"'), "dq"),
    (namelist(experiment="! casename = 'not'"), "testcase"),
    (namelist(grid_run="nx = 11"), "testcase"),
    ("$experiment\n casename = 'old'\n$end\n", "old"),
])
def test_the_case_name_a_namelist_gives(text, want):
    assert kosa_output.namelist_casename(text) == want



@pytest.mark.parametrize("big,want", [
    (4.5, [0.1, 0.2, 0.3, 0.5, 1, 2, 3, 5]),  # the cold pool's core has colours above 2 K
    (0.7, [0.02, 0.03, 0.05, 0.1, 0.2, 0.3, 0.5, 1]),
    (3.0, [0.05, 0.1, 0.2, 0.3, 0.5, 1, 2, 3]),  # a round largest value is the top level
    (9.5, [0.2, 0.3, 0.5, 1, 2, 3, 5, 10]),
    (0.0, [0.02, 0.03, 0.05, 0.1, 0.2, 0.3, 0.5, 1]),  # no signal: levels of 1 K
    (float("nan"), [0.02, 0.03, 0.05, 0.1, 0.2, 0.3, 0.5, 1]),
])
def test_the_shading_levels_span_the_field(big, want):
    assert kosa_output.shading_levels(big) == pytest.approx(want)


@pytest.mark.parametrize("peaks,want", [
    ([3.0, 2.0, 0.5, 0.31, 0.29, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0], 5),  # signal to 3.5 km: a quarter more, whole km
    ([3.0, 0.1, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0], 1),  # a sliver near the ground
    ([0.0] * 11 + [1.0], None),  # signal at the top: the whole column
    ([3.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 2.0], None),
    ([0.0] * 12, None),  # no signal
])
def test_the_height_range_follows_the_signal(peaks, want):
    z_km = [0.5 + k for k in range(12)]  # levels at 0.5, 1.5, ... 11.5 km
    assert kosa_output.signal_top_km(z_km, peaks) == want


def test_the_pictures_take_levels_and_height_from_the_whole_run(grid_run):
    run = kosa_output.Run(grid_run[1])
    peaks = run.theta_peaks()
    data = run.array("thp")
    assert peaks == pytest.approx(np.abs(data).max(axis=(0, 2)).tolist())
    assert run.shading_levels() == kosa_output.shading_levels(float(np.abs(data).max()))


@pytest.mark.parametrize("big,want", [
    (1.0568, 0.25),  # the default sea breeze's u': 0.21 rounds up to 0.25
    (0.02438, 0.005),
    (5.0, 1.0),  # five levels of exactly big / 5
    (7.6, 2.0),  # 1.52 is past 1.5
    (41.0, 10.0),  # past 8: the next power of ten
    (0.0, 1.0), (-1.0, 1.0), (float("nan"), 1.0), (float("inf"), 1.0),  # nothing to cover
])
def test_the_contour_interval_covers_the_field_in_five_round_steps(big, want):
    assert kosa_output.interval(big) == want


@pytest.mark.parametrize("nt,want", [
    (25, [4, 8, 12, 16, 20, 24]),  # 20, 40, ... 120 min of the default run
    (21, [5, 8, 11, 14, 17, 20]),  # three apart: 150, 240, ... 600 s of a 30 s output
    (31, [5, 10, 15, 20, 25, 30]),
    (6, [0, 1, 2, 3, 4, 5]), (2, [0, 1]), (1, [0]),  # all of them when fewer
])
def test_the_panels_are_evenly_spaced_up_to_the_last(nt, want):
    assert kosa_output.panel_times(nt) == want


@pytest.mark.parametrize("top,want", [(3.0, 4), (2.5, 3), (0.1, 2), (50.0, 12), (None, 12)])
def test_a_picture_shows_the_levels_up_to_its_top(top, want):
    z_km = [0.5 + k for k in range(12)]  # levels at 0.5, 1.5, ... 11.5 km
    assert kosa_output.levels_up_to(z_km, top) == want


def test_the_contour_intervals_are_those_of_the_section_drawn(grid_run):
    run = kosa_output.Run(grid_run[1])
    up, w = np.abs(run.array("up")), np.abs(run.array("w"))
    last = run.nt - 1
    low = kosa_output.levels_up_to([z / 1000 for z in run.z], 1.0)
    assert run.contour_intervals([last]) == {"up": kosa_output.interval(float(up[last].max())),
                                             "w": kosa_output.interval(float(w[last].max()))}
    times = [0, last]
    assert run.contour_intervals(times, 1.0) == {"up": kosa_output.interval(float(up[times, :low].max())),
                                                 "w": kosa_output.interval(float(w[times, :low].max()))}


def plot_info(ctl, ztop):
    return subprocess.run(["/usr/bin/python3", os.path.join(SOURCE, "scripts", "kosa-run"), "plot-info", ctl, ztop],
                          capture_output=True, text=True, check=True).stdout


@pytest.mark.parametrize("ztop", ["auto", "all", "1"])
def test_plot_info_gives_the_pictures_panels_and_contours(grid_run, ztop):
    name, where = grid_run[0], grid_run[1]
    said = plot_info(os.path.join(where, name + ".ctl"), ztop)
    lines = {line.split(" ", 1)[0] + (" " + line.split()[1] if line.startswith("contours") else ""): line
             for line in said.splitlines()}
    run = kosa_output.Run(where)
    top = {"auto": run.auto_top_km(), "all": None, "1": 1.0}[ztop]
    panel = kosa_output.panel_times(run.nt)
    last, panels = run.contour_intervals([run.nt - 1], top), run.contour_intervals(panel, top)
    assert lines["panel"] == "panel " + " ".join(str(t + 1) for t in panel)
    assert lines["contours last"] == f"contours last {last['up']:g} {last['w']:g}"
    assert lines["contours panel"] == f"contours panel {panels['up']:g}"


@pytest.fixture(scope="module")
def warm_bubble(tmp_path_factory):
    """The control file of a warm bubble at 3 km: its winds below 1 km are
    weaker than aloft."""
    where = tmp_path_factory.mktemp("bubble")
    run_kosa(str(where), namelist(
        experiment="casename = 'bubble'", grid_run="nx = 41, nz = 32, dx = 200., dz = 200., timend = 300., plot = 60.",
        environ="bvpbl = 0., bvtropo = 0.", thermal="ithermal = 1, delt = 3., radx = 2000., radz = 2000., zcnt = 3000.",
        rotunno_seabreeze="iseabreeze = 0"))
    return str(where / "bubble.ctl")


def test_the_contours_follow_the_height_drawn(warm_bubble):
    """A picture of the bubble's lowest km is contoured on its own intervals."""
    ctl = warm_bubble
    low = [line for line in plot_info(ctl, "1").splitlines() if line.startswith("contours last")]
    whole = [line for line in plot_info(ctl, "all").splitlines() if line.startswith("contours last")]
    run = kosa_output.Run(ctl)
    c = run.contour_intervals([run.nt - 1], 1.0)
    assert low == [f"contours last {c['up']:g} {c['w']:g}"]
    assert low != whole


def test_the_report_contours_its_frames_up_to_their_top(warm_bubble, tmp_path):
    """scripts/report's frames of a warm bubble drawn up to 1 km take the
    intervals of that section, which differ from the whole column's."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from script_module import load_script
    report = load_script(os.path.join(SOURCE, "scripts", "report"), "report")
    run = kosa_output.Run(warm_bubble)
    frames, _, contours = report.animation_frames(run, str(tmp_path), 1.0, 120)
    assert len(frames) == run.nt
    assert contours == run.contour_intervals(range(run.nt), 1.0) != run.contour_intervals(range(run.nt), None)
