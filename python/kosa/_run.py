"""kosa.run and kosa.stream: a run of the model inside this interpreter.

The run is the command line's, made by the same C++ code (no subprocess):
the namelist goes to the model's reader as the text Namelist.write would
put in a file, and the fields of every output time come back as the data
file holds them, bit for bit.  The model runs with the GIL released, so
runs in several threads go on at once.
"""

import json
import os
import queue
import sys
import threading
import warnings
from contextlib import nullcontext

from . import _dataset, _kosa
from ._errors import BlownUp, ConfigurationError, Interrupted, KosaWarning, RunStopped
from ._namelist import Namelist, _bytes

# The NetCDF library is not made for several threads: the runs that write or
# read NetCDF files (netcdf=, write_restart=, restart=) take turns.
_netcdf_turns = threading.Lock()


def _namelist_of(nml):
    if nml is None:
        return Namelist()
    if isinstance(nml, Namelist):
        return nml
    if isinstance(nml, (str, os.PathLike)):
        return Namelist.read(nml)
    raise TypeError(f"a run takes a kosa.Namelist or the path of a namelist file, not {type(nml).__name__}")


def _progress_bar(nml, progress):
    """A tqdm bar over model time, or None.  By default it shows only for a
    run that lasts more than a second (tqdm's delay)."""
    if progress is False:
        return None
    try:
        try:
            import ipywidgets  # noqa: F401  (tqdm's notebook bar needs them)
            from tqdm.auto import tqdm
        except ImportError:
            from tqdm import tqdm
    except ImportError:
        return None
    total = max(float(nml.grid_run.timend), 0.0)
    return tqdm(total=total, unit="s model time", delay=0.0 if progress else 1.0, leave=False,
                bar_format="{l_bar}{bar}| {n:.0f}/{total:.0f} s model time [{elapsed}<{remaining}]",
                file=sys.stderr)


class _Collector:
    """Gathers the output times of a run as the model hands them over."""

    def __init__(self, verbose, bar, deliver=None):
        self.times, self.frames = [], []
        self.description = None
        self.verbose = verbose
        self.bar = bar
        self.deliver = deliver
        self.shown = 0
        self.last = None  # the model time of the last output time kept whole

    def on_output(self, time, fields, description, console):
        # The model hands an output time over once more when a Ctrl-C
        # interrupted this callback; one kept whole is not kept twice.
        if time == self.last:
            return
        if description is not None:
            self.description = description
        # The console's text in whole records, so its line ends convert piece by piece.
        text = console.decode("latin-1").replace("\r\n", "\n")
        if self.verbose and text:
            sys.stdout.write(text)
            sys.stdout.flush()
        self.shown += len(text)
        if self.bar is not None:
            self.bar.update(time - self.bar.n)
        if self.deliver is not None:
            self.deliver(time, fields, self.description)
        else:
            self.times.append(time)
            self.frames.append(fields)
        self.last = time


def _threads(threads):
    """The run's threads: `threads`, else KOSA_THREADS as the command line
    reads it, else 0 (the model chooses for the grid).  The bits of a run are
    the same for any count."""
    if threads is None:
        text = os.environ.get("KOSA_THREADS", "")
        if not text:
            return 0
        threads = _kosa.thread_count(text)
        if threads == 0:
            raise ValueError(f"KOSA_THREADS={text!r} is no number of threads")
        return threads
    if isinstance(threads, bool) or not isinstance(threads, int) or _kosa.thread_count(str(threads)) != threads:
        raise ValueError(f"threads={threads!r}: a whole number from 1 up, or None for the model's choice")
    return threads


def _execute(nml, collector, workdir, netcdf, write_restart, restart, cancel=None, threads=None):
    """Runs the model; returns the outcome dict of the extension."""
    if workdir is not None:
        os.makedirs(workdir, exist_ok=True)
    text = _bytes(nml.text())
    uses_netcdf = bool(netcdf) or write_restart or restart is not None
    main = threading.current_thread() is threading.main_thread()
    with _netcdf_turns if uses_netcdf else nullcontext():
        return _kosa.run(text, getattr(nml, "_source", "namelist"), collector.on_output,
                         "" if workdir is None else os.fspath(workdir), bool(netcdf), netcdf != "uncompressed",
                         bool(write_restart), "" if restart is None else os.fspath(restart), _threads(threads), main,
                         cancel)


def _finish(nml, outcome, collector, verbose, times=None, frames=None):
    """The Dataset of a completed run, or the exception of one that was not."""
    console = outcome["console"].decode("latin-1").replace("\r\n", "\n")
    warned = outcome["warnings"].decode("latin-1").replace("\r\n", "\n")
    if verbose:
        sys.stdout.write(console[collector.shown:])
        sys.stdout.flush()
    for line in warned.splitlines():
        if line.startswith("kosa: warning: "):
            warnings.warn(line[len("kosa: warning: "):], KosaWarning, stacklevel=3)
    status = outcome["status"]
    dataset = None
    if collector.description is not None:
        attrs = _dataset.run_attributes(nml, status)
        attrs["console"] = console
        if outcome["metadata"]:
            attrs["metadata"] = outcome["metadata"]
        dataset = _dataset.build(collector.times if times is None else times,
                                 collector.frames if frames is None else frames, collector.description, attrs)
    error = outcome["python_error"]
    if error is not None:
        if isinstance(error, KeyboardInterrupt):
            raise Interrupted("the run was interrupted at a step boundary: " + outcome["text"],
                              dataset=dataset, console=console) from error
        raise error
    text = outcome["text"]
    metadata = json.loads(outcome["metadata"]) if outcome["metadata"] else None
    details = dict(status=status, console=console, warnings=warned, dataset=dataset, metadata=metadata,
                   exit_status=outcome["exit_status"], fatal=outcome["fatal"])
    if status == "completed":
        return dataset
    if status == "blown_up":
        raise BlownUp(text, **details)
    if status == "interrupted":
        raise Interrupted(text, dataset=dataset, console=console)
    if outcome["refused"]:
        raise ConfigurationError(text, **details)
    raise RunStopped(text, **details)


def run(nml=None, *, workdir=None, netcdf=False, write_restart=False, restart=None, verbose=False, progress=None,
        threads=None):
    """Runs the model on `nml` (a kosa.Namelist, a namelist file's path, or
    None for the defaults) and returns its output as an xarray.Dataset.

    Nothing is written unless asked: `workdir=DIR` writes what the command
    line writes there (CASE.ctl, CASE.dat, CASE.json); `netcdf=True` (or
    "uncompressed") also CASE.nc, `write_restart=True` CASE.restart.nc, both
    in `workdir` or else the working directory; `restart=FILE` continues the
    run of a restart file.  The console goes to the Dataset's attribute
    `console`, and to sys.stdout only with `verbose=True`.  A progress bar
    shows for runs longer than a second (`progress=False`: never).
    `threads=N` runs the step on N threads (default: KOSA_THREADS, else the
    model's choice for the grid); the bits are the same for any N.

    Raises ConfigurationError, BlownUp, RunStopped or Interrupted (Ctrl-C).
    """
    nml = _namelist_of(nml)
    bar = _progress_bar(nml, progress)
    collector = _Collector(verbose, bar)
    try:
        outcome = _execute(nml, collector, workdir, netcdf, write_restart, restart, threads=threads)
    finally:
        if bar is not None:
            bar.close()
    return _finish(nml, outcome, collector, verbose)


class _Stopped(Exception):
    """Raised in the model's callback when the reader of a stream has gone."""


def stream(nml=None, *, workdir=None, netcdf=False, write_restart=False, restart=None, verbose=False, threads=None):
    """Yields each output time of a run as it is written: a Dataset of one
    time, while the model goes on in a thread of its own (it waits for the
    reader, one output time ahead at most).  Leaving the loop early stops the
    run at its next step boundary.  Raises what run() raises, once the
    output times before it have been yielded."""
    nml = _namelist_of(nml)
    handoff = queue.Queue(maxsize=1)
    cancel = _kosa.Cancel()
    attrs = _dataset.run_attributes(nml, "running")

    def deliver(time, fields, description):
        while True:
            if cancel.is_set():
                raise _Stopped()
            try:
                handoff.put(("time", time, fields, description), timeout=0.1)
                return
            except queue.Full:
                continue

    collector = _Collector(verbose, None, deliver)
    ended = {}

    def work():
        try:
            ended["outcome"] = _execute(nml, collector, workdir, netcdf, write_restart, restart, cancel, threads)
        except BaseException as e:  # handed to the reader
            ended["error"] = e
        while not cancel.is_set():
            try:
                handoff.put(("end",), timeout=0.1)
                return
            except queue.Full:
                continue

    worker = threading.Thread(target=work, name="kosa.stream", daemon=True)
    worker.start()
    times, frames = [], []
    try:
        while True:
            item = handoff.get()
            if item[0] == "end":
                break
            _, time, fields, description = item
            times.append(time)
            frames.append(fields)
            one = dict(attrs)
            yield _dataset.build([time], [fields], description, one)
        if "error" in ended:
            raise ended["error"]
        outcome = ended["outcome"]
        if isinstance(outcome["python_error"], _Stopped):
            return
        _finish(nml, outcome, collector, verbose, times=times, frames=frames)
    finally:
        cancel.set()
        worker.join()
