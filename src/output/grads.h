// GrADS output: the data file (one output time per call) and the control file.
#pragma once
#include <string>

#include "state/model_state.h"
namespace kosa {
void prepare_grads(ModelState& s);
void write_to_grads_dat(ModelState& s, const Field2D& field, int ld, int ldz, int nx, int nz, const Profile& prof,
                        float fac, int mode);
// The end of a run: the console lines of the control file, and its final text.
void write_to_grads_ctl(ModelState& s, int nxg, int nzg, int nplot);
// The control file's text for the output times written so far (its head
// kept in s.grads.ctl_head for the next output time).
std::string grads_ctl_text(ModelState& s, int nxg, int nzg, int nplot);

// After prepare_grads: the output time made complete on disk.  The data file
// is synced (the first time, it takes the place of an older one, whose
// control file is removed first) and the control file is rewritten, in one
// step, to describe exactly the output times written, so that the pair on
// disk always agrees; then the NetCDF file and a restart file written for
// this time follow.  On a failure the caller cuts them back with
// abandon_output (the run then ends).
void commit_output_time(ModelState& s, int nplot);
// What a run that ends early leaves: the data file cut back to its last
// complete output time, described by the control file beside it, and a
// restart file not yet in place removed; a run that wrote no output time
// leaves the directory as it found it.  Never fails.
void abandon_output(ModelState& s) noexcept;
}  // namespace kosa
