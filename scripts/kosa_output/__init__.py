"""Reading kosa's output: the one reader of the scripts, the validation and the tests.

A run is what kosa left in its working directory: the GrADS control file
CASE.ctl and data file CASE.dat, the metadata CASE.json, the NetCDF file
CASE.nc when asked for, and, for a sweep member, the console log
(console.txt, the standard output), stderr.txt and exit-status.

    import kosa_output
    run = kosa_output.Run("run/testcase.ctl")    # or the directory, or CASE.nc
    run.times, run.x, run.z                      # s, m, m (interior scalar points)
    run.array("thp")                             # numpy [t, k, i]
    run.parameter("dx"), run.status(), run.sounding()
    run.front()                                  # ("gust front", x in km) or the sea-breeze front

The GrADS pair, the metadata and the console are read with the standard
library alone; numpy is needed for `array`, Python's netCDF4 for a .nc.
"""

from .console import (DIAG_TIME, DIAG_U, DIAG_W, ECHO, NORMAL_STOP, namelist_casename, parse_console,
                      stop_text_of)
from .control import parse_ctl
from .data import Fields, NetcdfFields, absmax
from .fronts import (GUST_FRONT_FRACTION, cold_perturbation, gust_front, gust_front_threshold,
                     sea_breeze_front)
from .levels import SIGNAL_FRACTION, interval, levels_up_to, panel_times, shading_levels, signal_top_km
from .parameters import case_switches, group_of, groups, kosa_binary, split_attribute_name
from .run import Run, find_ctl
from .text import number, read_json, read_text

__all__ = [
    "DIAG_TIME", "DIAG_U", "DIAG_W", "ECHO", "NORMAL_STOP", "namelist_casename", "parse_console", "stop_text_of", "parse_ctl",
    "Fields", "NetcdfFields", "absmax", "GUST_FRONT_FRACTION", "cold_perturbation", "gust_front",
    "gust_front_threshold", "sea_breeze_front", "case_switches", "group_of", "groups", "kosa_binary",
    "split_attribute_name", "Run", "find_ctl", "number", "read_json", "read_text", "SIGNAL_FRACTION", "interval", "levels_up_to", "panel_times",
    "shading_levels", "signal_top_km",
]
