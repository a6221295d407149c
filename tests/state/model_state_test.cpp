// The one allocation of a run: what a new state holds and where it lives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "control/make_model_state.h"
#include "state/leak_check.h"
#include "state/model_state.h"

namespace kosa {
namespace {

// Every 2-D field of the state, listed here apart from state_fields.
std::vector<Field2D*> every_field(ModelState& s) {
  return {&s.uwind.u_next,    &s.uwind.u_now,       &s.uwind.u_past,
          &s.vwind.v_next,    &s.vwind.v_now,       &s.vwind.v_past,
          &s.wwind.w_next,    &s.wwind.w_now,       &s.wwind.w_past,
          &s.ptemp.th_next,   &s.ptemp.th_now,      &s.ptemp.th_past,
          &s.piprt.pi_next,   &s.piprt.pi_now,      &s.piprt.pi_past,
          &s.strfcn_case.str, &s.heatsrc_case.hsrc, &s.seabreeze_case.sb_hsrc,
          &s.blktr.yinit,     &s.blktr.buoyw,       &s.blktr.pbyc,
          &s.blktr.advu,      &s.blktr.advw,        &s.blktr.ptot,
          &s.blktr.pdyn,      &s.blktr.rhsb,        &s.blktr.rhsd,
          &s.blktr.rhst,      &s.accel.dudtd,       &s.accel.dwdtd,
          &s.accel.dudtb,     &s.accel.dwdtb,       &s.accel.dudtt,
          &s.accel.dwdtt,     &s.temporary.tmp,     &s.temporary.work};
}

bool all_zero(const Field2D& f) {
  for (float x : f.values())
    if (x != 0.0f) return false;
  return true;
}

// A state made after another one was filled and freed starts zero-filled all
// the same: nothing of the earlier state's memory shows through, also where
// a state is made anew for another grid.
TEST(ModelStateAllocation, EveryBlockStartsZeroFilledEvenWhereAnEarlierStateLived) {
  const auto fill = [](ModelState& s) {
    for (Field2D* f : every_field(s))
      for (float& x : f->values()) x = 7.0f;
    std::ranges::fill(s.blktr.wa, 7.0f);
    std::ranges::fill(s.base.tinit.values(), 7.0f);
    std::ranges::fill(s.temporary.face_fluxes, 7.0f);
  };
  {
    auto used = make_model_state();
    size_fields(*used, 101, 84);
    fill(*used);
    used->vwind.ivflag = 7;
    used->grids.timend = 7.0f;
  }
  auto s = make_model_state();
  EXPECT_EQ(s->vwind.ivflag, 0);
  EXPECT_EQ(s->grids.timend, 0.0f);
  EXPECT_EQ(s->units.input_name, "standard input");
  EXPECT_NE(s->blktr.blktri, nullptr);
  for (const auto& [nx, nz] : {std::pair{101, 84}, std::pair{203, 90}}) {
    size_fields(*s, nx, nz);
    const std::vector<Field2D*> fields = every_field(*s);
    for (std::size_t n = 0; n < fields.size(); ++n) EXPECT_TRUE(all_zero(*fields[n])) << "field " << n;
    for (float x : s->blktr.wa) ASSERT_EQ(x, 0.0f);
    for (float x : s->base.tinit.values()) ASSERT_EQ(x, 0.0f);
    for (float x : s->temporary.face_fluxes) ASSERT_EQ(x, 0.0f);
    for (Field2D* f : fields) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(f->data() + 1) % 64, 0u);
    fill(*s);
  }
}

// The VmFlags line of the mapping that holds `address` in /proc/self/smaps.
std::string vm_flags_of(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' ')) {
      inside = from <= at && at < to;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return "";
}

// The arrays are first touched all at once by start-up: a mapping of their
// own that starts on a 2 MiB boundary and asks for huge pages, which the
// system grants where it has them to give.
TEST(ModelStateAllocation, TheArraysAskForHugePagesInAMappingOfTheirOwn) {
  if (::access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) != 0)
    GTEST_SKIP() << "this system has no transparent huge pages";
  auto s = make_model_state();
  size_fields(*s, 101, 84);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s->arena.floats()) % (std::uintptr_t{2} << 20), 0u);
  const std::string flags = vm_flags_of(s->arena.floats());
  ASSERT_FALSE(flags.empty()) << "no mapping holds the state";
  EXPECT_NE((flags + " ").find(" hg "), std::string::npos) << flags;
}

// The heap memory that the state holds (strings, the record of the
// namelist, the solver) is no leak to LeakSanitizer while the state lives: a
// fuzzer that keeps one state across its inputs checks for leaks after each
// of them.
TEST(ModelStateAllocation, WhatTheStateHoldsIsNoLeakWhileItLives) {
#ifdef KOSA_LEAK_CHECKED
  auto s = make_model_state();
  size_fields(*s, 101, 84);
  s->grads.ctlfile = std::string(200, 'x');
  s->namelist_record.values.push_back({"grid_run", "nx", 101});
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#else
  GTEST_SKIP() << "a build without LeakSanitizer";
#endif
}

}  // namespace
}  // namespace kosa
