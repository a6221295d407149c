// The number of threads a run asks for or gets: --threads, KOSA_THREADS, and
// the automatic choice by grid and usable cores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/make_model_state.h"
#include "control/options.h"
#include "control/thread_choice.h"

namespace kosa {
namespace {

using Action = ParsedOptions::Action;

ParsedOptions parse(const std::vector<const char*>& words, const char* variable = nullptr) {
  std::vector<const char*> argv{"kosa"};
  argv.insert(argv.end(), words.begin(), words.end());
  return with_thread_variable(parse_options(static_cast<int>(argv.size()), argv.data()), variable);
}

struct ThreadRequest {
  const char* name;
  std::vector<const char*> words;
  const char* variable;  // KOSA_THREADS, or nullptr when unset
  int threads;           // for a run: what it asks for (0: the automatic choice)
  const char* error;     // otherwise the usage error
};

class ThreadRequests : public ::testing::TestWithParam<ThreadRequest> {};

TEST_P(ThreadRequests, GiveTheCountOrAUsageError) {
  const ThreadRequest& c = GetParam();
  const ParsedOptions p = parse(c.words, c.variable);
  if (c.error == nullptr) {
    EXPECT_EQ(p.action, Action::run) << p.error;
    EXPECT_EQ(p.options.threads, c.threads);
  } else {
    EXPECT_EQ(p.action, Action::usage_error);
    EXPECT_EQ(p.error, c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThreadRequests,
    ::testing::Values(
        ThreadRequest{"NoneAsked", {"a.nml"}, nullptr, 0, nullptr},
        ThreadRequest{"Option", {"--threads", "4", "a.nml"}, nullptr, 4, nullptr},
        ThreadRequest{"OptionAfterEquals", {"--threads=7"}, nullptr, 7, nullptr},
        ThreadRequest{"Largest", {"--threads", "1024"}, nullptr, 1024, nullptr},
        ThreadRequest{"Variable", {"a.nml"}, "3", 3, nullptr},
        ThreadRequest{"EmptyVariableIsUnset", {}, "", 0, nullptr},
        ThreadRequest{"OptionWinsOverVariable", {"--threads", "2"}, "5", 2, nullptr},
        ThreadRequest{"OptionWinsOverABadVariable", {"--threads", "2"}, "many", 2, nullptr},
        ThreadRequest{
            "Zero", {"--threads", "0"}, nullptr, 0, "option '--threads' needs a whole number from 1 to 1024, not '0'"},
        ThreadRequest{"TooMany",
                      {"--threads=1025"},
                      nullptr,
                      0,
                      "option '--threads' needs a whole number from 1 to 1024, not '1025'"},
        ThreadRequest{"Negative",
                      {"--threads", "-2"},
                      nullptr,
                      0,
                      "option '--threads' needs a whole number from 1 to 1024, not '-2'"},
        ThreadRequest{"NotANumber",
                      {"--threads=4x"},
                      nullptr,
                      0,
                      "option '--threads' needs a whole number from 1 to 1024, not '4x'"},
        ThreadRequest{
            "Empty", {"--threads="}, nullptr, 0, "option '--threads' needs a whole number from 1 to 1024, not ''"},
        ThreadRequest{"Missing", {"--threads"}, nullptr, 0, "option '--threads' needs a value N"},
        ThreadRequest{"BadVariable", {"a.nml"}, " 4", 0, "KOSA_THREADS needs a whole number from 1 to 1024, not ' 4'"},
        ThreadRequest{"ZeroVariable", {}, "0", 0, "KOSA_THREADS needs a whole number from 1 to 1024, not '0'"}),
    [](const ::testing::TestParamInfo<ThreadRequest>& info) { return std::string(info.param.name); });

// Help and version are not held up by a bad KOSA_THREADS.
TEST(ThreadRequests, HelpIgnoresTheVariable) { EXPECT_EQ(parse({"--help"}, "bad").action, Action::help); }

struct AutomaticCase {
  int nx, nz, cores, threads;
};

// One thread below the break-even grid, otherwise one per 7500 points, no
// more than the grid's levels keep busy, never more than there are cores.
TEST(ThreadChoice, AutomaticThreadsFollowTheGridAndTheCores) {
  for (const AutomaticCase c :
       {AutomaticCase{101, 84, 15, 1}, AutomaticCase{51, 42, 15, 1}, AutomaticCase{201, 122, 15, 3},
        AutomaticCase{503, 122, 1, 1}, AutomaticCase{503, 122, 2, 2}, AutomaticCase{503, 122, 15, 8},
        AutomaticCase{2050, 258, 15, 15}, AutomaticCase{2050, 258, 8, 8}, AutomaticCase{5000, 20, 15, 9},
        AutomaticCase{100000, 3, 15, 1}}) {
    const int chosen = automatic_threads(c.nx, c.nz, c.cores);
    EXPECT_EQ(chosen, c.threads) << c.nx << " x " << c.nz << " on " << c.cores;
    EXPECT_LE(chosen, c.cores);
  }
  EXPECT_GE(usable_cores(), 1);
}

// The cores the load of the rest of the machine leaves free, at least one.
TEST(ThreadChoice, FreeCoresAreFewerByTheLoad) {
  struct Load {
    int cores;
    double load;
    int free;
  };
  for (const Load c : {Load{15, 0.0, 15}, Load{15, 0.4, 15}, Load{15, 0.6, 14}, Load{15, 7.2, 8}, Load{15, 14.6, 1},
                       Load{15, 70.0, 1}, Load{1, 0.0, 1}, Load{4, -1.0, 4}}) {
    EXPECT_EQ(free_cores(c.cores, c.load), c.free) << c.cores << " cores, load " << c.load;
  }
  EXPECT_GE(load_average(), 0.0);
}

// The run's team: as many as asked, else the automatic choice for its grid.
TEST(ThreadChoice, StartThreadsGivesTheRunItsTeam) {
  auto s = make_model_state();
  s->dsize.nx = 503;
  s->dsize.nz = 122;
  RunOptions asked;
  asked.threads = 3;
  start_threads(*s, asked);
  ASSERT_NE(s->threads.team, nullptr);
  EXPECT_EQ(s->threads.team->size(), 3);
  start_threads(*s, RunOptions{});
  EXPECT_GE(s->threads.team->size(), 1);
  EXPECT_LE(s->threads.team->size(), automatic_threads(503, 122, usable_cores()));
}

}  // namespace
}  // namespace kosa
