// The process around a run: channels, the run itself, stops, exit status.
#pragma once
#include <istream>
namespace kosa {
// Runs the model with its namelist on `input`, standard output and standard
// error as consoles; returns the exit status: 0 normal end or stop without
// text, 1 stop with a text, 2 fatal input/output or namelist error.
int run_process(std::istream& input);
}  // namespace kosa
