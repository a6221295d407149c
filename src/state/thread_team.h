// The threads of one run: a team of members 0..size()-1 that run one task
// together, member 0 being the thread that asks.
//
// The team belongs to its run (ModelState::threads): two runs in one process
// each have their own and never wait for one another.  The workers start
// with the team and wait between tasks; a task is a function of the member
// number, called on every member, and run() returns once every member has
// returned from it.  Inside a task, barrier() holds each member until all
// have reached it.  Nothing is allocated per task.
//
// Floating-point mode: the control and status register (rounding, flush to
// zero, denormals are zero) is per thread.  Every task carries the caller's
// and each worker takes it before running the task, so every member computes
// as the calling thread does whatever that thread set and when.
//
// Waiting: a member that waits spins for a while and then sleeps on the
// counter it waits for; the spin is long while the team has its cores and
// short when it does not, so that a team larger than the cores it gets, or
// one idle between steps, does not hold them.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <type_traits>
#include <vector>

namespace kosa {

class ThreadTeam {
 public:
  // A team of `members` >= 1 (1: no worker, tasks run on the caller).
  // Throws std::system_error when a thread cannot be started.
  explicit ThreadTeam(int members);
  ~ThreadTeam();
  ThreadTeam(const ThreadTeam&) = delete;
  ThreadTeam& operator=(const ThreadTeam&) = delete;

  int size() const { return members_; }

  // Runs task(member) on every member and returns when all are done.  A
  // task must not throw; tasks do not nest.
  template <typename Task>
  void run(Task&& task) {
    if (members_ == 1) {
      task(0);
      return;
    }
    dispatch([](void* t, int member) { (*static_cast<std::remove_reference_t<Task>*>(t))(member); },
             const_cast<void*>(static_cast<const void*>(&task)));
  }

  // Inside a task: returns once every member has called it (as often).
  void barrier();

 private:
  using TaskFunction = void (*)(void*, int);
  void dispatch(TaskFunction function, void* context);
  void work(int member);
  void stop_workers();

  const int members_;
  std::vector<std::thread> workers_;
  // The task being run and the caller's floating-point mode, published by
  // the release store of `generation_`.
  TaskFunction function_ = nullptr;
  void* context_ = nullptr;
  unsigned fp_mode_ = 0;
  bool stopping_ = false;
  alignas(64) std::atomic<std::uint32_t> generation_{0};  // one more per task
  alignas(64) std::atomic<int> running_{0};               // workers still in the task
  alignas(64) std::atomic<int> arrived_{0};               // members at the barrier
  alignas(64) std::atomic<std::uint32_t> barrier_round_{0};
  alignas(64) std::atomic<int> spin_budget_{1 << 12};  // pauses before a wait sleeps (thread_team.cpp)
};

// The part of first..last that member `member` of `members` takes: contiguous
// blocks in member order, the first (count mod members) one longer; empty
// (lo > hi) when there are more members than items.
struct Block {
  int lo, hi;
};
constexpr Block block_of(int first, int last, int member, int members) {
  const int count = last >= first ? last - first + 1 : 0;
  const int base = count / members, extra = count % members;
  const int lo = first + member * base + (member < extra ? member : extra);
  return {lo, lo + base + (member < extra ? 1 : 0) - 1};
}

}  // namespace kosa
