// A model state set up in-process, as the configuration would leave it, for
// tests and benchmarks of single routines.
#pragma once

#include <memory>
#include <string>

#include "state/model_state.h"

namespace kosa::test {

// A zero-filled state with a capturing console, the configuration defaults of
// every group stored, the constants and derived values set, and every case
// off (the default sea breeze too).  Output files are not opened.
struct StateFixture {
  std::unique_ptr<ModelState> owner;
  io::Console console = io::Console::capture();
  ModelState& s;

  StateFixture();
  // Sets nx, nz and the spacings; keeps everything else.
  void grid(int nx, int nz, float dx = 1000.0f, float dz = 250.0f, float dt = 1.0f);
  // sounding + zeroit as the main program runs them, console cleared after.
  void base_state();
  // Console text so far, then cleared.
  std::string take_output();
};

}  // namespace kosa::test
