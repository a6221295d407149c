// The one allocation of a run: what a new state holds and where it lives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "state/leak_check.h"
#include "state/model_state.h"

namespace kosa {
namespace {

// Every 2-D field of the state, each over its whole capacity.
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
  for (float x : f.v)
    if (x != 0.0f) return false;
  return true;
}

// A state made after another one was filled and freed starts zero-filled all
// the same: nothing of the earlier state's memory shows through.
TEST(ModelStateAllocation, EveryBlockStartsZeroFilledEvenWhereAnEarlierStateLived) {
  {
    auto used = make_model_state();
    for (Field2D* f : every_field(*used))
      for (float& x : f->v) x = 7.0f;
    used->blktr.wa.fill(7.0f);
    used->base.tinit[3] = 7.0f;
    used->vwind.ivflag = 7;
    used->grids.timend = 7.0f;
  }
  auto s = make_model_state();
  const std::vector<Field2D*> fields = every_field(*s);
  for (std::size_t n = 0; n < fields.size(); ++n) EXPECT_TRUE(all_zero(*fields[n])) << "field " << n;
  for (float x : s->blktr.wa) ASSERT_EQ(x, 0.0f);
  for (float x : s->base.tinit.v) ASSERT_EQ(x, 0.0f);
  EXPECT_EQ(s->vwind.ivflag, 0);
  EXPECT_EQ(s->grids.timend, 0.0f);
  EXPECT_EQ(s->units.input_name, "standard input");
  EXPECT_NE(s->blktr.blktri, nullptr);
  for (Field2D* f : fields) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(f) % 64, 0u);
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

// The state is first touched all at once by start-up: a mapping of its own
// that starts on a 2 MiB boundary and asks for huge pages, which the system
// grants where it has them to give.
TEST(ModelStateAllocation, TheStateAsksForHugePagesInAMappingOfItsOwn) {
  if (::access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) != 0)
    GTEST_SKIP() << "this system has no transparent huge pages";
  auto s = make_model_state();
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s.get()) % (std::uintptr_t{2} << 20), 0u);
  const std::string flags = vm_flags_of(s.get());
  ASSERT_FALSE(flags.empty()) << "no mapping holds the state";
  EXPECT_NE((flags + " ").find(" hg "), std::string::npos) << flags;
}

// The heap memory that the state holds (strings, the record of the
// namelist, the solver) is no leak to LeakSanitizer while the state lives,
// though the state is in a mapping of its own: a fuzzer that keeps one state
// across its inputs checks for leaks after each of them.
TEST(ModelStateAllocation, WhatTheStateHoldsIsNoLeakWhileItLives) {
#ifdef KOSA_LEAK_CHECKED
  auto s = make_model_state();
  s->grads.ctlfile = std::string(200, 'x');
  s->namelist_record.values.push_back({"grid_run", "nx", 101});
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#else
  GTEST_SKIP() << "a build without LeakSanitizer";
#endif
}

}  // namespace
}  // namespace kosa
