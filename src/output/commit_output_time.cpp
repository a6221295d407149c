// Every file of a run on disk after an output time, and after a run that ends early.
#include "io/output_file.h"
#include "io/staged_file.h"
#include "output/grads.h"
#include "output/netcdf_output.h"
#include "output/restart.h"

namespace kosa {

namespace {

// Both new texts are complete on disk before either takes a name: until
// then an older pair stays as it was, whatever fails.  In mid-run neither
// is synced (io/staged_file.h says why; the file system writes the data
// file's new records out before a rename that follows them); the data
// file is synced when it first takes its name and when it is closed.
void commit_pair(io::RecordFile& dat, io::TextFile& ctl, const std::string& ctl_text) {
  dat.flush();
  ctl.stage(ctl_text, false);
  const bool first = !dat.committed_any();
  // An older control file must never describe the new data file, not even
  // for the moment between the two renames: it goes first.
  if (first) ctl.remove_old();
  dat.put_in_place();
  ctl.commit();
  dat.commit();
}

}  // namespace

void commit_output_time(ModelState& s, int nplot) {
  io::RecordFile& dat = *s.units.dat;
  io::TextFile& ctl = *s.units.ctl;
  // A run in memory has no pair; its NetCDF and restart files, when asked for, still follow below.
  if (dat.is_open()) commit_pair(dat, ctl, grads_ctl_text(s, s.dsize.nx, s.dsize.nz, nplot));
  // The files beside the pair follow it at the same output time: a run that
  // fails before this point keeps the older ones.
  commit_netcdf_output(s);
  commit_restart(s);
}

void abandon_output(ModelState& s) noexcept {
  s.units.ctl->discard();
  s.units.dat->cut_back();
  s.units.restart->discard();
}

}  // namespace kosa
