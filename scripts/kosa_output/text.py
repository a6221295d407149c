"""Reading the small text files of a run."""

import json
import math


def read_text(path):
    """The file's text with CR LF line ends made LF, or None when it cannot be read."""
    try:
        with open(path, "rb") as f:
            return f.read().decode("latin-1").replace("\r\n", "\n")
    except OSError:
        return None


def read_json(path):
    """The file's JSON value, or None when it is missing or not JSON."""
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def number(text):
    """A number as the console prints it ("+Inf", "NaN" included); NaN for anything else."""
    try:
        return float(text.replace("+Inf", "inf").replace("-Inf", "-inf"))
    except ValueError:
        return math.nan
