// Sea-breeze case: the diurnal heating shape over land, the rotation switch and the Coriolis parameter.
//
// Runs once at start-up when iseabreeze = 1, after zeroit.  Fills sb_hsrc at
// the interior points (the ghost points keep zeroit's 0), sb_omega, and with
// a latitude given ivflag = 1 and fcor.  The dynamics add sb_fac sb_hsrc to
// theta' every step, sb_fac = sin(sb_omega time) set by the main program.
#include <cmath>
#include <limits>

#include "forcing/cases.h"
#include "io/print.h"
#include "io/stop.h"
#include "state/forcing_case.h"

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

constexpr Parameter kSeabreezeParameters[] = {
    {.name = "iseabreeze",
     .type = ParameterType::integer,
     .default_value = 1,
     .unit = "",
     .meaning = "1: the sea-breeze heating; 0 switches it off (every other case needs that)",
     .target = in_state<&ModelState::seabreeze_case, &SeabreezeCase::iseabreeze>,
     .range_text = "1 on, any other value off"},
    {.name = "sb_ampl",
     .type = ParameterType::real,
     .default_value = 0.000175f,
     .unit = "K s-1",
     .meaning = "heating amplitude; the heating over land is up to π times this at the ground",
     .target = in_state<&ModelState::seabreeze_case, &SeabreezeCase::sb_ampl>},
    {.name = "sb_x0",
     .type = ParameterType::real,
     .default_value = 1000.0f,
     .unit = "m",
     .meaning = "width of the transition from sea to land across the coast (echo: \"horizontal factor\")",
     .target = in_state<&ModelState::seabreeze_case, &SeabreezeCase::sb_x0>},
    {.name = "sb_z0",
     .type = ParameterType::real,
     .default_value = 1000.0f,
     .unit = "m",
     .meaning = "e-folding depth of the heating",
     .target = in_state<&ModelState::seabreeze_case, &SeabreezeCase::sb_z0>},
    {.name = "sb_period",
     .type = ParameterType::real,
     .default_value = 1.0f,
     .unit = "day",
     .meaning = "period of the heating cycle; it must not be 0",
     .target = in_state<&ModelState::seabreeze_case, &SeabreezeCase::sb_period>,
     // 0 passes here: start-up stops on it with its own text.
     .range = {.kind = ParameterRange::Kind::between,
               .low = 0.0f,
               .high = std::numeric_limits<float>::max(),
               .refusal = "sb_period must not be negative (the period of the heating in days)",
               .applies = [](const ModelState& s) { return s.seabreeze_case.iseabreeze == 1; }},
     .range_text = "above 0 when iseabreeze = 1"},
    {.name = "sb_latitude",
     .type = ParameterType::real,
     .default_value = 60.0f,
     .unit = "degrees_north",
     .meaning = "latitude of the Coriolis parameter; 0 switches rotation (and v) off",
     .target = in_state<&ModelState::seabreeze_case, &SeabreezeCase::sb_latitude>,
     .range = {.kind = ParameterRange::Kind::between,
               .low = -90.0f,
               .high = 90.0f,
               .refusal = "sb_latitude must lie between -90 and 90 degrees",
               // Only a sea breeze that is on uses its latitude.
               .applies = [](const ModelState& s) { return s.seabreeze_case.iseabreeze == 1; }},
     .range_text = "-90 to 90 when iseabreeze = 1"},
    {.name = "sb_linear",
     .type = ParameterType::real,
     .default_value = 1.0f,
     .unit = "",
     .meaning = "1.0: the linearised model (which the anelastic model cannot run)",
     .target = in_state<&ModelState::seabreeze_case, &SeabreezeCase::sb_linear>,
     .range_text = "1.0 linearised, any other value not"},
};

void seabreeze_echo_or_zero(ModelState& s, const ConfigLocals& locals) {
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
  echo_changed(s, locals, kSeabreezeParameters, "  ");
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

// The coast lies on the centre column; a surface flux's coast, given first, stays.
void seabreeze_metadata(const ModelState& s, CaseMetadata& m) {
  if (s.seabreeze_case.iseabreeze != 1) return;
  m.name("rotunno_seabreeze");
  m.value("coast_x", column_x(s, (s.dsize.nx + 1) / 2));
  m.value("sb_omega", s.seabreeze_case.sb_omega);
}

}  // namespace

extern const ForcingCase seabreeze_entry{
    .group = "rotunno_seabreeze",
    .parameters = kSeabreezeParameters,
    .switch_value = [](const ModelState& s) { return s.seabreeze_case.iseabreeze; },
    .highest_switch = 1,
    .switch_slip = [](int) { return "the sea breeze is off (1 switches it on)"; },
    .echo_or_zero = seabreeze_echo_or_zero,
    .starts = [](const ModelState& s) { return s.seabreeze_case.iseabreeze == 1; },
    .set_up = seabreeze,
    .time_factor = seabreeze_factor,
    .after_step = nullptr,
    .output = &seabreeze_output,
    .metadata = seabreeze_metadata,
    .make_block = nullptr,
};

}  // namespace kosa
