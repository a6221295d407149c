// The run of an embedding program: its channels set up, then the command
// line's run.
#include "control/embedded_run.h"

#include <new>
#include <sstream>

#include "control/make_model_state.h"
#include "control/run.h"
#include "io/console.h"
#include "io/float_mode.h"
#include "output/run_metadata.h"
#include "state/model_state.h"

namespace kosa {

namespace {

// The transcript of a default run is some 20 kB: reserved once, so that its
// lines at the output times seldom allocate.
constexpr std::size_t kTranscriptReserve = std::size_t{1} << 16;

}  // namespace

EmbeddedOutcome run_embedded(const EmbeddedRun& run) {
  // As the program computes, and the caller's mode again afterwards.
  const FlushToZeroScope flush_to_zero;
  EmbeddedOutcome result;
  std::unique_ptr<ModelState> state;
  try {
    state = make_model_state();
  } catch (const std::bad_alloc&) {
    result.outcome = fatal_outcome("cannot allocate the model state: out of memory");
    return result;
  }
  ModelState& s = *state;
  io::Console out = io::Console::capture();
  io::Console err = io::Console::capture();
  out.reserve(kTranscriptReserve);
  std::istringstream input(run.namelist);
  s.units.console = &out;
  s.units.error = &err;
  s.units.input = &input;
  s.units.input_name = run.namelist_name;
  s.units.files = !run.directory.empty();
  if (s.units.files) s.units.directory = run.directory.back() == '/' ? run.directory : run.directory + "/";
  s.units.observer = run.observer;

  result.outcome = run_model(s, run.options);
  // A namelist error, or a stop in the configuration, in start-up or in the
  // first step (the anelastic model refuses rotation there).
  const bool namelist_error = result.outcome.fatal && result.outcome.text.starts_with("error reading namelist group");
  const bool early_stop = !result.outcome.fatal && result.outcome.status == RunStatus::stopped && s.grids.nstep <= 1;
  result.refused = namelist_error || early_stop;
  result.console = out.text();
  result.warnings = err.text();
  if (!s.record.output_times.empty()) {
    result.metadata = render_run_metadata(s, result.outcome.status, result.outcome.text);
  }
  return result;
}

}  // namespace kosa
