// The output files' names and the grid's capacity and steps.
#include "control/group_checks.h"

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "control/memory_check.h"
#include "control/run_plan.h"
#include "io/print.h"
#include "io/stop.h"

namespace kosa {

namespace {

constexpr std::size_t kNameLength = 80;  // casename, ctlfile and datfile
// The longest case name that leaves room for the ".ctl" and ".dat" suffixes.
constexpr std::size_t kMaxFileStem = kNameLength - 4;

std::string padded(std::string text) {
  text.resize(kNameLength, ' ');
  return text;
}

// The files are named after the part of the case name before its first blank.
void name_files(ModelState& s, const std::string& casename) {
  const std::size_t blank = casename.find(' ');
  s.grads.ilen = blank == std::string::npos ? 0 : static_cast<int>(blank) + 1;
  const std::size_t n = s.grads.ilen > 0 ? static_cast<std::size_t>(s.grads.ilen - 1) : 0;
  s.grads.ctlfile = padded(casename.substr(0, n) + ".ctl");
  s.grads.datfile = padded(casename.substr(0, n) + ".dat");
}

// The files are created in the working directory under the case name, so the
// name must not lead elsewhere, and both suffixes must fit in the 80
// positions of the file names (a longer name would cut them, down to one name
// for both files).  An empty stem would give the hidden files ".ctl" and
// ".dat": a name of 80 characters without a blank has no first blank to end
// its stem, and a name that is empty or begins with a blank has an empty one.
void check_file_stem(const std::string& casename, int ilen) {
  if (ilen == 0) stop("casename too long: at most 76 characters before the first blank");
  const std::string_view stem = std::string_view(casename).substr(0, ilen - 1);
  if (stem.empty()) stop("casename must not be empty or begin with a blank: the output files are named after it");
  if (stem.find('/') != std::string_view::npos) {
    stop("casename must not contain '/': the output files are written in the working directory");
  }
  if (stem.find('\0') != std::string_view::npos) stop("casename must not contain a NUL character");
  if (stem.size() > kMaxFileStem) stop("casename too long: at most 76 characters before the first blank");
}

}  // namespace

void name_output_files(ModelState& s, ConfigLocals& locals) {
  // The names are shown before anything can fail on them.
  name_files(s, locals.casename);
  print(s, "casename is ", locals.casename);
  print(s, "ctlfile is ", s.grads.ctlfile);
  print(s, "datfile is ", s.grads.datfile);
  check_file_stem(locals.casename, s.grads.ilen);
}

// The rows' ranges have refused fewer than two columns and three levels: the
// ghost-point routines copy column nx-1 into column nx and level nz-1 into
// level nz, and with two levels there is no level to write (the control file
// would declare none, which GrADS cannot read).
void finish_grid(ModelState& s, ConfigLocals&) {
  // The steps are counted in an integer.
  if (steps_of_run(s.grids) == INT_MAX) stop("timend too long for dt: a run takes at most 2147483646 steps");
  // The arrays hold nothing yet: they are made for the grid now, if it fits.
  check_memory(s.dsize.nx, s.dsize.nz);
  size_fields_or_stop(s);
  s.record.memory_bytes = static_cast<std::uint64_t>(run_memory_bytes(s.dsize.nx, s.dsize.nz));
}

}  // namespace kosa
