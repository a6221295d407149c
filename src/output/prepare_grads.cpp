// prepare_grads: appends one output time (every field of the current switches) to the data file.
#include "output/grads.h"

#include "io/netcdf_series.h"
#include "io/print.h"
#include "state/forcing_case.h"

namespace kosa {

namespace {

// Fields per output time: the eight always written, then one per optional field.
int count_fields(const ModelState& s) {
  int n = 8;
  if (s.vwind.ivflag == 1) n += 1;
  if (s.blktr.ipressure == 1) n += 9;
  for (const ForcingCase* c : s.cases)
    if (c->output != nullptr && c->output->written(s)) n += 1;
  return n;
}

// tmp = rho cp theta pi': the Exner perturbation as a pressure perturbation in
// Pa, times 0.01 for mb.
void pressure_in_mb(ModelState& s, int nx, int nz) {
  const float cp = s.constants.cp;
  for (int k = 1; k <= nz; ++k) {
    const float rou = s.base.rou[k];
    const float tinit = s.base.tinit[k];
    const float* pi = s.piprt.pi_now.row(k);
    float* tmp = s.temporary.tmp.row(k);
    for (int i = 1; i <= nx; ++i) tmp[i] = rou * 0.01f * cp * tinit * pi[i];
  }
}

// The decomposed pressures turn into mb in place; the dynamics recompute them
// in non-dimensional units every step, so each output converts fresh values.
void decomposition_in_mb(ModelState& s, int nx, int nz) {
  const float cp = s.constants.cp;
  for (int k = 1; k <= nz; ++k) {
    const float c = s.base.rou[k] * 0.01f * cp * s.base.tinit[k];
    float* pbyc = s.blktr.pbyc.row(k);
    float* pdyn = s.blktr.pdyn.row(k);
    float* ptot = s.blktr.ptot.row(k);
    for (int i = 1; i <= nx; ++i) {
      pbyc[i] = pbyc[i] * c;
      pdyn[i] = pdyn[i] * c;
      ptot[i] = ptot[i] * c;
    }
  }
}

// tmp = shape scaled by its time factor: a source at its current phase.
void scaled(Field2D& tmp, const Field2D& shape, float factor, int nx, int nz) {
  for (int k = 1; k <= nz; ++k) {
    const float* src = shape.row(k);
    float* out = tmp.row(k);
    for (int i = 1; i <= nx; ++i) out[i] = src[i] * factor;
  }
}

}  // namespace

void prepare_grads(ModelState& s) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const Profile& zeros = s.base.zeros;
  Field2D& tmp = s.temporary.tmp;
  auto write = [&](const Field2D& field, int mode, const Profile& prof, float fac) {
    write_to_grads_dat(s, field, field.stride(), field.levels(), nx, nz, prof, fac, mode);
  };

  // The count the control file declares; the switches never change during a run.
  s.grads.nvars = count_fields(s);

  // Winds to the scalar points, then the scalars as they stand.
  write(s.uwind.u_now, 1, zeros, 0.0f);                           // u
  write(s.uwind.u_now, 1, s.base.uinit, -1.0f);                   // up
  if (s.vwind.ivflag == 1) write(s.vwind.v_now, 1, zeros, 0.0f);  // v
  write(s.wwind.w_now, 2, zeros, 0.0f);                           // w
  write(s.ptemp.th_now, 0, s.base.tinit, 1.0f);                   // th
  write(s.ptemp.th_now, 0, zeros, 0.0f);                          // thp
  write(s.piprt.pi_now, 0, s.base.pib, 1.0f);                     // pi
  write(s.piprt.pi_now, 0, zeros, 0.0f);                          // pip

  // The pressure perturbation in mb (ppmb).
  pressure_in_mb(s, nx, nz);
  write(tmp, 0, zeros, 0.0f);

  // The decomposition and its accelerations, at their own points.
  if (s.blktr.ipressure == 1) {
    decomposition_in_mb(s, nx, nz);
    write(s.blktr.pbyc, 0, zeros, 0.0f);
    write(s.blktr.pdyn, 0, zeros, 0.0f);
    write(s.blktr.ptot, 0, zeros, 0.0f);
    write(s.accel.dudtd, 0, zeros, 0.0f);
    write(s.accel.dudtb, 0, zeros, 0.0f);
    write(s.accel.dudtt, 0, zeros, 0.0f);
    write(s.accel.dwdtd, 0, zeros, 0.0f);
    write(s.accel.dwdtb, 0, zeros, 0.0f);
    write(s.accel.dwdtt, 0, zeros, 0.0f);
  }

  // The sources at their current phase, each at its own points.
  for (const ForcingCase* c : s.cases) {
    const CaseOutput* out = c->output;
    if (out == nullptr || !out->written(s)) continue;
    scaled(tmp, out->shape(s), out->factor(s), nx, nz);
    write(tmp, out->mode, zeros, 0.0f);
  }

  // One more output time; the NetCDF file, when written, gets it when the pair commits it.
  if (s.units.nc->is_open()) s.units.nc->end_time(static_cast<double>(s.grids.time));
  s.grads.nwrite = s.grads.nwrite + 1;
  print(s, " done writing grads write number ", s.grads.nwrite);
}

}  // namespace kosa
