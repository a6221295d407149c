// The pair of GrADS files on disk after every output time, and after a run that ends early.
#include "io/output_file.h"
#include "output/grads.h"

namespace kosa {

void commit_output_time(ModelState& s, int nplot) {
  io::RecordFile& dat = *s.units.dat;
  io::TextFile& ctl = *s.units.ctl;
  if (!dat.is_open()) return;  // a run in memory
  // Both new texts are complete on disk before either takes a name: until
  // then an older pair stays as it was, whatever fails.
  dat.flush();
  ctl.stage(grads_ctl_text(s, s.dsize.nx, s.dsize.nz, nplot));
  const bool first = !dat.committed_any();
  dat.put_in_place();
  try {
    ctl.commit();
  } catch (...) {
    // The older data file is gone; its control file would describe nothing.
    if (first) ctl.remove_old();
    throw;
  }
  dat.commit();
}

void abandon_output(ModelState& s) noexcept {
  s.units.ctl->discard();
  s.units.dat->cut_back();
}

}  // namespace kosa
