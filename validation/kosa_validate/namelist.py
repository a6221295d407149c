"""A case derived from another's namelist: the same text with a new casename and
some values changed, so that a variant (a wind, another diffusion) is declared
by its differences only."""

import re


def variant(text, casename, changes):
    """The namelist text with casename set and each change applied.

    changes: {"group.name": value}: the variable's one assignment in the group is
    replaced (comments left alone), or, where the group does not assign it, the
    assignment is added as the group's first line.  A variable assigned more than
    once in its group is an error: the variant would not be what it says."""
    lines = text.split("\n")
    for key, value in dict(changes, **{"experiment.casename": f"'{casename}'"}).items():
        group, name = key.split(".")
        start = next((n for n, line in enumerate(lines) if re.match(rf"\s*[&$]{group}\b", line, re.I)), None)
        if start is None:
            raise ValueError(f"no group {group} in the base namelist")
        end = next(n for n in range(start + 1, len(lines)) if re.match(r"\s*(/|[&$]end)", lines[n], re.I))
        pattern = re.compile(rf"(?i)(^|[\s,])({re.escape(name)}\s*=\s*)('[^']*'|[^\s,/!]+)")
        found = 0
        for n in range(start, end):
            code, bang, comment = lines[n].partition("!")
            code, count = pattern.subn(lambda m: m.group(1) + m.group(2) + str(value), code)
            found += count
            lines[n] = code + bang + comment
        if found > 1:
            raise ValueError(f"{name} is assigned {found} times in group {group} of the base namelist")
        if found == 0:
            lines.insert(start + 1, f" {name} = {value}")
    return "\n".join(lines)
