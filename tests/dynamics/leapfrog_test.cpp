// The compressible step: rest, symmetry, the leapfrog interval, the radiation condition, rotation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "dynamics/dynamics.h"
#include "dynamics/time_loop.h"
#include "forcing/cases.h"
#include "support/state_fixture.h"

namespace kosa {
namespace {

using test::run_steps;

float max_abs(const Field2D& f, int nx, int nz) {
  float m = 0.0f;
  for (int k = 1; k <= nz; ++k)
    for (int i = 1; i <= nx; ++i) m = std::max(m, std::fabs(f(i, k)));
  return m;
}

// ---- a fluid at rest relative to a uniform wind -----------------------------------

class RestingAtmosphere : public ::testing::TestWithParam<int> {};

TEST_P(RestingAtmosphere, RestingAtmosphereStaysAtRest) {
  test::StateFixture f;
  ModelState& s = f.s;
  f.grid(21, 16);
  s.model.linear = GetParam();
  s.base.usurf = 5.0f;  // uniform with height: no shear to diffuse
  f.base_state();
  run_steps(s, 200);
  const int nx = 21, nz = 16;
  for (int k = 1; k <= nz; ++k) {
    for (int i = 2; i <= nx; ++i) ASSERT_EQ(s.uwind.u_now(i, k), 5.0f) << i << "," << k;
    ASSERT_EQ(s.uwind.u_now(1, k), 0.0f) << "column 1 is never written";
  }
  EXPECT_EQ(max_abs(s.wwind.w_now, nx, nz), 0.0f);
  EXPECT_EQ(max_abs(s.ptemp.th_now, nx, nz), 0.0f);
  EXPECT_EQ(max_abs(s.piprt.pi_now, nx, nz), 0.0f);
  EXPECT_EQ(max_abs(s.wwind.w_past, nx, nz), 0.0f);
  EXPECT_EQ(max_abs(s.ptemp.th_past, nx, nz), 0.0f);
  EXPECT_EQ(max_abs(s.piprt.pi_past, nx, nz), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(BothForms, RestingAtmosphere, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 1 ? "Linear" : "Nonlinear"; });

// The streamfunction's shape is read only while its case is on: a shape and a
// factor with the case off leave the resting atmosphere at rest.
TEST_P(RestingAtmosphere, StreamfunctionShapeIsNotReadWhileItsCaseIsOff) {
  test::StateFixture f;
  ModelState& s = f.s;
  const int nx = 21, nz = 16;
  f.grid(nx, nz);
  s.model.linear = GetParam();
  s.base.usurf = 5.0f;
  f.base_state();
  s.strfcn_case.istrfcn = 0;
  s.strfcn_case.s_fac = 1.0f;
  for (int k = 1; k <= nz; ++k)
    for (int i = 1; i <= nx; ++i) s.strfcn_case.str(i, k) = 0.5f * static_cast<float>(i * k);
  run_steps(s, 20);
  for (int k = 1; k <= nz; ++k)
    for (int i = 2; i <= nx; ++i) ASSERT_EQ(s.uwind.u_now(i, k), 5.0f) << i << "," << k;
  EXPECT_EQ(max_abs(s.wwind.w_now, nx, nz), 0.0f);
  EXPECT_EQ(max_abs(s.piprt.pi_now, nx, nz), 0.0f);
}

// ---- a warm bubble in the middle of an odd grid ------------------------------------

// The default thermal (3 K, 8 km x 4 km at 3 km).
struct WarmBubble : ::testing::Test {
  test::StateFixture f{[](ModelState& s) { s.thermal_case.ithermal = 1; }};
  ModelState& s = f.s;
  static constexpr int nx = 41, nz = 40, ic = 21;
  void SetUp() override {
    f.grid(nx, nz);
    f.base_state();
    thermal(s);
    f.take_output();
  }
  // Largest theta' and the level it sits at in the centre column.
  int level_of_theta_max() const {
    int best = 2;
    for (int k = 2; k <= nz - 1; ++k)
      if (s.ptemp.th_now(ic, k) > s.ptemp.th_now(ic, best)) best = k;
    return best;
  }
};

TEST_F(WarmBubble, StaysMirrorSymmetricAboutTheCentreColumn) {
  run_steps(s, 400);
  // Round-off is not mirror-symmetric ((a - 2b) + c differs from (c - 2b) + a
  // in the last bit), so the comparison allows a few parts in a million of
  // each field's size; a one-sided stencil error shows at the size of the field.
  const float th_tol = 1e-5f * max_abs(s.ptemp.th_now, nx, nz);
  const float pi_tol = 1e-5f * max_abs(s.piprt.pi_now, nx, nz);
  const float w_tol = 1e-5f * max_abs(s.wwind.w_now, nx, nz);
  const float u_tol = 1e-5f * max_abs(s.uwind.u_now, nx, nz);
  ASSERT_GT(max_abs(s.wwind.w_now, nx, nz), 0.1f);
  ASSERT_GT(max_abs(s.uwind.u_now, nx, nz), 0.05f);
  for (int k = 1; k <= nz; ++k) {
    for (int j = 1; j <= ic - 1; ++j) {
      EXPECT_NEAR(s.ptemp.th_now(ic - j, k), s.ptemp.th_now(ic + j, k), th_tol) << j << "," << k;
      EXPECT_NEAR(s.piprt.pi_now(ic - j, k), s.piprt.pi_now(ic + j, k), pi_tol) << j << "," << k;
      EXPECT_NEAR(s.wwind.w_now(ic - j, k), s.wwind.w_now(ic + j, k), w_tol) << j << "," << k;
    }
    // u sits on faces: face i mirrors face 2 ic + 1 - i, with the opposite sign.
    for (int i = 2; i <= ic; ++i) {
      EXPECT_NEAR(s.uwind.u_now(i, k), -s.uwind.u_now(2 * ic + 1 - i, k), u_tol) << i << "," << k;
    }
  }
}

TEST_F(WarmBubble, RisesWithUpdraughtAboveItsCentre) {
  const int start = level_of_theta_max();
  // A sixth of the buoyancy period 2 pi/N (N = 0.01/s): the bubble is still rising.
  run_steps(s, 100);
  EXPECT_GT(level_of_theta_max(), start);
  // zcnt = 3000 m lies between levels 13 and 14; above it the air rises.
  for (int k = 15; k <= 20; ++k) EXPECT_GT(s.wwind.w_now(ic, k), 0.5f) << k;
  // and sinks beside the bubble, at the same level.
  EXPECT_LT(s.wwind.w_now(ic - 12, 16), 0.0f);
}

TEST_F(WarmBubble, GhostLevelsOfUCopyTheirNeighboursAtEveryFace) {
  run_steps(s, 50);
  for (int i = 2; i <= nx; ++i) {
    EXPECT_EQ(s.uwind.u_now(i, 1), s.uwind.u_now(i, 2)) << i;
    EXPECT_EQ(s.uwind.u_now(i, nz), s.uwind.u_now(i, nz - 1)) << i;
  }
  for (int k = 1; k <= nz; ++k) EXPECT_EQ(s.uwind.u_now(1, k), 0.0f) << k;
}

// ---- the leapfrog interval ---------------------------------------------------------

// From a state with past = now, the step over d2t = dt and the step over
// d2t = 2 dt see the same tendencies: the second increment is twice the first.
TEST(LeapfrogInterval, FirstStepAndLaterStepIncrementsAreInTheRatioOneToTwo) {
  auto make = [] {
    // A thermal and the nonlinear sea breeze at 45 degrees, otherwise the defaults.
    auto f = std::make_unique<test::StateFixture>([](ModelState& s) {
      s.thermal_case = {1, 3.0f, 6000.0f, 3000.0f, 2500.0f};
      s.seabreeze_case.iseabreeze = 1;
      s.seabreeze_case.sb_latitude = 45.0f;
      s.seabreeze_case.sb_linear = 0.0f;
    });
    ModelState& s = f->s;
    f->grid(31, 24);
    s.base.usurf = 2.0f;
    s.base.shear1 = 0.002f;
    f->base_state();
    thermal(s);
    seabreeze(s);
    run_steps(s, 30);  // every field non-trivial
    // Restart from the now level: past := now.
    copy_values(s.uwind.u_now, s.uwind.u_past);
    copy_values(s.vwind.v_now, s.vwind.v_past);
    copy_values(s.wwind.w_now, s.wwind.w_past);
    copy_values(s.ptemp.th_now, s.ptemp.th_past);
    copy_values(s.piprt.pi_now, s.piprt.pi_past);
    return f;
  };
  auto first = make(), later = make();
  const auto start = make();
  first->s.grids.d2t = first->s.grids.dt;
  later->s.grids.d2t = 2.0f * later->s.grids.dt;
  run_steps(first->s, 1);
  run_steps(later->s, 1);

  auto check = [](const char* name, const Field2D& s0, const Field2D& a, const Field2D& b, int i0, int i1, int k0,
                  int k1) {
    float biggest = 0.0f;
    for (int k = k0; k <= k1; ++k) {
      for (int i = i0; i <= i1; ++i) {
        const float inc1 = a(i, k) - s0(i, k), inc2 = b(i, k) - s0(i, k);
        biggest = std::max(biggest, std::fabs(inc2));
        // Each of the up to eight additions onto the past value rounds at the
        // size of the field: allow some 20 ulps of it, and of the increment.
        const float tol = 2.5e-6f * std::fabs(b(i, k)) + 2.5e-6f * std::fabs(inc2) + 1e-30f;
        ASSERT_NEAR(inc2, 2.0f * inc1, tol) << name << " at " << i << "," << k;
      }
    }
    EXPECT_GT(biggest, 0.0f) << name << " did not change";
  };
  const ModelState &s0 = start->s, &a = first->s, &b = later->s;
  check("u", s0.uwind.u_now, a.uwind.u_now, b.uwind.u_now, 2, 31, 2, 23);
  check("v", s0.vwind.v_now, a.vwind.v_now, b.vwind.v_now, 2, 31, 2, 23);
  check("w", s0.wwind.w_now, a.wwind.w_now, b.wwind.w_now, 2, 30, 3, 23);
  check("th", s0.ptemp.th_now, a.ptemp.th_now, b.ptemp.th_now, 2, 30, 2, 23);
  check("pi", s0.piprt.pi_now, a.piprt.pi_now, b.piprt.pi_now, 2, 30, 2, 23);
}

// ---- lateral radiation condition -----------------------------------------------------

struct RadiationCase {
  const char* name;
  bool v_field;  // the v wind instead of u
  int linear;
  bool left;    // face 2, else face nx
  float speed;  // the advecting speed: u_now or v_now at the face, or uinit (linear u)
  bool held;    // expected: the face keeps its past value
};

class Radiation : public ::testing::TestWithParam<RadiationCase> {};

TEST_P(Radiation, InflowFasterThanCstarHoldsTheBoundaryValue) {
  const RadiationCase& c = GetParam();
  test::StateFixture f;
  ModelState& s = f.s;
  const int nx = 9, nz = 6, k = 3;
  f.grid(nx, nz);
  s.model.linear = c.linear;
  f.base_state();
  if (c.v_field) {
    s.vwind.ivflag = 1;  // rotation on, fcor = 0: only the radiation acts at the faces
  }
  UWind& U = s.uwind;
  VWind& V = s.vwind;
  Field2D& past = c.v_field ? V.v_past : U.u_past;
  Field2D& now = c.v_field ? V.v_now : U.u_now;
  const int face = c.left ? 2 : nx, inner = c.left ? 3 : nx - 1;
  past(face, k) = 1.0f;
  past(inner, k) = 3.0f;
  if (c.linear == 1 && !c.v_field) {
    s.base.uinit[k] = c.speed;
    now(face, k) = 0.0f;  // the linear form ignores the wind at the face
  } else {
    now(face, k) = c.speed;
  }
  const float p_face = past(face, k), p_inner = past(inner, k);
  run_steps(s, 1);
  const float got = c.v_field ? V.v_now(face, k) : U.u_now(face, k);
  const float cstar = s.constants.cstar, dtx = s.leap.dtx;
  if (c.held) {
    EXPECT_EQ(got, p_face);
  } else {
    const float speed = (c.linear == 1 && c.v_field) ? 0.0f : c.speed;
    const float cr = c.left ? std::min(speed - cstar, 0.0f) : std::max(speed + cstar, 0.0f);
    const float want = c.left ? p_face - dtx * cr * (p_inner - p_face) : p_face - dtx * cr * (p_face - p_inner);
    EXPECT_EQ(got, want);
    EXPECT_NE(got, p_face);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faces, Radiation,
    ::testing::Values(RadiationCase{"UNonlinearLeftInflowFast", false, 0, true, 60.0f, true},
                      RadiationCase{"UNonlinearLeftInflowAtCstar", false, 0, true, 50.0f, true},
                      RadiationCase{"UNonlinearLeftSlow", false, 0, true, 10.0f, false},
                      RadiationCase{"UNonlinearRightInflowFast", false, 0, false, -60.0f, true},
                      RadiationCase{"UNonlinearRightOutflow", false, 0, false, 10.0f, false},
                      RadiationCase{"ULinearLeftBaseWindFast", false, 1, true, 60.0f, true},
                      RadiationCase{"ULinearRightBaseWindFast", false, 1, false, -60.0f, true},
                      RadiationCase{"ULinearLeftBaseWindSlow", false, 1, true, 5.0f, false},
                      RadiationCase{"VNonlinearLeftInflowFast", true, 0, true, 60.0f, true},
                      RadiationCase{"VNonlinearRightOutflow", true, 0, false, 5.0f, false},
                      RadiationCase{"VLinearLeftRadiatesWhateverTheWind", true, 1, true, 60.0f, false},
                      RadiationCase{"VLinearRightRadiatesWhateverTheWind", true, 1, false, -60.0f, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- rotation ----------------------------------------------------------------------

TEST(Rotation, WithoutRotationVIsNeverTouchedAndGivesNoCoriolis) {
  test::StateFixture f;
  ModelState& s = f.s;
  f.grid(11, 8);
  f.base_state();
  s.rotate.fcor = 1.0e-4f;  // a stray Coriolis parameter must not act while ivflag = 0
  for (int k = 1; k <= 8; ++k) {
    for (int i = 1; i <= 11; ++i) {
      s.vwind.v_next(i, k) = 1.0f;
      s.vwind.v_now(i, k) = 2.0f;
      s.vwind.v_past(i, k) = 3.0f;
    }
  }
  run_steps(s, 20);
  for (int k = 1; k <= 8; ++k) {
    for (int i = 1; i <= 11; ++i) {
      ASSERT_EQ(s.vwind.v_next(i, k), 1.0f);
      ASSERT_EQ(s.vwind.v_now(i, k), 2.0f);
      ASSERT_EQ(s.vwind.v_past(i, k), 3.0f);
    }
    for (int i = 2; i <= 11; ++i) ASSERT_EQ(s.uwind.u_now(i, k), 0.0f);
  }
}

TEST(Rotation, CoriolisTurnsTheBaseWindDepartureIntoV) {
  test::StateFixture f;
  ModelState& s = f.s;
  f.grid(11, 8);
  f.base_state();
  s.vwind.ivflag = 1;
  s.rotate.fcor = 1.0e-4f;
  // A uniform 1 m/s departure from the (zero) base wind, at rest otherwise.
  for (int k = 1; k <= 8; ++k)
    for (int i = 1; i <= 11; ++i) s.uwind.u_now(i, k) = s.uwind.u_past(i, k) = 1.0f;
  run_steps(s, 1);
  // Interior faces away from the top and bottom: dv = -d2t fcor (u - uinit), du = d2t fcor v = 0.
  for (int k = 3; k <= 6; ++k) {
    for (int i = 3; i <= 10; ++i) {
      EXPECT_FLOAT_EQ(s.vwind.v_now(i, k), -1.0e-4f) << i << "," << k;
      EXPECT_EQ(s.uwind.u_now(i, k), 1.0f) << i << "," << k;
    }
  }
}

// ---- smallest grids --------------------------------------------------------------------

TEST(SmallGrid, ThreeByThreeHasOnlyBoundaryFacesAndOneLevel) {
  test::StateFixture f;
  ModelState& s = f.s;
  f.grid(3, 3);
  s.base.usurf = 10.0f;
  f.base_state();
  s.ptemp.th_now(2, 2) = s.ptemp.th_past(2, 2) = 1.0f;
  run_steps(s, 5);
  // Faces 2 and 3 radiate (u = 10 leaves on the right, holds on the left)
  EXPECT_EQ(s.uwind.u_now(2, 2), 10.0f);
  EXPECT_EQ(s.uwind.u_now(3, 2), 10.0f);
  EXPECT_EQ(s.uwind.u_now(2, 1), 10.0f);
  EXPECT_EQ(s.uwind.u_now(3, 3), 10.0f);
  // w has no interior level, only its boundary conditions.
  EXPECT_EQ(max_abs(s.wwind.w_now, 3, 3), 0.0f);
  EXPECT_TRUE(std::isfinite(s.ptemp.th_now(2, 2)));
}

}  // namespace
}  // namespace kosa
