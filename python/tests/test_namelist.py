"""kosa.Namelist: the model's variables and defaults, read and written as files."""

import os

import kosa
from conftest import CASES


def test_the_defaults_are_the_default_case():
    default = [c for c in CASES if c.stem == "default"][0]
    assert kosa.Namelist.read(default) == kosa.Namelist()
    nml = kosa.Namelist()
    assert (nml.grid_run.nx, nml.grid_run.dt, nml.experiment.casename) == (101, 1.0, "testcase")
    assert nml.rotunno_seabreeze.iseabreeze == 1 and nml["sb_latitude"] == 60.0


def test_a_written_namelist_reads_back_the_same(tmp_path):
    for case in CASES:
        nml = kosa.Namelist.read(case)
        nml.write(tmp_path / "copy.nml")
        assert kosa.Namelist.read(tmp_path / "copy.nml") == nml, case.stem
    odd = kosa.Namelist().set(casename="it's", dx=0.1, eps=1e-7, sb_ampl=3.0e-38, cz_ampl=1 / 3)
    odd.write(tmp_path / "odd.nml")
    assert kosa.Namelist.read(tmp_path / "odd.nml") == odd


def test_variables_by_group_and_by_name():
    nml = kosa.Namelist()
    nml.thermal.delt = 2
    nml["grid_run.dt"] = 0.5
    assert nml.thermal.delt == 2.0 and isinstance(nml.thermal.delt, float) and nml.grid_run.dt == 0.5
    assert nml.changed() == {"grid_run.dt": 0.5, "thermal.delt": 2.0}
    assert nml.copy() == nml and nml != kosa.Namelist()


def test_the_variables_and_their_documentation_are_the_parameter_table():
    import json
    import subprocess
    from conftest import KOSA
    table = [json.loads(line.rstrip(",")) for line in
             subprocess.run([str(KOSA), "--parameters"], capture_output=True, text=True, check=True).stdout.splitlines()
             if line.startswith("  {")]
    rows = kosa.parameters()
    assert [{k: r[k] for k in t} for r, t in zip(rows, table)] == table and len(rows) == len(table)
    assert kosa.Namelist().numerics.eps == 0.005
    assert [(g, n) for g, n, _ in kosa.Namelist().items()] == [(t["group"], t["name"]) for t in table]
    dt = [t for t in table if t["name"] == "dt"][0]
    assert kosa.Namelist().grid_run.doc("dt") == f"grid_run.dt (real, default 1.0) [s]: {dt['meaning']}; {dt['range']}"


def test_a_group_that_may_be_absent_is_written_only_when_needed(monkeypatch):
    # Two groups of cases added later, which a namelist may leave out.  One
    # left out before a written one would hide it: the reader's search for
    # the missing group reads the rest of the text.
    from kosa import _namelist
    real = _namelist.parameters()
    later = [dict(real[-1], group=g, name=n, default=0, type="integer", group_may_be_absent=True)
             for g, n in (("first_later", "ifirst"), ("second_later", "isecond"))]
    monkeypatch.setattr(_namelist, "_PARAMETERS", real + tuple(later))
    plain = kosa.Namelist().text()
    last_needed = [p["group"] for p in real if not p["group_may_be_absent"]][-1]
    assert plain.rsplit("&", 1)[1].startswith(last_needed + "\n")  # the groups that may be absent left out
    for name, written in (("ifirst", ["first_later"]), ("isecond", ["first_later", "second_later"])):
        text = kosa.Namelist().set(**{name: 1}).text()
        assert [g for g in ("first_later", "second_later") if f"&{g}\n" in text] == written, name
        assert text.startswith(plain), name
    # A group the text read had stays in the text written, at its defaults too.
    reader = _namelist._kosa.read_namelist
    monkeypatch.setattr(_namelist._kosa, "read_namelist", lambda *a: reader(*a) + [("first_later", "ifirst", 0)])
    assert "&first_later\n ifirst = 0\n/\n" in kosa.Namelist.from_text(plain).text()


def test_a_notebook_shows_the_namelist_as_the_table_with_its_changes():
    nml = kosa.Namelist().set(sb_latitude=30.0)
    shown = nml._repr_html_()
    assert shown.count("<tr>") == len(kosa.parameters()) + 1
    assert "<td>sb_latitude</td><td><b>30.0</b></td>" in shown and "<td>nx</td><td>101</td>" in shown


def test_a_text_keeps_its_bytes_as_in_a_file(tmp_path, command_line):
    # One byte per character, as the program reads a namelist file.
    nml = kosa.Namelist().set(casename="Zürich", timend=600.0)
    nml.write(tmp_path / "case.nml")
    assert b"casename = 'Z\xfcrich'" in (tmp_path / "case.nml").read_bytes()
    assert kosa.Namelist.read(tmp_path / "case.nml").experiment.casename == "Zürich"
    cli = command_line(tmp_path / "case.nml")
    kosa.run(nml, workdir=tmp_path / "py")
    assert sorted(os.listdir(os.fsencode(tmp_path / "py"))) == sorted(os.listdir(os.fsencode(cli.dir)))
    try:
        nml.experiment.casename = "Z€"
        nml.write(tmp_path / "euro.nml")
        raise AssertionError("a character beyond Latin-1 was written")
    except ValueError as e:
        assert "Latin-1" in str(e)
