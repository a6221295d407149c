// Sea-breeze case: the diurnal heating shape over land, the rotation switch and the Coriolis parameter.
//
// Runs once at start-up when iseabreeze = 1, after zeroit.  Fills sb_hsrc at
// the interior points (the ghost points keep zeroit's 0), sb_omega, and with
// a latitude given ivflag = 1 and fcor.  The dynamics add sb_fac sb_hsrc to
// theta' every step, sb_fac = sin(sb_omega time) set by the main program.
#include <cmath>

#include "forcing/cases.h"
#include "forcing/forcing_case.h"
#include "io/print.h"
#include "io/stop.h"

namespace kosa {

void seabreeze(ModelState& s) {
  SeabreezeCase& sb = s.seabreeze_case;
  const Constants& c = s.constants;
  print(s, " called seabreeze");

  // Twice the Earth's rotation rate, 1/s.
  constexpr float two_omega_earth = 0.00014584f;
  if (sb.sb_latitude != 0.0f) {
    s.vwind.ivflag = 1;
    s.rotate.fcor = std::sin(sb.sb_latitude * c.pival / 180.0f) * two_omega_earth;
    print(s, " coriolis factor ", s.rotate.fcor);
  }

  if (sb.sb_period == 0.0f) stop(" sb_period cannot be 0");
  sb.sb_omega = (2.0f * c.pival / 86400.0f) / sb.sb_period;  // sb_period in days

  // Heating that rises across the coast (the centre column) from near 0 over
  // the sea to sb_ampl pi over land, and decays with height over sb_z0.
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const int ic = (nx + 1) / 2;
  const float dx = s.grids.dx, dz = s.grids.dz;
  for (int k = 2; k <= nz - 1; ++k) {
    const float e = std::exp(-(static_cast<float>(k) - 1.5f) * dz / sb.sb_z0);
    float* const h = sb.sb_hsrc.row(k);
    for (int i = 2; i <= nx - 1; ++i) {
      const float value = (std::atan(dx * static_cast<float>(i - ic) / sb.sb_x0) + c.pival / 2.0f) * sb.sb_ampl * e;
      h[i] = value < 0.0f ? 0.0f : value;
    }
  }
}

namespace {

void seabreeze_defaults(ModelState& s) {
  SeabreezeCase& sb = s.seabreeze_case;
  sb.iseabreeze = 1;
  sb.sb_ampl = 0.000175f;
  sb.sb_x0 = 1000.0f;
  sb.sb_z0 = 1000.0f;
  sb.sb_period = 1.0f;
  sb.sb_latitude = 60.0f;
  sb.sb_linear = 1.0f;
}

std::vector<io::NamelistVariable> seabreeze_variables(ModelState& s, ConfigLocals&) {
  SeabreezeCase& sb = s.seabreeze_case;
  return {{"iseabreeze", &sb.iseabreeze}, {"sb_ampl", &sb.sb_ampl},     {"sb_x0", &sb.sb_x0},
          {"sb_z0", &sb.sb_z0},           {"sb_period", &sb.sb_period}, {"sb_latitude", &sb.sb_latitude},
          {"sb_linear", &sb.sb_linear}};
}

void seabreeze_echo_or_zero(ModelState& s, const ConfigLocals&) {
  SeabreezeCase& c = s.seabreeze_case;
  if (c.iseabreeze != 1) {
    c.sb_ampl = c.sb_x0 = c.sb_z0 = c.sb_period = c.sb_latitude = c.sb_linear = 0.0f;
    return;
  }
  print(s, " Rotunno seabreeze heat source activated ");
  print(s, "  SB_AMPL = ", c.sb_ampl, " heat source amplitude (K/s)");
  print(s, "  SB_X0 = ", c.sb_x0, " horizontal factor (m)");
  print(s, "  SB_Z0 = ", c.sb_z0, " vertical depth (m)");
  print(s, "  SB_PERIOD = ", c.sb_period, " source period (days)");
  print(s, "  SB_LATITUDE = ", c.sb_latitude, " latitude (degrees)");
  print(s, "  SB_LINEAR = ", c.sb_linear, " 1=linearize model ");
  print(s, kEchoSeparator);
}

void seabreeze_factor(ModelState& s) { s.seabreeze_case.sb_fac = std::sin(s.seabreeze_case.sb_omega * s.grids.time); }

const CaseOutput seabreeze_output{
    [](const ModelState& s) { return s.seabreeze_case.iseabreeze == 1; },
    [](const ModelState& s) -> const Field2D& { return s.seabreeze_case.sb_hsrc; },
    [](const ModelState& s) { return s.seabreeze_case.sb_fac; },
    0,
    "sb_hsrc ",
    " 00  seabreeze heat source",
    "K s-1",
};

}  // namespace

extern const ForcingCase seabreeze_entry{
    "rotunno_seabreeze",
    seabreeze_defaults,
    seabreeze_variables,
    [](const ModelState& s) { return s.seabreeze_case.iseabreeze; },
    seabreeze_echo_or_zero,
    [](const ModelState& s) { return s.seabreeze_case.iseabreeze == 1; },
    seabreeze,
    seabreeze_factor,
    &seabreeze_output,
};

}  // namespace kosa
