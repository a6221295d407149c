// One anelastic step and one pressure decomposition against their equations
// written out point by point: the forcings, the right-hand sides, the
// normalised pressures, the accelerations and (anelastic) the new winds.
//
// The solver is the one piece the reference borrows: it solves the
// reference's own right-hand sides with the arguments of the step's calls,
// and a solve of the same input gives the same bits, so a right-hand side
// that differs by one bit shows in the solutions the step leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <tuple>

#include "control/time_loop.h"
#include "dynamics/dynamics.h"
#include "dynamics/time_loop.h"
#include "solver/blktri.h"
#include "support/state_fixture.h"

namespace kosa {
namespace {

// What the reference computes, at the positions the program keeps them, in
// fields of the state's grid.
struct Fields {
  Fields(int nx, int nz)
      : advu(nx, nz),
        advw(nx, nz),
        buoyw(nx, nz),
        rhsb(nx, nz),
        rhsd(nx, nz),
        rhst(nx, nz),
        pi(nx, nz),
        pbyc(nx, nz),
        pdyn(nx, nz),
        ptot(nx, nz),
        dudtd(nx, nz),
        dudtb(nx, nz),
        dudtt(nx, nz),
        dwdtd(nx, nz),
        dwdtb(nx, nz),
        dwdtt(nx, nz),
        u_next(nx, nz),
        w_next(nx, nz) {}
  StandaloneField advu, advw, buoyw;     // forcings
  StandaloneField rhsb, rhsd, rhst;      // right-hand sides, then their solutions
  StandaloneField pi, pbyc, pdyn, ptot;  // normalised pressures, with ghost points
  StandaloneField dudtd, dudtb, dudtt;   // horizontal accelerations
  StandaloneField dwdtd, dwdtb, dwdtt;   // vertical accelerations
  StandaloneField u_next, w_next;        // the anelastic step's new winds
};

enum class Kind { anelastic, decomposition };

// The equations with plain (i,k) indexing on the state before the step,
// every term evaluated left to right as written.
class Reference {
 public:
  Reference(ModelState& s, Kind kind) : s_(s), kind_(kind), r_(std::make_unique<Fields>(s.dsize.nx, s.dsize.nz)) {
    forcings();
    right_hand_sides();
    solve(r_->rhsb);
    solve(r_->rhsd);
    solve(r_->rhst);
    pressures();
    accelerations();
    if (kind_ == Kind::anelastic) winds();
  }
  const Fields& operator*() const { return *r_; }
  const Fields* operator->() const { return r_.get(); }

 private:
  int nx() const { return s_.dsize.nx; }
  int nz() const { return s_.dsize.nz; }

  // Zero-gradient ghost points: levels first, then columns.
  void scalar_ghosts(Field2D& f) const {
    for (int i = 2; i <= nx() - 1; ++i) {
      f(i, 1) = f(i, 2);
      f(i, nz()) = f(i, nz() - 1);
    }
    for (int k = 1; k <= nz(); ++k) {
      f(1, k) = f(2, k);
      f(nx(), k) = f(nx() - 1, k);
    }
  }
  // Rigid ground and lid at w levels 1, 2 and nz, zero-gradient sides.
  void w_ghosts(Field2D& f) const {
    for (int i = 2; i <= nx() - 1; ++i) f(i, 1) = f(i, 2) = f(i, nz()) = 0.0f;
    for (int k = 1; k <= nz(); ++k) {
      f(1, k) = f(2, k);
      f(nx(), k) = f(nx() - 1, k);
    }
  }

  void forcings() {
    const Base& b = s_.base;
    const Field2D &un = s_.uwind.u_now, &up = s_.uwind.u_past, &wn = s_.wwind.w_now, &wp = s_.wwind.w_past;
    const Field2D &th = s_.ptemp.th_now, &str = s_.strfcn_case.str;
    const float dx = s_.grids.dx, dz = s_.grids.dz, cstar = s_.constants.cstar, g = s_.constants.g;
    const float dkx = s_.difus.dkx, dkz = s_.difus.dkz, s_fac = s_.strfcn_case.s_fac;
    const bool full = kind_ == Kind::anelastic;
    Fields& r = *r_;
    for (int k = 2; k <= nz() - 1; ++k) {
      const float c_left = std::min(un(2, k) - cstar, 0.0f);
      r.advu(2, k) = -(c_left / dx) * (up(3, k) - up(2, k));
      const float c_right = std::max(un(nx(), k) + cstar, 0.0f);
      r.advu(nx(), k) = -(c_right / dx) * (up(nx(), k) - up(nx() - 1, k));
      for (int i = 3; i <= nx() - 1; ++i) {
        float a =
            -(0.25f / dx) * ((un(i + 1, k) + un(i, k)) * (un(i + 1, k) + un(i, k)) -
                             (un(i, k) + un(i - 1, k)) * (un(i, k) + un(i - 1, k))) -
            (0.25f / (b.rou[k] * dz)) * (b.row[k + 1] * (wn(i - 1, k + 1) + wn(i, k + 1)) * (un(i, k + 1) + un(i, k)) -
                                         b.row[k] * (wn(i - 1, k) + wn(i, k)) * (un(i, k) + un(i, k - 1)));
        if (full) {
          a = a - (s_fac / (b.rou[k] * dz)) * (str(i, k + 1) - str(i, k)) +
              (dkx / (dx * dx)) * (up(i + 1, k) - 2.0f * up(i, k) + up(i - 1, k)) +
              (dkz / (dz * dz)) *
                  ((up(i, k + 1) - b.uinit[k + 1]) - 2.0f * (up(i, k) - b.uinit[k]) + (up(i, k - 1) - b.uinit[k - 1]));
        }
        r.advu(i, k) = a;
      }
    }
    for (int k = 3; k <= nz() - 1; ++k) {
      for (int i = 2; i <= nx() - 1; ++i) {
        float a = -(0.25f / dx) * ((un(i + 1, k - 1) + un(i + 1, k)) * (wn(i + 1, k) + wn(i, k)) -
                                   (un(i, k - 1) + un(i, k)) * (wn(i, k) + wn(i - 1, k))) -
                  (0.25f / (b.row[k] * dz)) * (b.rou[k] * ((wn(i, k + 1) + wn(i, k)) * (wn(i, k + 1) + wn(i, k))) -
                                               b.rou[k - 1] * ((wn(i, k) + wn(i, k - 1)) * (wn(i, k) + wn(i, k - 1))));
        if (full) {
          a = a + (s_fac / (b.row[k] * dx)) * (str(i + 1, k) - str(i, k)) +
              (dkx / (dx * dx)) * (wp(i + 1, k) - 2.0f * wp(i, k) + wp(i - 1, k)) +
              (dkz / (dz * dz)) * (wp(i, k + 1) - 2.0f * wp(i, k) + wp(i, k - 1));
        }
        r.advw(i, k) = a;
        r.buoyw(i, k) = 0.5f * g * (th(i, k) / b.tinit[k] + th(i, k - 1) / b.tinit[k - 1]);
      }
    }
    w_ghosts(r.advw);
    w_ghosts(r.buoyw);
  }

  // At solver index (i-1, k-1) of scalar point (i,k).
  void right_hand_sides() {
    const Base& b = s_.base;
    const Field2D &up = s_.uwind.u_past, &wp = s_.wwind.w_past;
    const float dx = s_.grids.dx, dz = s_.grids.dz, cp = s_.constants.cp, d2t = s_.grids.d2t;
    Fields& r = *r_;
    for (int k = 2; k <= nz() - 1; ++k) {
      for (int i = 2; i <= nx() - 1; ++i) {
        const float rb =
            (b.row[k + 1] * r.buoyw(i, k + 1) - b.row[k] * r.buoyw(i, k)) / (dz * b.rou[k] * cp * b.tinit[k]);
        const float rd = ((r.advu(i + 1, k) - r.advu(i, k)) / dx +
                          (b.row[k + 1] * r.advw(i, k + 1) - b.row[k] * r.advw(i, k)) / (dz * b.rou[k])) /
                         (cp * b.tinit[k]);
        float rt = rb + rd;
        if (kind_ == Kind::anelastic) {
          rt =
              rb + rd +
              ((up(i + 1, k) - up(i, k)) / dx + (b.row[k + 1] * wp(i, k + 1) - b.row[k] * wp(i, k)) / (dz * b.rou[k])) /
                  (cp * b.tinit[k] * d2t);
        }
        r.rhsb(i - 1, k - 1) = rb;
        r.rhsd(i - 1, k - 1) = rd;
        r.rhst(i - 1, k - 1) = rt;
      }
    }
  }

  void solve(Field2D& y) {
    Blktr& b = s_.blktr;
    int ierror = 0;
    (*b.blktri)(1, 1, nz() - 2, b.an.data(), b.bn.data(), b.cn.data(), 1, nx() - 2, b.am.data(), b.bm.data(),
                b.cm.data(), y.stride(), y.data(), ierror, b.wa.data());
    ASSERT_EQ(ierror, 0);
  }

  void pressures() {
    Fields& r = *r_;
    for (int k = 2; k <= nz() - 1; ++k) {
      for (int i = 2; i <= nx() - 1; ++i) {
        r.pbyc(i, k) = r.rhsb(i - 1, k - 1) - r.rhsb(1, 1);
        r.pdyn(i, k) = r.rhsd(i - 1, k - 1) - r.rhsd(1, 1);
        const float total = r.rhst(i - 1, k - 1) - r.rhst(1, 1);
        if (kind_ == Kind::anelastic) {
          r.pi(i, k) = total;
          r.ptot(i, k) = r.pbyc(i, k) + r.pdyn(i, k);
        } else {
          r.ptot(i, k) = total;
        }
      }
    }
    for (Field2D* f : {&r.pi, &r.pbyc, &r.pdyn, &r.ptot}) scalar_ghosts(*f);
  }

  void accelerations() {
    const Base& b = s_.base;
    const Field2D& th = s_.ptemp.th_now;
    const float dx = s_.grids.dx, dz = s_.grids.dz, cp = s_.constants.cp, g = s_.constants.g;
    Fields& r = *r_;
    for (int k = 2; k <= nz() - 1; ++k) {
      for (int i = 2; i <= nx() - 1; ++i) {
        r.dudtd(i, k) = -cp * b.tinit[k] * (r.pdyn(i, k) - r.pdyn(i - 1, k)) / dx;
        r.dudtb(i, k) = -cp * b.tinit[k] * (r.pbyc(i, k) - r.pbyc(i - 1, k)) / dx;
        r.dudtt(i, k) = r.dudtd(i, k) + r.dudtb(i, k);
      }
    }
    for (Field2D* f : {&r.dudtd, &r.dudtb, &r.dudtt}) scalar_ghosts(*f);
    for (int i = 2; i <= nx() - 1; ++i) {
      for (int k = 3; k <= nz() - 1; ++k) {
        const float pw = -0.5f * cp * (b.tinit[k] + b.tinit[k - 1]) / dz;
        r.dwdtd(i, k) = pw * (r.pdyn(i, k) - r.pdyn(i, k - 1));
        r.dwdtb(i, k) =
            pw * (r.pbyc(i, k) - r.pbyc(i, k - 1)) + 0.5f * g * (th(i, k) / b.tinit[k] + th(i, k - 1) / b.tinit[k - 1]);
        r.dwdtt(i, k) = r.dwdtd(i, k) + r.dwdtb(i, k);
      }
    }
    for (Field2D* f : {&r.dwdtd, &r.dwdtb, &r.dwdtt}) w_ghosts(*f);
  }

  void winds() {
    const Base& b = s_.base;
    const Field2D &up = s_.uwind.u_past, &wp = s_.wwind.w_past;
    const float d2t = s_.grids.d2t, dtx = s_.leap.dtx, dtz = s_.leap.dtz, cp = s_.constants.cp;
    Fields& r = *r_;
    for (int k = 2; k <= nz() - 1; ++k) {
      for (int i = 2; i <= nx(); ++i) {
        r.u_next(i, k) = up(i, k) + d2t * r.advu(i, k) - dtx * cp * b.tinit[k] * (r.pi(i, k) - r.pi(i - 1, k));
      }
    }
    for (int i = 2; i <= nx(); ++i) {
      r.u_next(i, 1) = r.u_next(i, 2);
      r.u_next(i, nz()) = r.u_next(i, nz() - 1);
    }
    for (int k = 3; k <= nz() - 1; ++k) {
      for (int i = 2; i <= nx() - 1; ++i) {
        r.w_next(i, k) = wp(i, k) + d2t * (r.advw(i, k) + r.buoyw(i, k)) -
                         0.5f * dtz * cp * (b.tinit[k - 1] + b.tinit[k]) * (r.pi(i, k) - r.pi(i, k - 1));
      }
    }
    w_ghosts(r.w_next);
  }

  ModelState& s_;
  Kind kind_;
  std::unique_ptr<Fields> r_;
};

// A sheared, forced flow without rotation, nonlinear, started as the main
// program starts it and run for some steps: a warm bubble, a momentum source
// and a heat source of our own shapes with time factors away from 1, and the
// lateral radiation active at both sides.
std::unique_ptr<test::StateFixture> sheared_forced_flow(Kind kind, int ipressure = 1) {
  const int nx = 23, nz = 18;
  auto f = std::make_unique<test::StateFixture>();
  ModelState& s = f->s;
  f->grid(nx, nz);
  s.comp.ianelastic = kind == Kind::anelastic ? 1 : 0;
  s.blktr.ipressure = ipressure;
  s.base.usurf = 3.0f;
  s.base.shear1 = 0.003f;
  s.base.sdepth1 = 1500.0f;
  s.base.shear2 = -0.002f;
  s.thermal_case = {1, 2.0f, 5000.0f, 1500.0f, 1500.0f};
  f->base_state();
  start_cases(s);
  for (int k = 2; k <= nz - 1; ++k) {
    for (int i = 2; i <= nx - 1; ++i) {
      s.strfcn_case.str(i, k) = 5.0f * std::sin(0.3f * static_cast<float>(i)) * std::cos(0.2f * static_cast<float>(k));
      s.heatsrc_case.hsrc(i, k) = 0.001f * static_cast<float>((i * 7 + k * 3) % 5);
    }
  }
  // The steps read a shape only while its case is on.
  s.strfcn_case.istrfcn = 1;
  s.heatsrc_case.ihsrc = 1;
  s.strfcn_case.s_omega = 0.004f;
  s.heatsrc_case.h_freq = 0.005f;
  start_pressure(s);
  f->take_output();
  test::run_steps(s, 30);
  return f;
}

// got and want bit for bit at i_first..i_last, k_first..k_last.
void expect_field(const char* name, const Field2D& got, const Field2D& want, int i_first, int i_last, int k_first,
                  int k_last) {
  for (int k = k_first; k <= k_last; ++k)
    for (int i = i_first; i <= i_last; ++i) ASSERT_EQ(got(i, k), want(i, k)) << name << " " << i << "," << k;
}

// The state must exercise every term: a nonzero wind, vertical motion, shear,
// buoyancy and a source factor away from 1.
void expect_active(const ModelState& s) {
  ASSERT_EQ(s.vwind.ivflag, 0);
  ASSERT_EQ(s.model.linear, 0);
  ASSERT_NE(s.strfcn_case.s_fac, 1.0f);
  ASSERT_NE(s.heatsrc_case.h_fac, 1.0f);
  ASSERT_NE(s.base.uinit[2], s.base.uinit[10]);
  float w_max = 0.0f, th_max = 0.0f;
  for (int k = 2; k <= s.dsize.nz - 1; ++k)
    for (int i = 2; i <= s.dsize.nx - 1; ++i) {
      w_max = std::max(w_max, std::fabs(s.wwind.w_now(i, k)));
      th_max = std::max(th_max, std::fabs(s.ptemp.th_now(i, k)));
    }
  ASSERT_GT(w_max, 1e-3f);
  ASSERT_GT(th_max, 0.1f);
}

// The forcings and every pressure and acceleration the decomposition and the
// anelastic step leave in the state.
void expect_decomposition(const ModelState& s1, const Fields& r) {
  const int nx = s1.dsize.nx, nz = s1.dsize.nz;
  const Blktr& b = s1.blktr;
  const Accel& a = s1.accel;
  expect_field("advu", b.advu, r.advu, 2, nx, 2, nz - 1);
  expect_field("advw", b.advw, r.advw, 1, nx, 1, nz);
  expect_field("buoyw", b.buoyw, r.buoyw, 1, nx, 1, nz);
  // The solutions of the three solves (the reference's right-hand sides, solved).
  expect_field("rhsb", b.rhsb, r.rhsb, 1, nx - 2, 1, nz - 2);
  expect_field("rhsd", b.rhsd, r.rhsd, 1, nx - 2, 1, nz - 2);
  expect_field("rhst", b.rhst, r.rhst, 1, nx - 2, 1, nz - 2);
  for (const auto& [name, got, want] :
       {std::tuple{"pbyc", &b.pbyc, &r.pbyc}, std::tuple{"pdyn", &b.pdyn, &r.pdyn},
        std::tuple{"ptot", &b.ptot, &r.ptot}, std::tuple{"dudtd", &a.dudtd, &r.dudtd},
        std::tuple{"dudtb", &a.dudtb, &r.dudtb}, std::tuple{"dudtt", &a.dudtt, &r.dudtt},
        std::tuple{"dwdtd", &a.dwdtd, &r.dwdtd}, std::tuple{"dwdtb", &a.dwdtb, &r.dwdtb},
        std::tuple{"dwdtt", &a.dwdtt, &r.dwdtt}}) {
    expect_field(name, *got, *want, 1, nx, 1, nz);
  }
}

// One anelastic step (d2t = 2 dt) from the developed flow.
// The anelastic step computes its buoyancy and dynamic parts only when they
// are written out (ipressure = 1); the rest of the step is the same either way.
class AnelasticStepReference : public ::testing::TestWithParam<int> {};

TEST_P(AnelasticStepReference, EveryPointFollowsItsEquationsExactly) {
  const int ipressure = GetParam();
  auto before = sheared_forced_flow(Kind::anelastic, ipressure);
  auto after = sheared_forced_flow(Kind::anelastic, ipressure);
  auto theta_by_leapfrog = sheared_forced_flow(Kind::anelastic, ipressure);
  // Nothing clears the work arrays, and pi' and w are diagnosed and written
  // anew, ghost points included: every element the step reads it writes
  // first, so what they held before cannot show in the results.
  ModelState& s_after = after->s;
  Blktr& work = s_after.blktr;
  for (Field2D* f : {&work.advu, &work.advw, &work.buoyw, &work.rhsb, &work.rhsd, &work.rhst, &s_after.piprt.pi_now,
                     &s_after.wwind.w_next})
    std::fill(f->values().begin(), f->values().end(), std::numeric_limits<float>::quiet_NaN());
  test::run_steps(after->s, 1);
  ModelState& s0 = before->s;
  const ModelState& s1 = after->s;
  // The step's preparation (time, dtx, dtz, factors) on the state before, by the program's own routine.
  ASSERT_TRUE(begin_step(s0));
  expect_active(s0);
  const Reference ref(s0, Kind::anelastic);
  const int nx = s0.dsize.nx, nz = s0.dsize.nz;

  if (ipressure == 1) {
    expect_decomposition(s1, *ref);
  } else {
    expect_field("advu", s1.blktr.advu, ref->advu, 2, nx, 2, nz - 1);
    expect_field("advw", s1.blktr.advw, ref->advw, 1, nx, 1, nz);
    expect_field("buoyw", s1.blktr.buoyw, ref->buoyw, 1, nx, 1, nz);
    expect_field("rhst", s1.blktr.rhst, ref->rhst, 1, nx - 2, 1, nz - 2);
  }
  // pi' is the diagnosed total pressure; its past and next levels are not touched.
  expect_field("pi_now", s1.piprt.pi_now, ref->pi, 1, nx, 1, nz);
  expect_field("pi_past", s1.piprt.pi_past, s0.piprt.pi_past, 1, nx, 1, nz);
  expect_field("pi_next", s1.piprt.pi_next, s0.piprt.pi_next, 1, nx, 1, nz);
  // The new winds are the now level after the rotation; column 1 of u stays 0.
  expect_field("u", s1.uwind.u_now, ref->u_next, 2, nx, 1, nz);
  for (int k = 1; k <= nz; ++k) ASSERT_EQ(s1.uwind.u_now(1, k), 0.0f) << k;
  expect_field("w", s1.wwind.w_now, ref->w_next, 1, nx, 1, nz);
  // The filtered former now level is the new past level.
  const float eps = s0.difus.eps;
  for (int k = 1; k <= nz; ++k) {
    for (int i = 1; i <= nx; ++i) {
      const float un = s0.uwind.u_now(i, k), wn = s0.wwind.w_now(i, k);
      ASSERT_EQ(s1.uwind.u_past(i, k), un + eps * (s1.uwind.u_now(i, k) - 2.0f * un + s0.uwind.u_past(i, k)))
          << i << "," << k;
      ASSERT_EQ(s1.wwind.w_past(i, k), wn + eps * (s1.wwind.w_now(i, k) - 2.0f * wn + s0.wwind.w_past(i, k)))
          << i << "," << k;
    }
  }
  // theta' follows the equation both steps share (checked term by term in the
  // compressible reference): the compressible step from the same state gives
  // the same new theta'.
  ModelState& c = theta_by_leapfrog->s;
  ASSERT_TRUE(begin_step(c));
  leapfrog(c);
  expect_field("theta", s1.ptemp.th_now, c.ptemp.th_now, 1, nx, 1, nz);
}

INSTANTIATE_TEST_SUITE_P(Decomposition, AnelasticStepReference, ::testing::Values(1, 0),
                         [](const auto& info) { return info.param == 1 ? "WrittenOut" : "NotWrittenOut"; });

// One compressible step with the decomposition: it describes the now level
// before the filter, so the reference works on the state before the step.
TEST(DecompositionReference, EveryPointFollowsItsEquationsExactly) {
  auto before = sheared_forced_flow(Kind::decomposition), after = sheared_forced_flow(Kind::decomposition);
  test::run_steps(after->s, 1);
  ModelState& s0 = before->s;
  ASSERT_TRUE(begin_step(s0));
  expect_active(s0);
  const Reference ref(s0, Kind::decomposition);
  expect_decomposition(after->s, *ref);
}

// Between the rows of the grid (23 columns at a stride of 32) lie pads that
// the time filter runs over as part of one stretch (step_completion.cpp): no
// step, of either kind and with every term and the decomposition on, writes
// past column nx of a row, so after 30 steps every pad of every field of the
// state is still +0.
TEST(RowPads, NoStepWritesBetweenTheRows) {
  for (const Kind kind : {Kind::anelastic, Kind::decomposition}) {
    auto f = sheared_forced_flow(kind);
    ModelState& s = f->s;
    const int nx = s.dsize.nx, nz = s.dsize.nz, stride = s.layout.stride;
    ASSERT_GT(stride, nx);
    const auto fields = state_fields(s);
    for (std::size_t n = 0; n < fields.size(); ++n) {
      for (int k = 1; k <= nz; ++k) {
        for (int i = nx + 1; i <= stride; ++i) {
          ASSERT_EQ(std::bit_cast<std::uint32_t>(fields[n]->row(k)[i]), 0u)
              << (kind == Kind::anelastic ? "anelastic" : "compressible") << ": field " << n << " of the state at " << i
              << "," << k;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kosa
