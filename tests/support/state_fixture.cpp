/*
 * Builds a model state in memory and leaves it ready for a first step. The constructor runs the
 * configuration routines, and grid() and base_state() then alter that same state through s.
 */
#include "support/state_fixture.h"

#include "control/configuration.h"
#include "control/make_model_state.h"
#include "control/time_loop.h"
#include "io/console.h"
#include "io/float_mode.h"
#include "state/boundary.h"
#include "state/sounding.h"

namespace kosa::test {

StateFixture::StateFixture(const std::function<void(ModelState&)>& namelist) : owner(make_model_state()), s(*owner) {
  // As the program computes.
  set_flush_to_zero();
  s.units.console = &console;
  const ConfigLocals locals = store_defaults(s);
  // Cleared before the callback runs, so a test can still switch the sea breeze on.
  s.seabreeze_case.iseabreeze = 0;
  if (namelist) namelist(s);
  // Sized only now, since the callback may have changed nx or nz.
  size_fields(s, s.dsize.nx, s.dsize.nz);
  finish_configuration(s, locals);
  console.clear();
  // As start-up leaves the state for the first step, at time 0.
  s.grids.d2t = s.grids.dt;
  // The first step spans one dt, so d2t is dt here, not twice it.
  s.leap = {s.grids.d2t / s.grids.dx, s.grids.d2t / s.grids.dz};
  set_time_factors(s);
}

void StateFixture::grid(int nx, int nz, float dx, float dz, float dt) {
  s.dsize = {nx, nz};
  size_fields(s, nx, nz);
  s.grids.dx = dx;
  s.grids.dz = dz;
  s.grids.dt = dt;
  s.grids.d2t = dt;
  s.leap = {s.grids.d2t / dx, s.grids.d2t / dz};
}

void StateFixture::base_state() {
  sounding(s);
  zeroit(s);
  console.clear();
}

std::string StateFixture::take_output() {
  std::string t = console.text();
  console.clear();
  return t;
}

}  // namespace kosa::test
