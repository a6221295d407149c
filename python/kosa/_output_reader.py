"""The one reader of kosa's output, scripts/kosa_output: the package carries
it as kosa._output (a link in the checkout, a copy where it is built or
installed)."""

from . import _output as kosa_output  # noqa: F401
