// The run's team of threads: dispatch of a task, the barrier, the waits.
#include "state/thread_team.h"

#include <algorithm>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace kosa {

namespace {

#if defined(__SSE__)
unsigned floating_point_mode() { return _mm_getcsr(); }
void set_floating_point_mode(unsigned mode) {
  if (_mm_getcsr() != mode) _mm_setcsr(mode);
}
void pause() { _mm_pause(); }
#else
unsigned floating_point_mode() { return 0; }
void set_floating_point_mode(unsigned) {}
void pause() {}
#endif

// How long a waiting member spins before it sleeps adapts to the machine.
// While waits end within the spin (the team has its cores), the budget grows
// to a few hundred microseconds of pause instructions, longer than any gap
// between the parallel parts of a step, so that nobody pays for waking a
// sleeping thread.  When they do not (more threads than free cores: a member
// the system has set aside holds up the others), spinning only takes the
// core from the member everyone waits for, so the budget shrinks towards a
// few hundred pauses and waiting members sleep almost at once.  The budget
// is the team's, shared by its members, and changes only when it must.
constexpr int least_spins = 1 << 8, most_spins = 1 << 14;

// Returns once `value` no longer holds `old`.
template <typename T>
void await_change(std::atomic<T>& value, T old, std::atomic<int>& spin_budget) {
  const int spins = spin_budget.load(std::memory_order_relaxed);
  for (int n = 0; n < spins; ++n) {
    if (value.load(std::memory_order_acquire) != old) {
      if (spins < most_spins) spin_budget.store(std::min(most_spins, 2 * spins), std::memory_order_relaxed);
      return;
    }
    pause();
  }
  if (spins > least_spins) spin_budget.store(std::max(least_spins, spins / 2), std::memory_order_relaxed);
  while (value.load(std::memory_order_acquire) == old) value.wait(old, std::memory_order_acquire);
}

}  // namespace

ThreadTeam::ThreadTeam(int members) : members_(members < 1 ? 1 : members) {
  workers_.reserve(static_cast<std::size_t>(members_ - 1));
  try {
    for (int member = 1; member < members_; ++member) workers_.emplace_back([this, member] { work(member); });
  } catch (...) {
    stop_workers();
    throw;
  }
}

ThreadTeam::~ThreadTeam() { stop_workers(); }

void ThreadTeam::stop_workers() {
  if (workers_.empty()) return;
  stopping_ = true;
  generation_.fetch_add(1, std::memory_order_release);
  generation_.notify_all();
  for (std::thread& w : workers_)
    if (w.joinable()) w.join();
  workers_.clear();
}

void ThreadTeam::work(int member) {
  std::uint32_t seen = 0;
  for (;;) {
    await_change(generation_, seen, spin_budget_);
    seen = generation_.load(std::memory_order_acquire);
    if (stopping_) return;
    set_floating_point_mode(fp_mode_);
    function_(context_, member);
    if (running_.fetch_sub(1, std::memory_order_acq_rel) == 1) running_.notify_one();
  }
}

void ThreadTeam::dispatch(TaskFunction function, void* context) {
  function_ = function;
  context_ = context;
  fp_mode_ = floating_point_mode();
  running_.store(members_ - 1, std::memory_order_relaxed);
  generation_.fetch_add(1, std::memory_order_release);
  generation_.notify_all();
  function(context, 0);
  for (int left = running_.load(std::memory_order_acquire); left != 0; left = running_.load(std::memory_order_acquire))
    await_change(running_, left, spin_budget_);
}

void ThreadTeam::barrier() {
  if (members_ == 1) return;
  const std::uint32_t round = barrier_round_.load(std::memory_order_acquire);
  if (arrived_.fetch_add(1, std::memory_order_acq_rel) == members_ - 1) {
    arrived_.store(0, std::memory_order_relaxed);
    barrier_round_.fetch_add(1, std::memory_order_release);
    barrier_round_.notify_all();
  } else {
    await_change(barrier_round_, round, spin_budget_);
  }
}

}  // namespace kosa
