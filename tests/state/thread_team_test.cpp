// The run's team of threads: the blocks it splits a range into, every member
// running each task once, the barrier, the caller's floating-point mode in
// every worker, and two teams in one process minding their own runs.
#include "state/thread_team.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace kosa {
namespace {

// The blocks of every member cover first..last once, in member order, and
// differ in length by at most one.
TEST(ThreadTeam, BlocksCoverTheRangeOnceInOrder) {
  struct Range {
    int first, last;
  };
  for (const Range r : {Range{2, 121}, Range{2, 26}, Range{1, 3}, Range{2, 2}, Range{5, 4}}) {
    for (int members : {1, 2, 3, 4, 7, 15}) {
      int next = r.first, shortest = 1 << 30, longest = 0;
      for (int m = 0; m < members; ++m) {
        const Block b = block_of(r.first, r.last, m, members);
        EXPECT_EQ(b.lo, next) << r.first << ".." << r.last << " member " << m << " of " << members;
        const int length = b.hi - b.lo + 1;
        EXPECT_GE(length, 0);
        shortest = std::min(shortest, length);
        longest = std::max(longest, length);
        next = b.hi + 1;
      }
      EXPECT_EQ(next, std::max(r.first, r.last + 1)) << members;
      EXPECT_LE(longest - shortest, 1) << members;
    }
  }
}

// Each task runs once on every member, and the barrier holds every member
// until all have written their part of the round.
TEST(ThreadTeam, EveryMemberRunsEachTaskAndWaitsAtTheBarrier) {
  for (int members : {1, 2, 3, 7}) {
    ThreadTeam team(members);
    ASSERT_EQ(team.size(), members);
    std::vector<int> seen(static_cast<size_t>(members), 0);
    std::atomic<int> wrong{0};
    for (int round = 1; round <= 200; ++round) {
      team.run([&](int member) {
        seen[static_cast<size_t>(member)] = round;
        team.barrier();
        for (int other = 0; other < members; ++other)
          if (seen[static_cast<size_t>(other)] != round) wrong.fetch_add(1);
        team.barrier();
      });
    }
    EXPECT_EQ(wrong.load(), 0) << members;
    for (int m = 0; m < members; ++m) EXPECT_EQ(seen[static_cast<size_t>(m)], 200);
  }
}

#if defined(__SSE__)
// A worker computes in the mode the caller has when it runs the task, also
// one set after the team started (flush to zero and denormals are zero).
TEST(ThreadTeam, WorkersTakeTheCallersFloatingPointMode) {
  ThreadTeam team(4);
  const unsigned original = _mm_getcsr();
  for (const unsigned mode : {original | 0x8040u, original}) {
    _mm_setcsr(mode);
    std::vector<unsigned> modes(4, 0);
    team.run([&](int member) { modes[static_cast<size_t>(member)] = _mm_getcsr(); });
    for (int m = 0; m < 4; ++m) EXPECT_EQ(modes[static_cast<size_t>(m)], mode) << m;
  }
  _mm_setcsr(original);
}
#endif

// Two runs in one process, each with its team, in threads of their own:
// neither waits for nor disturbs the other.
TEST(ThreadTeam, TwoTeamsInOneProcessKeepToThemselves) {
  std::vector<long> sums(2, 0);
  std::vector<std::thread> runs;
  for (int r = 0; r < 2; ++r) {
    runs.emplace_back([r, &sums] {
      ThreadTeam team(3);
      std::vector<long> part(3, 0);
      for (int task = 0; task < 500; ++task)
        team.run([&](int member) {
          const Block b = block_of(1, 1000, member, 3);
          for (int i = b.lo; i <= b.hi; ++i) part[static_cast<size_t>(member)] += i * (r + 1);
          team.barrier();
        });
      sums[static_cast<size_t>(r)] = part[0] + part[1] + part[2];
    });
  }
  for (std::thread& t : runs) t.join();
  EXPECT_EQ(sums[0], 500L * 500500L);
  EXPECT_EQ(sums[1], 2L * 500L * 500500L);
}

}  // namespace
}  // namespace kosa
