"""kosa.Namelist: the namelist groups of a run as a Python object.

    nml = kosa.Namelist()                 # every variable at its default
    nml.thermal.ithermal = 1
    nml.thermal.delt = 2.0
    nml.grid_run.dt                       # 1.0
    nml["sb_latitude"] = 30.0             # by name alone, wherever its group
    nml.write("case.nml"); kosa.Namelist.read("case.nml")

The variables, their groups, order, types, defaults, units, meanings and
ranges are the model's own: they come from its one table of parameters
through the extension (kosa --parameters prints the same), and a file is
read by the model's namelist reader.  Values are checked for their type
here (an integer variable takes an int, a real a number, the case name a
text); whether they make a run is checked by the model when the run starts.

A group that the table says a namelist may leave out (a case added after
the model's first ones) is written only when it is needed: when the text
read had it, or a variable of it or of a later such group differs from its
default.  So the text of a namelist read from a file is read as that file
is, to the console's lines.
"""

import copy as _copy
import numbers

import numpy as np

from . import _kosa

_INT32 = (-(2 ** 31), 2 ** 31 - 1)


def parameters():
    """The parameter table, one dict per variable in reading order: group,
    name, type ("integer", "real", "character", "choice"), default, unit,
    meaning, range, a choice's values and whether a namelist may leave the
    group out (group_may_be_absent)."""
    global _PARAMETERS
    if _PARAMETERS is None:
        _PARAMETERS = tuple(dict(row, default=_as_read(row["default"])) for row in _kosa.parameter_rows())
    return _PARAMETERS


_PARAMETERS = None


def _defaults():
    """[(group, name, default)] in reading order."""
    return [(p["group"], p["name"], p["default"]) for p in parameters()]


def _as_read(value):
    """A value the model's code gives, as the Namelist keeps it."""
    return _single(value) if isinstance(value, float) else value


def _checked(group, name, kind, value):
    """`value` as the variable's type, or TypeError/ValueError."""
    where = f"{group}.{name}"
    if isinstance(value, (bool, np.bool_)):
        raise TypeError(f"{where} is {'an' if kind == 'integer' else 'a'} {kind}, not a bool")
    if kind == "integer":
        if isinstance(value, numbers.Integral):
            value = int(value)
        elif isinstance(value, numbers.Real) and float(value).is_integer():
            raise TypeError(f"{where} is an integer: write {int(value)}, not {value!r}")
        else:
            raise TypeError(f"{where} is an integer, not {type(value).__name__}")
        if not _INT32[0] <= value <= _INT32[1]:
            raise ValueError(f"{where} = {value} is beyond the 32-bit integers the model reads")
        return value
    if kind == "real":
        if not isinstance(value, numbers.Real):
            raise TypeError(f"{where} is a real number, not {type(value).__name__}")
        return _single(value)
    if not isinstance(value, str):
        raise TypeError(f"{where} is a text, not {type(value).__name__}")
    # A choice's value is checked by the model when the run starts, with its list.
    return value


def _single(value):
    """A real as the model will hold it: the shortest decimal of the
    single-precision number it reads (0.005, not 0.004999999888241291), so
    that it shows as written and writes back to the same bits.  A value
    beyond single precision stays as it is: the model refuses it when the
    run starts."""
    value = float(value)
    with np.errstate(over="ignore"):
        single = np.float32(value)
    if not np.isfinite(single):
        return value
    return float(repr(single))


def _real_text(value):
    """The shortest text that reads back as the same single-precision number."""
    if np.isnan(value):
        return "NaN"
    if np.isinf(value):
        return "Inf" if value > 0 else "-Inf"
    with np.errstate(over="ignore"):
        f = np.float32(value)
    if np.isinf(f):
        # Beyond single precision: written as given, so that the model says so.
        return repr(float(value))
    text = repr(f)
    return text if any(c in text for c in ".en") else text + "."


def _bytes(text):
    """A namelist text as the model reads it: one byte per character (Latin-1),
    as a file the package writes holds it."""
    try:
        return text.encode("latin-1")
    except UnicodeEncodeError as e:
        raise ValueError(f"a namelist holds Latin-1 characters only, not {text[e.start:e.end]!r}") from None


def _text_value(value):
    return "'" + value.replace("'", "''") + "'"


class Group:
    """One namelist group: its variables as attributes."""

    __slots__ = ("_namelist", "_name")

    def __init__(self, namelist, name):
        object.__setattr__(self, "_namelist", namelist)
        object.__setattr__(self, "_name", name)

    def _slots(self):
        return self._namelist._groups[self._name]

    def __getattr__(self, name):
        slots = self._slots()
        if name not in slots:
            raise AttributeError(self._namelist._unknown(name, self._name))
        return slots[name]

    def __setattr__(self, name, value):
        slots = self._slots()
        if name not in slots:
            raise AttributeError(self._namelist._unknown(name, self._name))
        slots[name] = _checked(self._name, name, self._namelist._kinds[name], value)

    def __dir__(self):
        return list(self._slots())

    def __iter__(self):
        return iter(self._slots().items())

    def __repr__(self):
        body = ", ".join(f"{k}={v!r}" for k, v in self._slots().items())
        return f"<namelist group {self._name}: {body}>"

    def doc(self, name=None):
        """What the variables of the group mean (or the one named)."""
        return self._namelist.doc(name, group=self._name)


class Namelist:
    """The namelist groups of a run, every variable at its default until set."""

    def __init__(self):
        self._groups = {}
        self._kinds = {}
        self._group_of = {}
        # The groups a written text must hold whatever their values: every
        # group a namelist may not leave out, and those of the text read.
        self._kept = set()
        for p in parameters():
            self._groups.setdefault(p["group"], {})[p["name"]] = p["default"]
            self._kinds[p["name"]] = p["type"]
            self._group_of[p["name"]] = p["group"]
            if not p["group_may_be_absent"]:
                self._kept.add(p["group"])
        self._source = "namelist"

    # -- files and texts -----------------------------------------------------
    @classmethod
    def read(cls, path):
        """The namelist of a file, read by the model's namelist reader."""
        with open(path, "rb") as f:
            text = f.read().decode("latin-1")
        return cls.from_text(text, name=str(path))

    @classmethod
    def from_text(cls, text, name="namelist"):
        nml = cls()
        try:
            rows = _kosa.read_namelist(_bytes(text), name)
        except ValueError as e:
            from ._errors import ConfigurationError
            raise ConfigurationError(str(e)) from None
        for group, var, value in rows:
            nml._groups[group][var] = _as_read(value)
            nml._kept.add(group)
        nml._source = name
        return nml

    def _written_groups(self):
        """The groups text() writes, in reading order: every one up to the
        last that is kept or changed.  A group left out before a later one
        would take the later one with it: the reader's search for it reads
        the rest of the text."""
        changed = {key.partition(".")[0] for key in self.changed()}
        needed = [n for n, g in enumerate(self._groups) if g in self._kept or g in changed]
        return list(self._groups)[:needed[-1] + 1] if needed else []

    def text(self):
        """The namelist as a file holds it: every variable of every group it
        needs (all of them, but for a group that may be absent and is not needed)."""
        lines = []
        for group in self._written_groups():
            variables = self._groups[group]
            lines.append(f"&{group}")
            for name, value in variables.items():
                kind = self._kinds[name]
                if kind == "integer":
                    shown = str(value)
                elif kind == "real":
                    shown = _real_text(value)
                else:
                    shown = _text_value(value)  # a character value or a choice
                lines.append(f" {name} = {shown}")
            lines.append("/")
        return "\n".join(lines) + "\n"

    def write(self, path):
        with open(path, "wb") as f:
            f.write(_bytes(self.text()))

    # -- access --------------------------------------------------------------
    def __getattr__(self, name):
        if name.startswith("_"):
            raise AttributeError(name)
        if name in self._groups:
            return Group(self, name)
        raise AttributeError(self._unknown(name))

    def __setattr__(self, name, value):
        if name.startswith("_"):
            object.__setattr__(self, name, value)
        elif name in self._groups:
            raise AttributeError(f"{name} is a namelist group: set its variables, nml.{name}.NAME = value")
        else:
            raise AttributeError(self._unknown(name))

    def __dir__(self):
        return list(self._groups) + ["read", "from_text", "text", "write", "copy", "set", "doc", "groups"]

    def _where(self, key):
        group, _, name = key.rpartition(".")
        if not group:
            group = self._group_of.get(name)
        if group not in self._groups or name not in self._groups[group]:
            raise KeyError(self._unknown(name))
        return group, name

    def __getitem__(self, key):
        group, name = self._where(key)
        return self._groups[group][name]

    def __setitem__(self, key, value):
        group, name = self._where(key)
        self._groups[group][name] = _checked(group, name, self._kinds[name], value)

    def set(self, **values):
        """Sets variables by name (nml.set(dx=500.0, dz=125.0)); returns the namelist."""
        for key, value in values.items():
            self[key] = value
        return self

    def copy(self):
        return _copy.deepcopy(self)

    @property
    def groups(self):
        return list(self._groups)

    def items(self):
        """(group, name, value) of every variable in reading order."""
        return [(g, n, v) for g, variables in self._groups.items() for n, v in variables.items()]

    def changed(self):
        """{group.name: value} of the variables that differ from their defaults."""
        return {f"{g}.{n}": v for (g, n, v), (_, _, d) in zip(self.items(), _defaults()) if not _same(v, d)}

    def _unknown(self, name, group=None):
        if group and name in self._group_of:
            return f"{name} is in namelist group {self._group_of[name]}, not {group}"
        where = f"namelist group {group}" if group else "the namelist"
        close = [n for n in self._group_of if n.startswith(name[:3])] if name else []
        hint = f" (did you mean {', '.join(close[:4])}?)" if close else ""
        return f"no variable {name} in {where}{hint}"

    def doc(self, name=None, group=None):
        """What a variable means, from the parameter table: its group, type,
        default, unit, meaning and range; all of a group's, or all."""
        rows = []
        for p in parameters():
            if (group is None or p["group"] == group) and (name is None or p["name"] == name):
                unit = f" [{p['unit']}]" if p["unit"] else ""
                rows.append(f"{p['group']}.{p['name']} ({p['type']}, default {p['default']!r}){unit}: "
                            f"{p['meaning']}; {p['range']}")
        if not rows:
            raise KeyError(self._unknown(name or "", group))
        return "\n".join(rows)

    def _repr_html_(self):
        """The namelist in a notebook: every variable with its value, the
        changed ones in bold, and what the table says of it."""
        import html
        out = ["<table><tr><th>group</th><th>name</th><th>value</th><th>unit</th><th>meaning</th></tr>"]
        for p in parameters():
            value = self._groups[p["group"]][p["name"]]
            shown = html.escape(repr(value))
            if not _same(value, p["default"]):
                shown = f"<b>{shown}</b>"
            out.append(f"<tr><td>{p['group']}</td><td>{p['name']}</td><td>{shown}</td>"
                       f"<td>{html.escape(p['unit'])}</td><td>{html.escape(p['meaning'])}</td></tr>")
        out.append("</table>")
        return "".join(out)

    def __eq__(self, other):
        return isinstance(other, Namelist) and all(
            _same(a, b) for (_, _, a), (_, _, b) in zip(self.items(), other.items()))

    def __repr__(self):
        changed = self.changed()
        body = ", ".join(f"{k}={v!r}" for k, v in changed.items()) or "the defaults"
        return f"<kosa.Namelist: {body}>"


def _same(a, b):
    if isinstance(a, float) and isinstance(b, float) and np.isnan(a) and np.isnan(b):
        return True
    return a == b
