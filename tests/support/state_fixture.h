// A model state set up in-process, as the configuration would leave it, for
// tests and benchmarks of single routines.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "io/console.h"
#include "state/model_state.h"

namespace kosa::test {

// A state with a capturing console, configured by the program's own routines
// as an empty namelist would configure it, except that every case is off (the
// default sea breeze too) unless `namelist` switches one on: it sets values
// as a namelist would, before the zeroing of the cases that are off and the
// derived values.  Ready for a first step at time 0; output files are not
// opened.
struct StateFixture {
  std::unique_ptr<ModelState> owner;
  io::Console console = io::Console::capture();
  ModelState& s;

  explicit StateFixture(const std::function<void(ModelState&)>& namelist = {});
  // Sets nx, nz, the arrays for that grid (all zero: call it before any
  // array holds data) and the spacings; keeps everything else.
  void grid(int nx, int nz, float dx = 1000.0f, float dz = 250.0f, float dt = 1.0f);
  // sounding + zeroit as the main program runs them, console cleared after.
  void base_state();
  // Console text so far, then cleared.
  std::string take_output();
};

}  // namespace kosa::test
