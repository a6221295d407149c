// The configuration's defaults and derived values.
#include "control/configuration.h"

#include "control/echo.h"

namespace kosa {

ConfigLocals store_defaults(ModelState& s) {
  s.constants.pival = 3.1415927f;
  s.dsize = {101, 84};
  Grids& g = s.grids;
  g.dx = 1000.0f;
  g.dz = 250.0f;
  g.dt = 1.0f;
  g.timend = 7200.0f;
  g.plot = 300.0f;
  s.blktr.ipressure = 0;
  s.comp.ianelastic = 0;
  s.sound.csnd = 50.0f;
  s.grads.byteswap = 0.0f;
  s.constants.cstar = 50.0f;
  s.difus = {500.0f, 100.0f, 0.005f};
  s.schemes = {};
  s.schemes.damp_time = 300.0f;
  Base& b = s.base;
  b.pbld = 2000.0f;
  b.tropo = 12000.0f;
  b.psurf = 965.0f;
  b.usurf = 0.0f;
  b.shear1 = 0.0f;
  b.sdepth1 = 3000.0f;
  b.shear2 = 0.0f;
  b.sdepth2 = 1500.0f;
  b.shear3 = 0.0f;
  for (const ForcingCase* c : forcing_cases()) c->store_defaults(s);
  return ConfigLocals{0.01f, 0.01f, 0.02f, 40000.0f, 18000.0f};
}

void finish_configuration(ModelState& s, const ConfigLocals& locals) {
  // The echo shows the values as read; zeroing and conversions come after it.
  echo_general(s, locals);
  for (const ForcingCase* c : forcing_cases()) c->echo_or_zero(s, locals);

  Constants& c = s.constants;
  c.g = 9.8f;
  c.cp = 1004.0f;
  c.rd = 287.0f;
  c.p0 = 100000.0f;
  c.xk = 0.28585657f;
  c.cvrd = 2.4982579f;
  Base& b = s.base;
  b.bvpbl2 = locals.bvpbl * locals.bvpbl;
  b.bvtropo2 = locals.bvtropo * locals.bvtropo;
  b.bvstrat2 = locals.bvstrat * locals.bvstrat;
  b.psurf = b.psurf * 100.0f;  // mb to Pa, from here on
  s.sound.csnd2 = s.sound.csnd * s.sound.csnd;
  // sb_linear is 0 unless the sea breeze is on, so only a sea-breeze run can be linear.
  s.model.linear = s.seabreeze_case.sb_linear == 1.0f ? 1 : 0;
}

}  // namespace kosa
