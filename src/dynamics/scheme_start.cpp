// Start-up of the numerical options.
#include "dynamics/scheme_start.h"

#include "dynamics/absorbing_layer.h"
#include "dynamics/scheme_terms.h"

namespace kosa {

namespace {

// The work arrays the options of the run need, in one mapping: the
// monotone advection's fields, and the level rows of any option's terms.
void size_scheme_work(ModelState& s) {
  const SchemeTerms t = scheme_terms(s);
  const bool monotone = theta_advection(s.schemes) == ThetaAdvection::monotone;
  const bool rows = t.upwind_theta || t.upwind_momentum || t.absorbing || t.full_gradient;
  if (!monotone && !rows) return;
  const int stride = s.layout.stride, nz = s.dsize.nz;
  const auto lines = [](std::size_t floats) { return (floats + 15) / 16 * 16; };
  const std::size_t field = lines(Field2D::length_for(stride, nz));
  const std::size_t row_floats =
      scheme_rows_per_level * static_cast<std::size_t>(nz) * lines(static_cast<std::size_t>(stride) + 4);
  MonotoneWork& m = s.monotone;
  Field2D* const fields[] = {&m.low, &m.flux_x, &m.flux_z, &m.limit_up, &m.limit_down};
  const std::size_t field_floats = monotone ? field * std::size(fields) : 0;
  m.arena.reset((field_floats + row_floats) * sizeof(float));
  float* next = m.arena.floats();
  if (monotone) {
    for (Field2D* f : fields) {
      f->attach(next, stride, nz);
      next += field;
    }
  }
  m.scheme_rows = {next, row_floats};
}

}  // namespace

void start_schemes(ModelState& s) {
  set_absorbing_layer(s);
  // Once per run, before the first step, for the options set (the layer's
  // among them): the time loop allocates nothing.
  size_scheme_work(s);
  // Rotation without the sea breeze: the configuration refused an fcor
  // beside a sea breeze that rotates itself.
  if (s.schemes.fcor != 0.0f) {
    s.vwind.ivflag = 1;
    s.rotate.fcor = s.schemes.fcor;
  }
}

}  // namespace kosa
