// The blow-up check at its edges: every point of the active grid is looked
// at, the first and last column and level included, v only while rotation
// is on, and the text names the first point in k-outer, i-inner order.
#include "control/blow_up.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "io/stop.h"
#include "support/state_fixture.h"

namespace kosa {
namespace {

// The stop text of the check, or "(finite)" when it does not stop.
std::string checked(const ModelState& s) {
  try {
    stop_if_blown_up(s);
  } catch (const Stop& st) {
    EXPECT_EQ(st.kind, StopKind::blown_up);
    return st.text;
  }
  EXPECT_TRUE(prognostic_fields_finite(s));
  return "(finite)";
}

TEST(BlowUp, EveryPointOfTheActiveGridIsCheckedAndTheFirstIsNamed) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* what;
    int field;  // 0 u, 1 v, 2 w, 3 th, 4 pi
    int i, k;
    float value;
    int ivflag;
    const char* text;
  } cases[] = {
      {"nothing", 0, 0, 0, 0.0f, 1, "(finite)"},
      {"the first point", 0, 1, 1, nan, 1, "model blown up at time 0.: u is NaN at i = 1, k = 1"},
      {"the last column", 3, 21, 5, inf, 1, "model blown up at time 0.: th is +Inf at i = 21, k = 5"},
      {"the last level", 4, 7, 12, -inf, 1, "model blown up at time 0.: pi is -Inf at i = 7, k = 12"},
      {"v with rotation", 1, 3, 4, nan, 1, "model blown up at time 0.: v is NaN at i = 3, k = 4"},
      {"v without rotation", 1, 3, 4, nan, 0, "(finite)"},
      {"w", 2, 2, 2, nan, 1, "model blown up at time 0.: w is NaN at i = 2, k = 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::StateFixture f;
    f.grid(21, 12);
    f.s.vwind.ivflag = c.ivflag;
    f.s.grads.nwrite = 2;
    Field2D* const fields[] = {&f.s.uwind.u_now, &f.s.vwind.v_now, &f.s.wwind.w_now, &f.s.ptemp.th_now,
                               &f.s.piprt.pi_now};
    if (c.i > 0) (*fields[c.field])(c.i, c.k) = c.value;
    // A point in the pad beyond the active grid's last column is not the run's.
    if (f.s.layout.stride > 23) f.s.ptemp.th_now(22, 1) = nan;
    const std::string text = checked(f.s);
    EXPECT_EQ(text, c.i > 0 && std::string(c.text) != "(finite)" ? std::string(c.text) + " (written as output time 2)"
                                                                 : std::string(c.text));
  }
}

}  // namespace
}  // namespace kosa
