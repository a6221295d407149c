// The run of an embedding program: the command line's console and data, an
// observer told of every output time and able to stop the run, files only
// in the directory it is given.
#include "control/embedded_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "state/model_state.h"
#include "state/run_observer.h"
#include "support/run_kosa.h"

namespace kosa {
namespace {

// Keeps every output time's fields as the data file frames them, and stops
// the run at the step boundary after `stop_after` output times (0: never).
class Recorder final : public RunObserver {
 public:
  explicit Recorder(int stop_after = 0) : stop_after_(stop_after) {}
  void output_field(const ModelState& s, const Field2D& field) override {
    const int nx = s.dsize.nx;
    const auto length = static_cast<std::uint32_t>(4 * (nx - 2));
    for (int k = 2; k <= s.dsize.nz - 1; ++k) {
      append(&length, 4);
      append(field.row(k) + 2, 4 * static_cast<std::size_t>(nx - 2));
      append(&length, 4);
    }
  }
  void output_time(const ModelState& s) override {
    times.push_back(s.grids.time);
    committed = pending;
  }
  int interrupt(const ModelState&) override {
    ++boundaries;
    return stop_after_ != 0 && static_cast<int>(times.size()) >= stop_after_ ? SIGINT : 0;
  }
  std::string committed;  // the records of the completed output times
  std::vector<float> times;
  int boundaries = 0;

 private:
  void append(const void* bytes, std::size_t n) { pending.append(static_cast<const char*>(bytes), n); }
  std::string pending;
  int stop_after_;
};

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

const std::string kShortRun = test::namelist({{"grid_run", "nx = 24, nz = 16, timend = 36., plot = 12."}});

TEST(EmbeddedRun, GivesTheCommandLinesConsoleAndDataAndWritesNothing) {
  const test::RunResult cli = test::run_kosa(kShortRun);
  ASSERT_EQ(cli.status, 0);
  const std::string here = test::fresh_directory("embedded-memory");
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(here);
  Recorder recorder;
  const EmbeddedOutcome o = run_embedded({kShortRun, "namelist", {}, "", &recorder});
  std::filesystem::current_path(before);
  EXPECT_EQ(o.outcome.status, RunStatus::completed);
  EXPECT_EQ(o.console, cli.out);
  EXPECT_EQ(recorder.committed, read_file(std::filesystem::path(cli.workdir) / "testcase.dat"));
  EXPECT_EQ(recorder.times, (std::vector<float>{0.0f, 12.0f, 24.0f, 36.0f}));
  EXPECT_NE(o.metadata.find("\"status\": \"completed\""), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(here));
}

TEST(EmbeddedRun, ObserverStopsTheRunAtAStepBoundaryAndTheDirectoryKeepsItsFiles) {
  const std::string dir = test::fresh_directory("embedded-files");
  Recorder recorder(2);
  const EmbeddedOutcome o = run_embedded({kShortRun, "namelist", {}, dir, &recorder});
  EXPECT_EQ(o.outcome.status, RunStatus::interrupted);
  EXPECT_FALSE(o.refused);
  EXPECT_EQ(recorder.times, (std::vector<float>{0.0f, 12.0f}));
  // The files hold the two output times, as after an interrupt of the command line.
  EXPECT_EQ(read_file(std::filesystem::path(dir) / "testcase.dat"), recorder.committed);
  EXPECT_NE(read_file(std::filesystem::path(dir) / "testcase.json").find("\"status\": \"interrupted\""),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir) / "testcase.lock"));
}

TEST(EmbeddedRun, RefusedConfigurationsAreToldApartFromLaterStops) {
  struct Case {
    const char* name;
    std::string namelist;
    bool refused;
    bool fatal;
  };
  const Case cases[] = {
      {"no case", test::namelist({{"rotunno_seabreeze", "iseabreeze = 0"}}), true, false},
      {"namelist syntax", test::namelist({{"grid_run", "nx = 1.5"}}), true, true},
      {"rotation in the anelastic model, at the first step",
       test::namelist({{"framework", "ianelastic = 1"}, {"rotunno_seabreeze", "sb_linear = 0."}}), true, false},
      {"blown up", test::namelist({{"grid_run", "dt = 20., plot = 60., timend = 1200."}}), false, false},
  };
  for (const Case& c : cases) {
    const EmbeddedOutcome o = run_embedded({c.namelist, "namelist", {}, "", nullptr});
    EXPECT_NE(o.outcome.status, RunStatus::completed) << c.name;
    EXPECT_EQ(o.refused, c.refused) << c.name;
    EXPECT_EQ(o.outcome.fatal, c.fatal) << c.name;
  }
}

}  // namespace
}  // namespace kosa
