// The configuration's defaults and derived values.
#include "control/configuration.h"

#include "control/echo.h"
#include "control/parameter_table.h"

namespace kosa {

ConfigLocals store_defaults(ModelState& s) {
  s.constants.pival = 3.1415927f;
  // The cases, and the blocks of those that keep theirs with the case, before
  // the rows that point into them get their defaults.
  s.cases = forcing_cases();
  s.case_blocks.clear();
  for (const ForcingCase* c : s.cases) s.case_blocks.push_back(c->make_block != nullptr ? c->make_block() : nullptr);
  ConfigLocals locals{};
  for (const ParameterGroup& group : parameter_groups()) {
    for (const Parameter& p : group.parameters) store_default(p, s, locals);
  }
  return locals;
}

void finish_configuration(ModelState& s, const ConfigLocals& locals) {
  // The echo shows the values as read; zeroing and conversions come after it.
  echo_general(s, locals);
  for (const ForcingCase* c : s.cases) c->echo_or_zero(s, locals);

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
