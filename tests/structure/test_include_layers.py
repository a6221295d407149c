"""The layer rule for includes, on kosa's own tree and on small trees that break it."""

import pathlib
import subprocess
import sys

import pytest

HERE = pathlib.Path(__file__).resolve().parent
SOURCE_TREE = HERE.parents[1]
sys.path.insert(0, str(HERE))
import include_layers  # noqa: E402


def run_checker(root):
    return subprocess.run([sys.executable, str(HERE / "include_layers.py"), str(root)],
                          capture_output=True, text=True, check=False)


def test_kosa_sources_include_only_their_own_layer_and_those_below():
    result = run_checker(SOURCE_TREE)
    assert result.returncode == 0, result.stdout + result.stderr


def write_tree(root, files):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


# (including file, include line, the layers the message must name); each is an upward include.
UPWARD = [
    ("src/state/model_state.cpp", '#include "solver/blktri.h"', "layer state must not include layer solver"),
    ("src/io/console.h", '#  include "control/options.h"', "layer io must not include layer control"),
    ("src/output/writer.cpp", '#include "dynamics/leapfrog.h"', "layer output must not include layer dynamics"),
    ("src/solver/blktri.cpp", '#include "output/restart.h"', "layer solver must not include layer output"),
    ("src/forcing/thermal.cpp", '#include "dynamics/anelastic.h"', "layer forcing must not include layer dynamics"),
    ("src/control/run.cpp", '#include "python/src/kosa_module.h"', "layer control must not include layer program"),
    ("src/control/run.cpp", '#include <python/src/kosa_module.h>', "layer control must not include layer program"),
]


@pytest.mark.parametrize("including, line, message", UPWARD)
def test_an_upward_include_is_named_with_its_file_line_and_both_layers(tmp_path, including, line, message):
    write_tree(tmp_path, {including: "// first line\n\n" + line + "\n"})
    result = run_checker(tmp_path)
    assert result.returncode == 1
    assert f"{including}:3: includes " in result.stdout
    assert message in result.stdout


def test_includes_of_the_same_layer_and_below_and_from_the_program_pass(tmp_path):
    write_tree(tmp_path, {
        "src/main.cpp": '#include "control/main_program.h"\n',
        "python/src/kosa_module.cpp": '#include "observer.h"\n#include "control/run.h"\n#include "io/console.h"\n',
        "python/src/observer.h": '#include "state/model_state.h"\n',
        "src/control/run.cpp": '#include "control/options.h"\n#include "dynamics/leapfrog.h"\n#include "io/console.h"\n',
        "src/dynamics/leapfrog.cpp": '#include "forcing/thermal.h"\n#include "solver/blktri.h"\n',
        "src/output/writer.cpp": '#include "solver/blktri.h"\n#include "state/fields.h"\n#include <vector>\n',
        "src/io/console.cpp": '#include "io/console.h"\n#include "fftw3.h"\n',
    })
    result = run_checker(tmp_path)
    assert result.returncode == 0, result.stdout
    assert result.stdout == ""


def test_a_header_beside_the_file_takes_the_layer_of_its_directory(tmp_path):
    # A bare name resolves next to the including file; python/src is the program layer.
    write_tree(tmp_path, {"python/src/observer.h": "", "python/src/observer.cpp": '#include "observer.h"\n'})
    assert list(include_layers.upward_includes(tmp_path)) == []
    write_tree(tmp_path, {"src/state/helper.h": "", "src/state/fields.cpp": '#include "helper.h"\n'})
    assert list(include_layers.upward_includes(tmp_path)) == []


def test_a_relative_path_up_and_across_is_taken_at_its_real_layer(tmp_path):
    write_tree(tmp_path, {"src/control/run.h": "", "src/state/fields.cpp": '#include "../control/run.h"\n'})
    assert [(f, n, own, target) for f, n, own, _, target in include_layers.upward_includes(tmp_path)] == [
        ("src/state/fields.cpp", 1, "state", "control")]
