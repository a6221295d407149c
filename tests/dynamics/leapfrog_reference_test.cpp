// One compressible step against the equations written out point by point, in both forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "control/time_loop.h"
#include "dynamics/dynamics.h"
#include "dynamics/time_loop.h"
#include "forcing/cases.h"
#include "support/state_fixture.h"

namespace kosa {
namespace {

// The new level of every equation, computed here term by term from the
// previous state with plain (i,k) indexing, the terms summed left to right.
struct Reference {
  const ModelState& s;  // the state before the step
  float d2t, dtx, dtz, kx, kz;

  float dxx(const Field2D& f, int i, int k) const { return f(i + 1, k) - 2.0f * f(i, k) + f(i - 1, k); }
  float dzz(const Field2D& f, int i, int k) const { return f(i, k + 1) - 2.0f * f(i, k) + f(i, k - 1); }

  float u(int i, int k) const {
    const Base& b = s.base;
    const Field2D &un = s.uwind.u_now, &up = s.uwind.u_past, &wn = s.wwind.w_now, &pn = s.piprt.pi_now;
    const Field2D& str = s.strfcn_case.str;
    float ha, va;
    if (s.model.linear == 1) {
      ha = -0.25f * dtx * b.uinit[k] * (un(i + 1, k) - un(i - 1, k));
      va = -0.25f * (dtz / b.rou[k]) *
           (b.row[k + 1] * (wn(i - 1, k + 1) + wn(i, k + 1)) * (b.uinit[k + 1] + b.uinit[k]) -
            b.row[k] * (wn(i - 1, k) + wn(i, k)) * (b.uinit[k] + b.uinit[k - 1]));
    } else {
      ha = -0.25f * dtx *
           ((un(i + 1, k) + un(i, k)) * (un(i + 1, k) + un(i, k)) -
            (un(i, k) + un(i - 1, k)) * (un(i, k) + un(i - 1, k)));
      va = -0.25f * (dtz / b.rou[k]) *
           (b.row[k + 1] * (wn(i - 1, k + 1) + wn(i, k + 1)) * (un(i, k + 1) + un(i, k)) -
            b.row[k] * (wn(i - 1, k) + wn(i, k)) * (un(i, k) + un(i, k - 1)));
    }
    const float pg = -dtx * s.constants.cp * b.tinit[k] * (pn(i, k) - pn(i - 1, k));
    const float sf = -(dtz * s.strfcn_case.s_fac / b.rou[k]) * (str(i, k + 1) - str(i, k));
    const float co = s.vwind.ivflag == 1 ? d2t * s.rotate.fcor * s.vwind.v_now(i, k) : 0.0f;
    const float dz = (up(i, k + 1) - b.uinit[k + 1]) - 2.0f * (up(i, k) - b.uinit[k]) + (up(i, k - 1) - b.uinit[k - 1]);
    return up(i, k) + ha + va + pg + sf + kx * dxx(up, i, k) + co + kz * dz;
  }

  float v(int i, int k) const {
    const Base& b = s.base;
    const Field2D &un = s.uwind.u_now, &vn = s.vwind.v_now, &vp = s.vwind.v_past, &wn = s.wwind.w_now;
    if (s.model.linear == 1) {
      const float ha = -0.25f * dtx * b.uinit[k] * (vn(i + 1, k) - vn(i - 1, k));
      return vp(i, k) + ha + kx * dxx(vp, i, k) - d2t * s.rotate.fcor * (un(i, k) - b.uinit[k]) + kz * dzz(vp, i, k);
    }
    const float ha =
        -0.25f * dtx *
        ((un(i + 1, k) + un(i, k)) * (vn(i + 1, k) + vn(i, k)) - (un(i, k) + un(i - 1, k)) * (vn(i, k) + vn(i - 1, k)));
    const float va = -0.25f * (dtz / b.rou[k]) *
                     (b.row[k + 1] * (wn(i - 1, k + 1) + wn(i, k + 1)) * (vn(i, k + 1) + vn(i, k)) -
                      b.row[k] * (wn(i - 1, k) + wn(i, k)) * (vn(i, k) + vn(i, k - 1)));
    return vp(i, k) + ha + va + kx * dxx(vp, i, k) - d2t * s.rotate.fcor * (un(i, k) - b.uinit[k]) + kz * dzz(vp, i, k);
  }

  float w(int i, int k) const {
    const Base& b = s.base;
    const Field2D &un = s.uwind.u_now, &wn = s.wwind.w_now, &wp = s.wwind.w_past, &pn = s.piprt.pi_now;
    const Field2D &th = s.ptemp.th_now, &str = s.strfcn_case.str;
    const float cp = s.constants.cp, g = s.constants.g;
    const float pg = -0.5f * dtz * cp * (b.tinit[k] + b.tinit[k - 1]) * (pn(i, k) - pn(i, k - 1));
    const float bu = 0.5f * d2t * g * (th(i, k) / b.tinit[k] + th(i, k - 1) / b.tinit[k - 1]);
    const float sf = (dtx * s.strfcn_case.s_fac / b.row[k]) * (str(i + 1, k) - str(i, k));
    if (s.model.linear == 1) {
      const float ha = -0.25f * dtx * (b.uinit[k - 1] + b.uinit[k]) * (wn(i + 1, k) - wn(i - 1, k));
      return wp(i, k) + ha + pg + bu + sf + kx * dxx(wp, i, k) + kz * dzz(wp, i, k);
    }
    const float ha = -0.25f * dtx *
                     ((un(i + 1, k - 1) + un(i + 1, k)) * (wn(i + 1, k) + wn(i, k)) -
                      (un(i, k - 1) + un(i, k)) * (wn(i, k) + wn(i - 1, k)));
    const float va = -0.25f * (dtz / b.row[k]) *
                     (b.rou[k] * ((wn(i, k + 1) + wn(i, k)) * (wn(i, k + 1) + wn(i, k))) -
                      b.rou[k - 1] * ((wn(i, k) + wn(i, k - 1)) * (wn(i, k) + wn(i, k - 1))));
    return wp(i, k) + ha + va + pg + bu + sf + kx * dxx(wp, i, k) + kz * dzz(wp, i, k);
  }

  float theta(int i, int k) const {
    const Base& b = s.base;
    const Field2D &un = s.uwind.u_now, &wn = s.wwind.w_now, &tn = s.ptemp.th_now, &tp = s.ptemp.th_past;
    const float ba = -0.5f * (dtz / b.rou[k]) *
                     (b.row[k + 1] * wn(i, k + 1) * (b.tinit[k + 1] - b.tinit[k]) +
                      b.row[k] * wn(i, k) * (b.tinit[k] - b.tinit[k - 1]));
    float t;
    if (s.model.linear == 1) {
      t = tp(i, k) - 0.5f * dtx * b.uinit[k] * (tn(i + 1, k) - tn(i - 1, k)) + ba;
    } else {
      t = tp(i, k) - 0.5f * dtx * (un(i + 1, k) * (tn(i + 1, k) + tn(i, k)) - un(i, k) * (tn(i, k) + tn(i - 1, k))) -
          0.5f * (dtz / b.rou[k]) *
              (b.row[k + 1] * wn(i, k + 1) * (tn(i, k + 1) + tn(i, k)) -
               b.row[k] * wn(i, k) * (tn(i, k) + tn(i, k - 1))) +
          ba;
    }
    t = t + d2t * s.heatsrc_case.hsrc(i, k) * s.heatsrc_case.h_fac +
        d2t * s.seabreeze_case.sb_hsrc(i, k) * s.seabreeze_case.sb_fac;
    return t + kx * dxx(tp, i, k) + kz * dzz(tp, i, k);
  }

  float pi(int i, int k) const {
    const Base& b = s.base;
    const Field2D &un = s.uwind.u_now, &wn = s.wwind.w_now, &pp = s.piprt.pi_past;
    const float cp = s.constants.cp, c2 = s.sound.csnd2;
    return pp(i, k) - dtx * (c2 / (cp * b.tinit[k])) * (un(i + 1, k) - un(i, k)) -
           0.5f * dtz * (c2 / (cp * b.rou[k] * (b.tinit[k] * b.tinit[k]))) *
               (b.row[k + 1] * wn(i, k + 1) * (b.tinit[k + 1] + b.tinit[k]) -
                b.row[k] * wn(i, k) * (b.tinit[k] + b.tinit[k - 1])) +
           kx * dxx(pp, i, k) + kz * dzz(pp, i, k);
  }
};

class OneStep : public ::testing::TestWithParam<int> {};

// A sheared, rotating, forced state with every field non-trivial, then one
// leapfrog step (d2t = 2 dt).  The step's new level is the now level after
// the rotation; it must equal the equations bit for bit at every interior point.
// Parameters 0 and 1 are the nonlinear and the linear form on a small grid,
// 2 and 3 the same on a grid where the step sweeps by levels.
TEST_P(OneStep, EveryInteriorPointFollowsItsEquationExactly) {
  const bool large = GetParam() >= 2;
  const int nx = large ? 211 : 23, nz = large ? 100 : 18;
  auto make = [&] {
    auto f = std::make_unique<test::StateFixture>();
    ModelState& s = f->s;
    f->grid(nx, nz);
    s.model.linear = GetParam() % 2;
    s.base.usurf = 3.0f;
    s.base.shear1 = 0.003f;
    s.base.sdepth1 = 1500.0f;
    s.base.shear2 = -0.002f;
    s.thermal_case = {1, 2.0f, 5000.0f, 1500.0f, 1500.0f};
    SeabreezeCase& sb = s.seabreeze_case;
    sb.sb_latitude = 40.0f;
    sb.sb_period = 0.01f;  // a fast cycle, so that sb_fac is well away from 0
    sb.sb_ampl = 0.01f;
    sb.sb_x0 = 2000.0f;
    sb.sb_z0 = 1500.0f;
    f->base_state();
    thermal(s);
    seabreeze(s);
    // A momentum source and a heat source of our own shapes, both with factors away from 1.
    for (int k = 2; k <= nz - 1; ++k) {
      for (int i = 2; i <= nx - 1; ++i) {
        s.strfcn_case.str(i, k) =
            5.0f * std::sin(0.3f * static_cast<float>(i)) * std::cos(0.2f * static_cast<float>(k));
        s.heatsrc_case.hsrc(i, k) = 0.001f * static_cast<float>((i * 7 + k * 3) % 5);
      }
    }
    // The step reads a shape only while its case is on.
    s.strfcn_case.istrfcn = 1;
    s.heatsrc_case.ihsrc = 1;
    s.seabreeze_case.iseabreeze = 1;
    s.strfcn_case.s_omega = 0.004f;
    s.heatsrc_case.h_freq = 0.005f;
    f->take_output();
    test::run_steps(s, 40);
    return f;
  };
  auto before = make(), after = make();
  test::run_steps(after->s, 1);
  const ModelState& s0 = before->s;
  const ModelState& s1 = after->s;
  // The step's preparation (time, factors) on the state before, by the program's own routine.
  ASSERT_TRUE(begin_step(before->s));
  const float d2t = s0.grids.d2t, dx = s0.grids.dx, dz = s0.grids.dz;
  const Reference ref{s0, d2t, d2t / dx, d2t / dz, d2t * s0.difus.dkx / (dx * dx), d2t * s0.difus.dkz / (dz * dz)};
  ASSERT_EQ(s0.vwind.ivflag, 1);
  ASSERT_NE(s0.strfcn_case.s_fac, 1.0f);
  ASSERT_EQ(sweeps_by_level(s0), large);

  for (int k = 2; k <= nz - 1; ++k) {
    for (int i = 3; i <= nx - 1; ++i) {
      ASSERT_EQ(s1.uwind.u_now(i, k), ref.u(i, k)) << "u " << i << "," << k;
      ASSERT_EQ(s1.vwind.v_now(i, k), ref.v(i, k)) << "v " << i << "," << k;
    }
    for (int i = 2; i <= nx - 1; ++i) {
      if (k >= 3) {
        ASSERT_EQ(s1.wwind.w_now(i, k), ref.w(i, k)) << "w " << i << "," << k;
      }
      ASSERT_EQ(s1.ptemp.th_now(i, k), ref.theta(i, k)) << "theta " << i << "," << k;
      ASSERT_EQ(s1.piprt.pi_now(i, k), ref.pi(i, k)) << "pi " << i << "," << k;
    }
  }
  // And the filter made the former now level the new past level.
  const float eps = s0.difus.eps;
  for (int k = 1; k <= nz; ++k) {
    for (int i = 1; i <= nx; ++i) {
      const float n = s0.ptemp.th_now(i, k);
      ASSERT_EQ(s1.ptemp.th_past(i, k), n + eps * (s1.ptemp.th_now(i, k) - 2.0f * n + s0.ptemp.th_past(i, k)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothForms, OneStep, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 1 ? "Linear" : "Nonlinear"; });
INSTANTIATE_TEST_SUITE_P(SweptByLevel, OneStep, ::testing::Values(2, 3),
                         [](const auto& info) { return info.param == 3 ? "Linear" : "Nonlinear"; });

}  // namespace
}  // namespace kosa
