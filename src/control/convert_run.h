// kosa --convert CASE.ctl [OUT.nc]: the NetCDF file of a finished GrADS pair.
//
// The file is the one `kosa --netcdf` writes for the same run, made by the
// same code: the run's metadata (CASE.json) gives the namelist, which is
// read again as a run reads it, so the grid, the output variables and the
// attributes come out as the run's own; the values are the data file's
// records, and the times the metadata's.  The file also says, in
// `history`, that it was converted.
#pragma once

#include <string>

namespace kosa {

// Writes OUT (default: CASE.nc beside CASE.ctl) and returns the exit status:
// 0, or 2 with "kosa: fatal: ..." on standard error.  An existing OUT is
// replaced only when it is itself a conversion; kosa's own --netcdf file or
// any other file stays.
int convert_run(const std::string& ctl_path, const std::string& out_path, bool compress);

}  // namespace kosa
