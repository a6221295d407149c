// One free-form record on a run's console.
#pragma once

#include "io/console.h"
#include "io/text_format.h"

namespace kosa {

// `run` is the model state, or anything else whose `units` hold the console
// and the buffer free-form records are built in.
template <class Run, class... Items>
void print(Run& run, const Items&... items) {
  io::FreeForm record(run.units.line);
  ((record << items), ...);
  run.units.console->record(record.str());
}

}  // namespace kosa
