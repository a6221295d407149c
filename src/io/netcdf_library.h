// The NetCDF C library, loaded when the run first opens or creates a NetCDF
// file rather than when the program starts.
//
// Linked in, the library and what it depends on (HDF5, curl, ...: about forty
// shared objects) cost every run the dynamic loader's time at start-up,
// although only NetCDF output, restart files and restarted runs use it.
// Each member has the type of the library function of the same name.
#pragma once

#include <netcdf.h>

namespace kosa::io {

// clang-format off
#define KOSA_NETCDF_FUNCTIONS(X) \
  X(nc_close) \
  X(nc_create) \
  X(nc_def_dim) \
  X(nc_def_var) \
  X(nc_def_var_chunking) \
  X(nc_def_var_deflate) \
  X(nc_enddef) \
  X(nc_get_att_float) \
  X(nc_get_att_int) \
  X(nc_get_att_text) \
  X(nc_get_vara_float) \
  X(nc_get_vara_int) \
  X(nc_get_varm_float) \
  X(nc_inq_att) \
  X(nc_inq_dimid) \
  X(nc_inq_dimlen) \
  X(nc_inq_vardimid) \
  X(nc_inq_varid) \
  X(nc_inq_varndims) \
  X(nc_open) \
  X(nc_put_att_double) \
  X(nc_put_att_float) \
  X(nc_put_att_int) \
  X(nc_put_att_text) \
  X(nc_put_vara_double) \
  X(nc_put_vara_float) \
  X(nc_put_vara_int) \
  X(nc_put_varm_float) \
  X(nc_redef) \
  X(nc_set_fill) \
  X(nc_strerror) \
  X(nc_sync)
// clang-format on

struct NetcdfLibrary {
#define KOSA_NETCDF_MEMBER(name) decltype(&::name) name;
  KOSA_NETCDF_FUNCTIONS(KOSA_NETCDF_MEMBER)
#undef KOSA_NETCDF_MEMBER
};

// The library, loaded at the first call (a FatalError when it cannot be loaded
// or lacks a function); every later call returns the same table.
const NetcdfLibrary& netcdf_library();

}  // namespace kosa::io
