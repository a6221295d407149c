// The metadata text keeps the parts no output time changes from the first
// output time on: at every state a run passes through, the text it writes is
// the one formatted wholly anew.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "control/embedded_run.h"
#include "control/make_model_state.h"
#include "control/readnl.h"
#include "control/time_loop.h"
#include "io/console.h"
#include "output/run_metadata.h"
#include "state/run_observer.h"
#include "support/run_kosa.h"

namespace kosa {
namespace {

// At every output time whose metadata was just written, the text formatted
// anew from the run's state.
class FreshText final : public RunObserver {
 public:
  void output_field(const ModelState&, const Field2D&) override {}
  void output_time(const ModelState& s) override {
    if (s.record.times_in_file != s.record.output_times.size()) return;
    ++checked;
    EXPECT_EQ(s.record.text, run_metadata_from_scratch(s, RunStatus::running, {})) << "at time " << s.grids.time;
  }
  int interrupt(const ModelState&) override { return 0; }
  int checked = 0;
};

// The storm-adaptive cooling zone moves its columns, which the metadata reports.
TEST(RunMetadataText, IsTheTextFormattedAnewAtEveryOutputTimeOfARun) {
  FreshText fresh;
  EmbeddedRun run;
  run.namelist = test::read_file(test::source_path("cases/cooling_zone.nml"));
  run.directory = test::fresh_directory("metadata_text");
  run.observer = &fresh;
  const EmbeddedOutcome result = run_embedded(run);
  EXPECT_EQ(result.outcome.status, RunStatus::completed) << result.outcome.text;
  EXPECT_EQ(fresh.checked, 13);
  EXPECT_EQ(result.metadata, test::read_file(run.directory + "/cooling_zone.json"));
}

struct Ending {
  const char* name;
  RunStatus status;
  const char* stop_text;
  bool continued;  // from a restart file
};

class RunMetadataText : public testing::TestWithParam<Ending> {};

TEST_P(RunMetadataText, IsTheTextFormattedAnewAtEveryOutputTimeAndAtTheEnd) {
  const Ending& e = GetParam();
  auto owner = make_model_state();
  ModelState& s = *owner;
  io::Console console = io::Console::capture();
  std::istringstream input(test::read_file(test::source_path("cases/warm_thermal.nml")));
  s.units.console = &console;
  s.units.input = &input;
  s.units.files = false;
  readnl(s);
  start_cases(s);
  if (e.continued) {
    s.record.continued_from = "warm.rst";
    s.record.continued_from_step = 600;
    s.grads.first_time = 600.0f;
  }
  for (int n = 1; n <= 3; ++n) {
    s.grids.time = 300.0f * static_cast<float>(n);
    record_output_time(s, 300, 3600, "1.2.3");
    EXPECT_EQ(render_run_metadata(s, RunStatus::running, {}), run_metadata_from_scratch(s, RunStatus::running, {}))
        << "at output time " << n;
  }
  EXPECT_EQ(render_run_metadata(s, e.status, e.stop_text), run_metadata_from_scratch(s, e.status, e.stop_text));
  // The kept parts are the ones the text holds, not an empty stand-in.
  const std::string& text = render_run_metadata(s, e.status, e.stop_text);
  EXPECT_NE(text.find("\"version\": \"1.2.3\""), std::string::npos);
  EXPECT_NE(text.find("\"namelist\": {"), std::string::npos);
  EXPECT_NE(text.find("\"cases\": [\"thermal\"]"), std::string::npos);
  EXPECT_NE(text.find("\"output_times\": [300.0, 600.0, 900.0]"), std::string::npos) << text;
  EXPECT_EQ(text.find("\"continued_from\"") != std::string::npos, e.continued);
}

INSTANTIATE_TEST_SUITE_P(Endings, RunMetadataText,
                         testing::Values(Ending{"Completed", RunStatus::completed, "", false},
                                         Ending{"BlownUp", RunStatus::blown_up,
                                                "model blown up at time 900.: u is NaN at i = 2, k = 1", false},
                                         Ending{"Interrupted", RunStatus::interrupted, "interrupted", false},
                                         Ending{"Continued", RunStatus::completed, "", true}),
                         [](const testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kosa
