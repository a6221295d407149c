#include "support/state_fixture.h"

#include "state/boundary.h"
#include "state/sounding.h"

namespace kosa::test {

StateFixture::StateFixture() : owner(make_model_state()), s(*owner) {
  s.units.console = &console;
  s.dsize = {101, 84};
  s.grids.dx = 1000.0f;
  s.grids.dz = 250.0f;
  s.grids.dt = 1.0f;
  s.grids.d2t = 1.0f;
  s.grids.timend = 7200.0f;
  s.grids.plot = 300.0f;
  s.leap = {s.grids.d2t / s.grids.dx, s.grids.d2t / s.grids.dz};
  s.sound.csnd = 50.0f;
  s.sound.csnd2 = 2500.0f;
  s.constants = {9.8f, 1004.0f, 287.0f, 100000.0f, 50.0f, 3.1415927f, 0.28585657f, 2.4982579f};
  s.difus = {500.0f, 100.0f, 0.005f};
  s.model.linear = 0;
  s.base.bvpbl2 = 0.01f * 0.01f;
  s.base.bvtropo2 = 0.01f * 0.01f;
  s.base.bvstrat2 = 0.02f * 0.02f;
  s.base.pbld = 2000.0f;
  s.base.tropo = 12000.0f;
  s.base.psurf = 965.0f * 100.0f;
  s.base.sdepth1 = 3000.0f;
  s.base.sdepth2 = 1500.0f;
  s.heatsrc_case.h_fac = 1.0f;
  s.strfcn_case.s_fac = 1.0f;
}

void StateFixture::grid(int nx, int nz, float dx, float dz, float dt) {
  s.dsize = {nx, nz};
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
