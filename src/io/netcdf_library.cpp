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
  NetcdfLibrary lib{};
#define KOSA_NETCDF_RESOLVE(name) resolve(handle, #name, lib.name);
  KOSA_NETCDF_FUNCTIONS(KOSA_NETCDF_RESOLVE)
#undef KOSA_NETCDF_RESOLVE
  // The handle stays open for the life of the process: the table points into it.
  return lib;
}

}  // namespace

const NetcdfLibrary& netcdf_library() {
  static const NetcdfLibrary lib = load();
  return lib;
}

}  // namespace kosa::io
