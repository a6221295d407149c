#!/usr/bin/python3
"""Checks that includes point down the layers of kosa's sources.

The layers, top to bottom: the program (src/main.cpp and the Python module in
python/src), then src/control, src/dynamics, src/forcing, src/output,
src/solver, src/state and src/io. A file may include headers of its own layer
and of any layer below it, never of a layer above. The four middle layers are
ordered strictly: dynamics may include forcing, forcing may include output,
output may include solver, never the other way round.

Usage: include_layers.py [SOURCE_TREE]   (default: the tree this file is in)
Prints one line per upward include (file, line, both layers) and exits 1 when
there is any.
"""

import os
import pathlib
import re
import sys

# Top first. The program is the entry points above the library.
LAYERS = ["program", "control", "dynamics", "forcing", "output", "solver", "state", "io"]
RANK = {name: rank for rank, name in enumerate(LAYERS)}
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".in"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of(path):
    """The layer of a file given relative to the source tree, or None for files outside the layers."""
    parts = pathlib.PurePosixPath(path).parts
    if len(parts) >= 2 and parts[0] == "python" and parts[1] == "src":
        return "program"
    if not parts or parts[0] != "src":
        return None
    if len(parts) == 2:
        return "program"
    return parts[1] if parts[1] in RANK else None


def included_layer(name, including_file, root):
    """The layer of the header an include names, or None when it is not one of kosa's own.

    The build's include path is src/ (and the generated headers, which mirror
    src/); a name is first looked up beside the including file.
    """
    beside = pathlib.Path(os.path.normpath((root / including_file).parent / name))
    if beside.exists() and beside.is_relative_to(root):
        return layer_of(beside.relative_to(root).as_posix())
    first = name.split("/", 1)[0]
    if first in RANK and "/" in name:
        return first
    if name.startswith("python/"):
        return "program"
    return None


def upward_includes(root):
    """Yields (file, line number, file's layer, included header, its layer) for each upward include."""
    root = pathlib.Path(os.path.abspath(root))
    sources = [p for top in ("src", "python/src") for p in sorted((root / top).rglob("*"))
               if p.is_file() and p.suffix in SOURCE_SUFFIXES]
    for source in sources:
        relative = source.relative_to(root).as_posix()
        own = layer_of(relative)
        if own is None:
            continue
        text = source.read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), start=1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = included_layer(match.group(2), relative, root)
            if target is not None and RANK[target] < RANK[own]:
                yield relative, number, own, match.group(2), target


def main(argv):
    root = pathlib.Path(argv[1] if len(argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
    if not (root / "src").is_dir():
        print(f"include_layers: {root} has no src/ directory", file=sys.stderr)
        return 2
    found = list(upward_includes(root))
    for relative, number, own, header, target in found:
        print(f"{relative}:{number}: includes {header}: layer {own} must not include layer {target} (above it)")
    if found:
        print(f"include_layers: {len(found)} upward include(s); layers top to bottom: {', '.join(LAYERS)}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
