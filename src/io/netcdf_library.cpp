#include "io/netcdf_library.h"

#include <dlfcn.h>

#include <string>

#include "io/stop.h"

namespace kosa::io {

namespace {

template <typename Function>
void resolve(void* handle, const char* name, Function& f) {
  f = reinterpret_cast<Function>(::dlsym(handle, name));
  if (f == nullptr) {
    throw FatalError(std::string("cannot load the NetCDF library " KOSA_NETCDF_SONAME ": it has no ") + name);
  }
}

// KOSA_NETCDF_SONAME is the run-time name of the library the build found.
NetcdfLibrary load() {
  void* handle = ::dlopen(KOSA_NETCDF_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    throw FatalError(std::string("cannot load the NetCDF library " KOSA_NETCDF_SONAME ": ") +
                     (why != nullptr ? why : "unknown reason"));
  }
  // HDF5 would close at exit every file still open in it, and a file whose
  // header or sync failed on a full disk is one it then crashes on (SIGSEGV
  // instead of the run's status 2).  kosa closes every file it keeps itself;
  // one that failed is abandoned, and the system closes its descriptor.
  // This must precede the library's first use of HDF5.
  using DontAtexit = int (*)();
  if (auto dont_atexit = reinterpret_cast<DontAtexit>(::dlsym(handle, "H5dont_atexit"))) dont_atexit();
  NetcdfLibrary lib{};
#define KOSA_NETCDF_RESOLVE(name) resolve(handle, #name, lib.name);
  KOSA_NETCDF_FUNCTIONS(KOSA_NETCDF_RESOLVE)
#undef KOSA_NETCDF_RESOLVE
  // hid_t is 64 bits from HDF5 1.10 on; H5E_DEFAULT is 0.
  lib.hdf5_set_error_report = reinterpret_cast<int (*)(std::int64_t, void*, void*)>(::dlsym(handle, "H5Eset_auto2"));
  lib.hdf5_clear_errors = reinterpret_cast<int (*)(std::int64_t)>(::dlsym(handle, "H5Eclear2"));
  // The handle stays open for the life of the process: the table points into it.
  return lib;
}

}  // namespace

void quiet_netcdf_errors_on_this_thread() {
  const NetcdfLibrary& lib = netcdf_library();
  std::lock_guard<std::mutex> lock(netcdf_library_lock());
  if (lib.hdf5_set_error_report != nullptr) lib.hdf5_set_error_report(0, nullptr, nullptr);
}

void clear_netcdf_errors_on_this_thread() {
  const NetcdfLibrary& lib = netcdf_library();
  std::lock_guard<std::mutex> lock(netcdf_library_lock());
  if (lib.hdf5_clear_errors != nullptr) lib.hdf5_clear_errors(0);
}

std::mutex& netcdf_library_lock() {
  static std::mutex lock;
  return lock;
}

const NetcdfLibrary& netcdf_library() {
  static const NetcdfLibrary lib = load();
  return lib;
}

}  // namespace kosa::io
