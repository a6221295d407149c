// The run's team of threads: dispatch of a task, the barrier, the waits.
#include "state/thread_team.h"

#include <sched.h>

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

// About 20-60 microseconds of pause instructions before a waiting member
// sleeps: longer than the serial pieces between the parallel parts of a
// step, far shorter than anything a shared or oversubscribed machine would
// notice.
constexpr int spins_before_sleeping = 1 << 12;
constexpr int yields_before_sleeping = 256;

// Returns once `value` no longer holds `old`.
template <typename T>
void await_change(std::atomic<T>& value, T old) {
  for (int n = 0; n < spins_before_sleeping; ++n) {
    if (value.load(std::memory_order_acquire) != old) return;
    pause();
  }
  for (int n = 0; n < yields_before_sleeping; ++n) {
    if (value.load(std::memory_order_acquire) != old) return;
    sched_yield();
  }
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
    await_change(generation_, seen);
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
    await_change(running_, left);
}

void ThreadTeam::barrier() {
  if (members_ == 1) return;
  const std::uint32_t round = barrier_round_.load(std::memory_order_acquire);
  if (arrived_.fetch_add(1, std::memory_order_acq_rel) == members_ - 1) {
    arrived_.store(0, std::memory_order_relaxed);
    barrier_round_.fetch_add(1, std::memory_order_release);
    barrier_round_.notify_all();
  } else {
    await_change(barrier_round_, round);
  }
}

}  // namespace kosa
