// A run inside another program (the Python module): the namelist from a
// text, the console captured, the output times handed to an observer as they
// are written, files only when asked, and no exit and no signal handler of
// its own.
//
// It is the command line's run underneath (run_model, the same start-up,
// time loop and output times), so the fields the observer gets are the data
// file's numbers bit for bit.  Nothing in it is shared between runs: runs in
// several threads of one process each have their own state.
#pragma once

#include <string>

#include "control/options.h"
#include "control/run_outcome.h"

namespace kosa {

class RunObserver;

struct EmbeddedRun {
  std::string namelist;                    // the eleven groups, as a namelist file holds them
  std::string namelist_name = "namelist";  // how messages name it
  // NetCDF output, restart files and a restart to continue from, as on the
  // command line; the namelist path is not used.
  RunOptions options;
  // Where the files go: empty for a run in memory, which writes no lock,
  // GrADS pair or metadata file (a NetCDF or restart file asked for in the
  // options then goes into the working directory); otherwise a directory,
  // which receives everything the command line writes there.
  std::string directory;
  RunObserver* observer = nullptr;  // may be null: a run that nobody watches or stops
};

struct EmbeddedOutcome {
  RunOutcome outcome;
  // The run ended before it could begin: a namelist error or a stop before
  // the end of its first step (the configuration or start-up refused it).
  bool refused = false;
  std::string console;   // standard output as the command line prints it
  std::string warnings;  // standard error's warnings, as the command line prints them
  std::string metadata;  // the metadata text of the run's end (<case>.json), empty before the first output time
};

EmbeddedOutcome run_embedded(const EmbeddedRun& run);

}  // namespace kosa
