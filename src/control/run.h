// The process around a run: the command line, channels, the run itself,
// stops, exit status.
#pragma once
#include <istream>
#include <string>

#include "control/options.h"
#include "control/run_outcome.h"
#include "state/model_state.h"
namespace kosa {
// Runs the model on a state whose channels are set and says how it ended;
// never throws for a stop or a failure of the run.  A run that does not end
// normally leaves its files cut back to the last complete output time.
RunOutcome run_model(ModelState& s, const RunOptions& options);

// Runs the model with its namelist on `input` (named `input_name` in
// messages), standard output and standard error as consoles; returns the
// exit status: 0 normal end or stop without text, 1 stop with a text (an
// error stop or a blown-up run), 2 fatal input/output or namelist error,
// 128 + the signal after SIGINT, SIGTERM or SIGHUP.  Standard input is best
// given as an io::DescriptorInput, so that a failed read is told as such.
int run_process(std::istream& input, const RunOptions& options = {}, const std::string& input_name = "standard input");

// The whole program: parses the command line, prints help, the version or a
// usage error (status 2), or opens the namelist and runs it.
int run_command_line(int argc, const char* const* argv);
}  // namespace kosa
