// The run metadata: <casename>.json beside the control and data files.
//
// It says what the run is and how far it got: the program and its version,
// every namelist variable as read with its unit, the derived values that
// matter, the exact model time of every output time written so far, the
// variables of an output time, and the run's status.  The file is rewritten
// at output times (every one of the first sixteen, then once a sixteenth more
// have been written) and at the end, each time whole beside it and then
// renamed over it (io/staged_file.h), so a reader never sees half a file.  A run that
// stops before its first output time writes none.  The field names are read
// by other tools: change them only together with those.
#pragma once

#include <string>
#include <string_view>

#include "state/model_state.h"

namespace kosa {

enum class RunStatus { running, completed, stopped, blown_up, interrupted };
std::string_view status_name(RunStatus status);

// <casename>.json: the control file's name with .json for .ctl.
std::string metadata_file_name(const ModelState& s);

// After the fields of an output time are on disk: records its model time and
// rewrites the file with status "running" when it is due.  `nplot` is the number of steps
// between output times, `steps` the number of steps of the whole run, and
// `version` the program's.
void record_output_time(ModelState& s, int nplot, int steps, std::string_view version);

// The end of a run that has written at least one output time, once its
// other files are cut back and closed: rewrites the file with its final
// status, every output time and, unless it completed, the text that says why
// it ended.  Does nothing when no output time was written.
void finish_run_metadata(ModelState& s, RunStatus status, std::string_view stop_text);

// The metadata text for `status`, as it would be written now.  From the first
// output time on, the parts no output time changes (the head, the restart
// continued from, the namelist, the variables) are those formatted then.
const std::string& render_run_metadata(ModelState& s, RunStatus status, std::string_view stop_text);

// The same text with every part formatted now, none of them kept.
std::string run_metadata_from_scratch(const ModelState& s, RunStatus status, std::string_view stop_text);

}  // namespace kosa
