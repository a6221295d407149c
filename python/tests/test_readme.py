"""The README's first lines of Python run and plot the default case."""

import os
import re
import subprocess
import sys

from conftest import SOURCE


def test_the_readmes_lines_of_python_run_and_draw(tmp_path):
    readme = (SOURCE / "README.md").read_text()
    block = re.search(r"\n((?:    import kosa\n)(?:    .*\n)+)", readme).group(1)
    lines = [line[4:] for line in block.splitlines()]
    assert len(lines) == 5
    script = "\n".join(lines) + "\nimport matplotlib.pyplot as plt\nplt.savefig('thp.png')\n"
    env = dict(os.environ, MPLBACKEND="Agg")
    done = subprocess.run([sys.executable, "-c", script], cwd=tmp_path, env=env, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    # Nothing printed: the console stays in the Dataset.
    assert done.stdout == ""
    assert (tmp_path / "thp.png").stat().st_size > 10000
    assert sorted(os.listdir(tmp_path)) == ["thp.png"]
