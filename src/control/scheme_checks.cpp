// Refusals of the numerical options that the rest of the configuration rules out.
#include "control/scheme_checks.h"

#include "io/stop.h"
#include "state/lateral.h"

namespace kosa {

void check_schemes(const ModelState& s) {
  const Schemes& c = s.schemes;
  const bool centred =
      theta_advection(c) == ThetaAdvection::centred && momentum_advection(c) == MomentumAdvection::centred;
  // The linearised model advects with the base wind alone; its schemes are the centred ones.
  if (!centred && s.model.linear == 1) {
    stop("advect_theta and advect_momentum other than 'centred' need the nonlinear model (sb_linear = 0)");
  }
  if (full_theta_gradient(c) && s.comp.ianelastic == 1) {
    stop("pgf_theta = 'full' is for the compressible model: the anelastic pressure equation keeps the base state");
  }
  if (c.damp_depth < 0.0f || c.damp_width < 0.0f) stop("damp_depth and damp_width must not be negative (0: no layer)");
  const SeabreezeCase& sb = s.seabreeze_case;
  if (c.fcor != 0.0f && sb.iseabreeze == 1 && sb.sb_latitude != 0.0f) {
    stop("fcor and sb_latitude both set the rotation: give one of them (sb_latitude = 0 with fcor)");
  }
  // The period is nx - 2 columns.
  if (periodic_sides(s) && s.dsize.nx < 3) stop("lateral = 'periodic' needs an interior column (nx >= 3)");
}

}  // namespace kosa
