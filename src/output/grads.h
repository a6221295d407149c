// GrADS output: the data file (one output time per call) and the control file.
#pragma once
#include "state/model_state.h"
namespace kosa {
void prepare_grads(ModelState& s);
void write_to_grads_dat(ModelState& s, const Field2D& field, int ld, int ldz, int nx, int nz, const Profile& prof,
                        float fac, int mode);
void write_to_grads_ctl(ModelState& s, int nxg, int nzg, int nplot);
}  // namespace kosa
