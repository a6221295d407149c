"""kosa.sweep: many runs of one base namelist, in parallel, as one Dataset.

    ds = kosa.sweep(nml, {"cz_ampl": [1.5, 3.0, 4.5], "cz_depth": [1000.0, 2500.0]})
    ds.front_x_km.plot()            # dims cz_ampl, cz_depth

Every member is kosa.run of the base namelist with its values, in threads
of this interpreter (the model releases the GIL, and a run in a thread has
the bits of a run alone).  Each member's files go to a directory of its
own, from which the one reader of kosa's output (scripts/kosa_output) takes
the summary quantities that scripts/sweep tabulates: status, stop text,
output times, the largest |theta'|, |w| and |u'| with their times, the
front.  The directories are removed afterwards unless `workdir=` keeps them.
"""

import concurrent.futures
import itertools
import os
import shutil
import tempfile

import numpy as np
import xarray as xr

from . import _dataset
from ._errors import KosaError
from ._output_reader import kosa_output
from ._run import _namelist_of, run

# The summary of a member, as the sweep's table has it: (name, kind).
SUMMARY = [("status", str), ("stop_text", str), ("output_times", int), ("last_time_s", float),
           ("max_abs_thp", float), ("time_max_abs_thp_s", float), ("max_abs_w", float),
           ("time_max_abs_w_s", float), ("max_abs_up", float), ("time_max_abs_up_s", float),
           ("front", str), ("front_x_km", float)]


def _member_name(base, names, values):
    text = "_".join(f"{n.rpartition('.')[2]}{v:g}" if isinstance(v, float) else f"{n.rpartition('.')[2]}{v}"
                    for n, v in zip(names, values))
    return f"{base}_{text}"[:76]


def _run_member(nml, directory, threads):
    """Runs one member in `directory`; returns (its Dataset or None, its summary)."""
    dataset, status, console, stderr = None, 0, "", ""
    try:
        dataset = run(nml, workdir=directory, progress=False, threads=threads)
        console = dataset.attrs["console"]
    except KosaError as e:
        dataset, status, console, stderr = e.dataset, e.exit_status, e.console, e.stderr
    # What scripts/sweep keeps beside a member's output, for the reader.
    for name, text in (("console.txt", console.replace("\n", "\r\n")), ("stderr.txt", stderr),
                       ("exit-status", f"{status}\n")):
        with open(os.path.join(directory, name), "w", encoding="latin-1") as f:
            f.write(text)
    return dataset, kosa_output.Run(directory).summary()


def _cell(kind, value):
    if kind is str:
        return "" if value is None else str(value)
    if value in ("", None):
        return np.nan if kind is float else -1
    return kind(value)


def sweep(nml, parameters, *, zip=False, jobs=None, workdir=None, fields=True, threads=1):
    """Runs the members of `nml` with every combination of `parameters`
    ({name: [values]}; a name alone or group.name), or with the lists paired
    value by value when `zip=True`, `jobs` at a time (default: one per core),
    and returns one Dataset with a dimension per parameter (or one dimension
    `member` for `zip=True`): the summary quantities of every member and,
    with `fields=True` when the members share their grid and output times,
    their fields.  A member that fails is a summary with its status and stop
    text; it does not stop the others.  Each member runs on `threads`
    threads (one: the members themselves fill the cores)."""
    base = _namelist_of(nml)
    if not parameters:
        raise ValueError("a sweep needs at least one parameter")
    names = list(parameters)
    lists = [list(parameters[n]) for n in names]
    for n, values in zip_(names, lists):
        if not values:
            raise ValueError(f"no values for {n}")
        for v in values:
            base.copy()[n] = v  # refuses an unknown name or a value of the wrong type now
    if zip:
        if len({len(v) for v in lists}) != 1:
            raise ValueError("with zip=True every parameter needs a list of the same length")
        combos = list(zip_(*lists))
        shape = (len(combos),)
    else:
        combos = list(itertools.product(*lists))
        shape = tuple(len(v) for v in lists)

    keep = workdir is not None
    top = os.fspath(workdir) if keep else tempfile.mkdtemp(prefix="kosa-sweep-")
    os.makedirs(top, exist_ok=True)
    casename = base.experiment.casename.split(" ")[0] or "member"
    members = []
    for values in combos:
        member = base.copy()
        for n, v in zip_(names, values):
            member[n] = v
        member.experiment.casename = _member_name(casename, names, values)
        members.append(member)
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs or os.cpu_count() or 1) as pool:
            futures = []
            for member in members:
                directory = os.path.join(top, member.experiment.casename)
                os.makedirs(directory, exist_ok=True)
                futures.append(pool.submit(_run_member, member, directory, threads))
            results = [f.result() for f in futures]
    finally:
        if not keep:
            shutil.rmtree(top, ignore_errors=True)

    dims = ("member",) if zip else tuple(n.rpartition(".")[2] for n in names)
    coords = {}
    if zip:
        coords["member"] = np.arange(len(combos))
        for n, values in zip_(names, lists):
            coords[n.rpartition(".")[2]] = ("member", np.asarray(values))
    else:
        for n, values in zip_(names, lists):
            coords[n.rpartition(".")[2]] = np.asarray(values)
    data = {}
    for key, kind in SUMMARY:
        cells = [_cell(kind, summary.get(key)) for _, summary in results]
        data[key] = (dims, np.asarray(cells, dtype=object if kind is str else kind).reshape(shape))
    out = xr.Dataset(data, coords=coords)
    out.attrs.update(_dataset.run_attributes(base, "sweep"))
    out.attrs.pop("status")

    datasets = [d for d, _ in results]
    if fields and all(d is not None for d in datasets) and _same_grid(datasets):
        first = datasets[0]
        for name in first.data_vars:
            stacked = np.stack([d[name].values for d in datasets]).reshape(shape + first[name].shape)
            out[name] = (dims + first[name].dims, stacked, first[name].attrs)
        for c in ("time", "z", "x"):
            out = out.assign_coords({c: first[c]})
    return out


def _same_grid(datasets):
    first = datasets[0]
    return all(list(d.data_vars) == list(first.data_vars) and all(
        np.array_equal(d[c].values, first[c].values) for c in ("time", "z", "x")) for d in datasets)


zip_ = zip  # the builtin, which the keyword zip= hides inside sweep
