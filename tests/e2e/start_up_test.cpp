// What a run loads before it starts: the C library and the maths library,
// and no more than the build links in (the C++ runtime and FFTW are part of
// the program itself unless the build says otherwise).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "support/run_kosa.h"

namespace kosa {
namespace {

using test::run_kosa;

// The dynamic loader's own log (LD_DEBUG=libs, on standard error) names
// every library it loads.
TEST(StartUp, TheProgramLoadsOnlyTheLibrariesItsBuildLeavesShared) {
  ASSERT_EQ(::setenv("LD_DEBUG", "libs", 1), 0);
  const auto r = run_kosa(test::namelist({{"grid_run", "nx = 11, nz = 12, timend = 2., plot = 1."}}));
  ::unsetenv("LD_DEBUG");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_NE(r.err.find("libc.so"), std::string::npos) << "no loader log: " << r.err;
  const struct {
    const char* library;
    bool linked_in;
  } libraries[] = {{"libstdc++", KOSA_STATIC_CXX_RUNTIME != 0},
                   {"libgcc_s", KOSA_STATIC_CXX_RUNTIME != 0},
                   {"libfftw3f", KOSA_STATIC_FFTW != 0}};
  for (const auto& l : libraries) {
    EXPECT_EQ(r.err.find(l.library) == std::string::npos, l.linked_in) << l.library;
  }
}

}  // namespace
}  // namespace kosa
