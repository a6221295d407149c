// What a program that embeds a run (the Python module) sees of it while it
// goes on, and how it asks it to stop.
//
// The run calls the observer from its own thread, between the pieces of its
// work: never inside a step.  An observer must not throw; to end the run it
// answers a nonzero signal number from interrupt(), and the run stops at the
// next step boundary as after that signal (its files, when it writes any,
// complete up to the last output time).
#pragma once

#include "state/fields.h"

namespace kosa {

struct ModelState;

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // One field of the output time being written, on the work grid as the
  // data file takes it: levels 2 .. nz-1, columns 2 .. nx-1 of `field`.  The
  // fields come in the data file's order, s.grads.nvars of them.
  virtual void output_field(const ModelState& s, const Field2D& field) = 0;
  // The output time whose fields were just given is complete and its
  // prognostic fields are finite (a blown-up time is given but never
  // completed).  s.grids.time is its model time.
  virtual void output_time(const ModelState& s) = 0;
  // At every step boundary: the signal to stop the run with, or 0.
  virtual int interrupt(const ModelState& s) = 0;
};

}  // namespace kosa
