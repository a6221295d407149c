"""kosa in Python: the two-dimensional (x-z) model run in this interpreter.

    import kosa
    nml = kosa.Namelist()                   # the default sea breeze
    nml.rotunno_seabreeze.sb_latitude = 30.0
    ds = kosa.run(nml)                      # an xarray.Dataset, as kosa --netcdf writes it
    ds.thp.isel(time=-1).plot()

kosa.stream(nml) yields each output time while the model runs;
kosa.open(path) reads a finished run; kosa.sweep(nml, {...}) runs many.
The model is the command-line program's own C++ code, so a Dataset holds the
numbers of the command line's data file, bit for bit.
"""

from ._errors import BlownUp, ConfigurationError, Interrupted, KosaError, KosaWarning, RunStopped
from ._kosa import version as _version
from ._namelist import Group, Namelist, parameters
from ._open import open
from ._run import run, stream
from ._sweep import sweep

__version__ = _version()

# kosa.open is left out, so that "from kosa import *" keeps the builtin open.
__all__ = [
    "BlownUp", "ConfigurationError", "Group", "Interrupted", "KosaError", "KosaWarning", "Namelist",
    "RunStopped", "parameters", "run", "stream", "sweep", "__version__",
]
