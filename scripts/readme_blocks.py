"""The README blocks that scripts write: a figure a command measures sits
between two markers naming the script that wrote it,

    <!-- NAME: written by SCRIPT -->
    ...
    <!-- /NAME -->

or, inside a sentence, <!-- NAME: written by SCRIPT -->0.25 s<!-- /NAME -->,
so that the figure is the script's, never typed, and a test can hold the
README to the script.  Only the standard library is used."""

import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def markers(name, script):
    return f"<!-- {name}: written by {script} -->", f"<!-- /{name} -->"


def _pattern(name, script):
    begin, end = markers(name, script)
    return re.compile("(" + re.escape(begin) + r"\n?)(.*?)(\n?" + re.escape(end) + ")", re.S)


def read_blocks(name, script, path=os.path.join(ROOT, "README.md")):
    """The text of every block of that name in the file, in order."""
    with open(path, encoding="utf-8") as f:
        return [m.group(2) for m in _pattern(name, script).finditer(f.read())]


def write_block(name, script, text, path=os.path.join(ROOT, "README.md")):
    """Puts text between the markers of every block of that name (a block
    on a line of its own stays so, one inside a sentence stays there);
    False when the file has none."""
    with open(path, encoding="utf-8") as f:
        old = f.read()
    pattern = _pattern(name, script)
    if not pattern.search(old):
        return False
    begin, end = markers(name, script)
    new = pattern.sub(lambda m: (begin + "\n" + text + "\n" + end) if m.group(1).endswith("\n")
                      else (begin + text + end), old)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(new)
    os.replace(tmp, path)
    return True


def machine():
    """The CPU's model name and the number of cores, for the figures' text."""
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{model}, {os.cpu_count()} cores"


def load_average():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]
