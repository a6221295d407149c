// The NetCDF C library, loaded when the run first opens or creates a NetCDF
// file rather than when the program starts.
//
// Linked in, the library and what it depends on (HDF5, curl, ...: about forty
// shared objects) cost every run the dynamic loader's time at start-up,
// although only NetCDF output, restart files and restarted runs use it.
// Each member has the type of the library function of the same name.
#pragma once

#include <netcdf.h>

#include <cstdint>
#include <mutex>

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
  // HDF5's H5Eset_auto2, when the library runs on HDF5: its error reports are
  // per thread, and the NetCDF library silences them on the thread that
  // loads it only.
  int (*hdf5_set_error_report)(std::int64_t stack, void* report, void* data) = nullptr;
  // H5Eclear2: frees the calling thread's stack of HDF5 errors.
  int (*hdf5_clear_errors)(std::int64_t stack) = nullptr;
};

// Silences HDF5's own printing of errors on the calling thread (the NetCDF
// library reports them as its status, and kosa as a "cannot ..." line).
void quiet_netcdf_errors_on_this_thread();
// Frees what HDF5 keeps of the calling thread's errors; a thread that ends
// after a failure would leave it behind.
void clear_netcdf_errors_on_this_thread();

// The library, loaded at the first call (a FatalError when it cannot be loaded
// or lacks a function); every later call returns the same table.
const NetcdfLibrary& netcdf_library();

// The library and the HDF5 below it are built without thread safety: one
// call at a time in the whole process (a run's NetCDF writer thread beside
// its restart file, or two runs of one process).  The lock is the library's
// own, process-wide as the library's state is.
std::mutex& netcdf_library_lock();

// The table, locked for the full expression that uses it:
// `locked_netcdf_library()->nc_sync(id)`.  Never twice in one expression.
class LockedNetcdfLibrary {
 public:
  LockedNetcdfLibrary() : guard_(netcdf_library_lock()), library_(netcdf_library()) {}
  const NetcdfLibrary* operator->() const { return &library_; }

 private:
  std::lock_guard<std::mutex> guard_;
  const NetcdfLibrary& library_;
};
inline LockedNetcdfLibrary locked_netcdf_library() { return {}; }

}  // namespace kosa::io
