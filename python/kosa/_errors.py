"""The ways a run ends other than normally, as exceptions.

Each carries the model's own text (the stop text the command line prints
after "STOP ", or its fatal diagnostic), the console transcript and, where
the run wrote output times, the Dataset of those it completed.
"""


class KosaError(RuntimeError):
    """A run that did not end normally; `text` is the model's message."""

    def __init__(self, text, *, status="stopped", console="", warnings="", dataset=None, metadata=None,
                 exit_status=1, fatal=False):
        super().__init__(text)
        self.text = text
        self.status = status
        self.exit_status = exit_status  # the command line's for the same run
        self.fatal = fatal  # a fatal error ("kosa: fatal: ...") rather than a stop
        self.console = console
        self.warnings = warnings
        self.dataset = dataset
        self.metadata = metadata

    @property
    def stderr(self):
        """Standard error as the command line writes it for this run."""
        return self.warnings + (f"kosa: fatal: {self.text}\n" if self.fatal else f"STOP {self.text}\n")


class ConfigurationError(KosaError, ValueError):
    """The model refused the namelist: a namelist error, or a stop in the
    configuration, its start-up or its first step ("no_case",
    "nx must be at least 2", " anelastic - nonlinear", ...)."""


class BlownUp(KosaError):
    """The fields stopped being finite numbers.  `dataset` holds the output
    times up to the last one whose fields were finite."""


class RunStopped(KosaError):
    """Any other stop: a failure of the solver, a file that could not be
    written (the text says which and why)."""


class Interrupted(KeyboardInterrupt):
    """Ctrl-C (or another KeyboardInterrupt) stopped the run at a step
    boundary.  `dataset` holds the output times written before it."""

    def __init__(self, text, *, dataset=None, console=""):
        super().__init__(text)
        self.text = text
        self.dataset = dataset
        self.console = console


class KosaWarning(UserWarning):
    """A warning of the model about its configuration ("kosa: warning: ...")."""
