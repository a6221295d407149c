// Thermal case: a warm (or, with delt < 0, cold) bubble in the initial theta'.
//
// Runs once at start-up when ithermal = 1, after sounding and zeroit.  The
// perturbation replaces what th_now and th_past held; nothing of it stays as
// a forcing.  Its centre is the middle column, or xcnt (m from the left side)
// when that is given.  Two shapes (ishape):
//   1  the cosine-squared bubble in the ellipse of radii radx, radz around
//      height zcnt;
//   2  the perturbation of Skamarock and Klemp's (1994) inertia-gravity-wave
//      test, delt sin(pi z/H) / (1 + (x - xcnt)^2/radx^2) over the whole
//      domain, H its height (the lid): a wave packet that needs no ellipse.
#include <cmath>
#include <limits>

#include "forcing/cases.h"
#include "io/print.h"
#include "io/stop.h"
#include "state/boundary.h"
#include "state/forcing_case.h"

namespace kosa {

namespace {

// Skamarock and Klemp's shape, with xr the distance from the centre in radx.
void skamarock_klemp(ModelState& s, float offset) {
  const ThermalCase& t = s.thermal_case;
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const int ic = (nx + 1) / 2;
  const float dx = s.grids.dx, dz = s.grids.dz;
  const float height = static_cast<float>(nz - 2) * dz;
  const float pival = s.constants.pival;
  for (int k = 2; k <= nz - 1; ++k) {
    const float vertical = std::sin(pival * (static_cast<float>(k) - 1.5f) * dz / height);
    float* const now = s.ptemp.th_now.row(k);
    float* const past = s.ptemp.th_past.row(k);
    for (int i = 2; i <= nx - 1; ++i) {
      const float xr = (dx * static_cast<float>(i - ic) + offset) / t.radx;
      now[i] = t.delt * vertical / (1.0f + xr * xr);
      past[i] = now[i];
    }
  }
}

// The middle column's x, m from the left side: the default centre.
float middle_column_x(const ModelState& s) {
  const int ic = (s.dsize.nx + 1) / 2;
  return (static_cast<float>(ic) - 1.5f) * s.grids.dx;
}

}  // namespace

void thermal(ModelState& s) {
  const ThermalCase& t = s.thermal_case;
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const int ic = (nx + 1) / 2;  // an even nx puts the bubble on column nx/2
  const float dx = s.grids.dx, dz = s.grids.dz;
  const float pival = s.constants.pival;
  // The centre's distance from the middle column: exactly 0 by default, so
  // that x - xcnt is dx (i - ic) with the bits it always had.
  const float offset = t.xcnt < 0.0f ? 0.0f : middle_column_x(s) - t.xcnt;
  if (t.ishape == 2) {
    skamarock_klemp(s, offset);
    scalarbc(s, s.ptemp.th_now);
    scalarbc(s, s.ptemp.th_past);
    return;
  }
  for (int k = 2; k <= nz - 1; ++k) {
    const float zr = ((static_cast<float>(k) - 1.5f) * dz - t.zcnt) / t.radz;
    float* const now = s.ptemp.th_now.row(k);
    float* const past = s.ptemp.th_past.row(k);
    for (int i = 2; i <= nx - 1; ++i) {
      const float xr = (dx * static_cast<float>(i - ic) + offset) / t.radx;
      const float rad = std::sqrt(xr * xr + zr * zr);
      if (rad > 1.0f) {
        now[i] = 0.0f;
      } else {
        // 0.5 delt (1 + cos(pi rad)) = delt cos^2(pi rad / 2): delt at the centre, 0 on the rim.
        now[i] = 0.5f * t.delt * (1.0f + std::cos(pival * rad));
        print(s, " ik ", i, k, " rad ", rad, " th ", now[i]);
      }
      past[i] = now[i];
    }
  }
  scalarbc(s, s.ptemp.th_now);
  scalarbc(s, s.ptemp.th_past);
}

namespace {

constexpr Parameter kThermalParameters[] = {
    {.name = "ithermal",
     .type = ParameterType::integer,
     .default_value = 0,
     .unit = "",
     .meaning = "1: put the bubble in the initial state",
     .target = in_state<&ModelState::thermal_case, &ThermalCase::ithermal>,
     .range_text = "1 on, any other value off"},
    {.name = "delt",
     .type = ParameterType::real,
     .default_value = 3.0f,
     .unit = "K",
     .meaning = "θ′ at the centre; negative for a cold bubble",
     .target = in_state<&ModelState::thermal_case, &ThermalCase::delt>},
    {.name = "radx",
     .type = ParameterType::real,
     .default_value = 8000.0f,
     .unit = "m",
     .meaning = "horizontal radius",
     .target = in_state<&ModelState::thermal_case, &ThermalCase::radx>,
     .range = {.kind = ParameterRange::Kind::between,
               .low = 0.0f,
               .high = std::numeric_limits<float>::max(),
               .refusal = "radx must not be negative",
               .applies = [](const ModelState& s) { return s.thermal_case.ithermal == 1; }},
     .range_text = "0 or more when ithermal = 1"},
    {.name = "radz",
     .type = ParameterType::real,
     .default_value = 4000.0f,
     .unit = "m",
     .meaning = "vertical radius",
     .target = in_state<&ModelState::thermal_case, &ThermalCase::radz>},
    {.name = "zcnt",
     .type = ParameterType::real,
     .default_value = 3000.0f,
     .unit = "m",
     .meaning = "height of the centre",
     .target = in_state<&ModelState::thermal_case, &ThermalCase::zcnt>},
    {.name = "xcnt",
     .type = ParameterType::real,
     .default_value = -1.0f,
     .unit = "m",
     .meaning = "horizontal centre, from the left side (the u face of column 2); negative: the middle column, x = (ic "
                "- 1.5) dx",
     .target = in_state<&ModelState::thermal_case, &ThermalCase::xcnt>,
     .echo = Echo::when_changed},
    {.name = "ishape",
     .type = ParameterType::integer,
     .default_value = 1,
     .unit = "",
     .meaning = "1: cos^2 in the ellipse; 2: Skamarock and Klemp's delt sin(pi z/H)/(1 + (x - xcnt)^2/radx^2), H the "
                "domain's height",
     .target = in_state<&ModelState::thermal_case, &ThermalCase::ishape>,
     .echo = Echo::when_changed,
     .range_text = "1 or 2"},
};

void thermal_echo_or_zero(ModelState& s, const ConfigLocals& locals) {
  ThermalCase& c = s.thermal_case;
  if (c.ithermal != 1) {
    c.delt = c.radx = c.radz = c.zcnt = c.xcnt = 0.0f;
    c.ishape = 0;
    return;
  }
  if (c.ishape != 1 && c.ishape != 2) stop("ishape must be 1 (the cos^2 bubble) or 2 (the Skamarock-Klemp shape)");
  print(s, " Initial thermal is activated ");
  print(s, "  DELT = ", c.delt, " amplitude (K)");
  print(s, "  RADX = ", c.radx, " horizontal radius (m)");
  print(s, "  RADZ = ", c.radz, " vertical radius (m)");
  print(s, "  ZCNT = ", c.zcnt, " thermal center height (m)");
  echo_changed(s, locals, kThermalParameters, "  ");
  print(s, kEchoSeparator);
}

void thermal_metadata(const ModelState& s, CaseMetadata& m) {
  if (s.thermal_case.ithermal != 1) return;
  m.name("thermal");
  m.value("center_x", column_x(s, (s.dsize.nx + 1) / 2));  // the bubble's centre column
}

}  // namespace

extern const ForcingCase thermal_entry{
    .group = "thermal",
    .parameters = kThermalParameters,
    .switch_value = [](const ModelState& s) { return s.thermal_case.ithermal; },
    .highest_switch = 1,
    .switch_slip = [](int) { return "the thermal is off (1 switches it on)"; },
    .echo_or_zero = thermal_echo_or_zero,
    .starts = [](const ModelState& s) { return s.thermal_case.ithermal == 1; },
    .set_up = thermal,
    .time_factor = nullptr,
    .after_step = nullptr,
    .output = nullptr,
    .metadata = thermal_metadata,
    .make_block = nullptr,
};

}  // namespace kosa
