// Cooling zone: set-up of the storm-adaptive cooling zone and the cold block.
//
// Runs once at start-up; the main program calls it when icoolzone > 0.
//   icoolzone = 1  storm-adaptive zone: the theta equation relaxes theta'
//                  inside [icooll, icoolr] x (zu <= cz_depth) towards
//                  -cz_ampl; coolzone_update moves the zone after each step.
//   icoolzone = 2  impulsive cold block: the same rectangle is set to
//                  -cz_ampl once, here, and left to the dynamics.
#include "forcing/cases.h"
#include "state/forcing_case.h"

#include <algorithm>
#include <limits>

#include "forcing/coolzone_columns.h"
#include "io/print.h"
#include "io/stop.h"
#include "state/boundary.h"
#include "state/truncate.h"

namespace kosa {

namespace {

// ---- impulsive cold block ------------------------------------------------------
// The block's right edge is a fraction of nx, so cz_rightedge > 1 puts it
// beyond the last column; only the part on the grid is filled (columns
// icooll..min(icoolr, nx)), so nothing is written past the grid or the array.
void fill_cold_block(ModelState& s) {
  const CoolzoneCase& cz = s.coolzone_case;
  const int nz = s.dsize.nz;
  const float dz = s.grids.dz;
  const int last = std::min(cz.icoolr, s.dsize.nx);
  const float th_block = -cz.cz_ampl;
  for (int k = 2; k <= nz - 1; ++k) {
    if (!((static_cast<float>(k) - 1.5f) * dz <= cz.cz_depth)) continue;  // a NaN depth fills no level
    float* th_now = s.ptemp.th_now.row(k);
    float* th_past = s.ptemp.th_past.row(k);
    for (int i = cz.icooll; i <= last; ++i) {
      th_now[i] = th_block;
      th_past[i] = th_block;
    }
  }
  scalarbc(s, s.ptemp.th_now);
  scalarbc(s, s.ptemp.th_past);
}

}  // namespace

void coolzone(ModelState& s) {
  CoolzoneCase& cz = s.coolzone_case;
  cz.igf = 9999;  // no gust front yet

  // The cold block has no relaxation (the configuration zeroed its cooling
  // rate), so cz_rinv stays 0 for it; the adaptive zone cannot do without one.
  if (cz.cz_coolrate == 0.0f) {
    if (cz.icoolzone != 2) stop(" cooling rate is zero with icoolzone=1.  cannot continue.");
  } else {
    cz.cz_rinv = 1.0f / cz.cz_coolrate;
  }

  cz.icoolr = truncate_to_int(cz.cz_rightedge * static_cast<float>(s.dsize.nx));
  cz.icoolw = truncate_to_int(cz.cz_width / s.grids.dx);
  print(s, " cooling zone width is ", cz.icoolw, " grid points ");
  // A zone wider than its right edge allows starts at the first interior column.
  cz.icooll = std::max(coolzone_columns::left_edge(cz.icoolr, cz.icoolw), 2);

  if (cz.icoolzone == 2) fill_cold_block(s);
}

namespace {

constexpr Parameter kCoolingZoneParameters[] = {
    {.name = "icoolzone",
     .type = ParameterType::integer,
     .default_value = 0,
     .unit = "",
     .meaning = "1: a cooling zone that follows the gust front; 2: a block of cold air at the start",
     .target = in_state<&ModelState::coolzone_case, &CoolzoneCase::icoolzone>,
     .range_text = "1 cooling zone, 2 cold block, any other value off"},
    {.name = "cz_ampl",
     .type = ParameterType::real,
     .default_value = 4.5f,
     .unit = "K",
     .meaning = "the zone relaxes θ′ toward −`cz_ampl`; the block starts at −`cz_ampl`",
     .target = in_state<&ModelState::coolzone_case, &CoolzoneCase::cz_ampl>},
    {.name = "cz_rightedge",
     .type = ParameterType::real,
     .default_value = 0.6f,
     .unit = "1",
     .meaning = "the right edge at the start is column `cz_rightedge`·`nx` (truncated).  The echo says \"(%)\": it is "
                "a fraction, 0.6 not 60",
     .target = in_state<&ModelState::coolzone_case, &CoolzoneCase::cz_rightedge>},
    {.name = "cz_depth",
     .type = ParameterType::real,
     .default_value = 2500.0f,
     .unit = "m",
     .meaning = "top of the zone or block",
     .target = in_state<&ModelState::coolzone_case, &CoolzoneCase::cz_depth>},
    {.name = "cz_width",
     .type = ParameterType::real,
     .default_value = 46000.0f,
     .unit = "m",
     .meaning = "width of the zone or block",
     .target = in_state<&ModelState::coolzone_case, &CoolzoneCase::cz_width>,
     .range = {.kind = ParameterRange::Kind::between,
               .low = 0.0f,
               .high = std::numeric_limits<float>::max(),
               .refusal = "cz_width must not be negative",
               .applies =
                   [](const ModelState& s) {
                     return s.coolzone_case.icoolzone == 1 || s.coolzone_case.icoolzone == 2;
                   }},
     .range_text = "0 or more when icoolzone = 1 or 2"},
    {.name = "cz_coolrate",
     .type = ParameterType::real,
     .default_value = 600.0f,
     .unit = "s",
     .meaning = "the relaxation time of the zone: each step θ′ moves toward −`cz_ampl` by (`cz_ampl` + "
                "θ′)·2`dt`/`cz_coolrate`.  The echo says \"cooling rate (K/s)\": it is a time in seconds, and a larger "
                "value cools more slowly.  The block does not use it",
     .target = in_state<&ModelState::coolzone_case, &CoolzoneCase::cz_coolrate>,
     .range_text = "any finite number but 0 when icoolzone = 1"},
};

// icoolzone = 1 the storm-adaptive zone, 2 the cold block (no cooling rate,
// no closing separator); any other value switches both off.
void cooling_zone_echo_or_zero(ModelState& s, const ConfigLocals& locals) {
  CoolzoneCase& c = s.coolzone_case;
  if (c.icoolzone == 1) {
    print(s, " Storm-adaptive cooling zone activated ");
    print(s, "  CZ_AMPL = ", c.cz_ampl, " cooling zone amplitude (K)");
    print(s, "  CZ_RIGHTEDGE = ", c.cz_rightedge, " zone right edge (%)");
    print(s, "  CZ_DEPTH = ", c.cz_depth, " zone depth (m)");
    print(s, "  CZ_WIDTH = ", c.cz_width, " zone width (m)");
    print(s, "  CZ_COOLRATE = ", c.cz_coolrate, " cooling rate (K/s)");
    echo_changed(s, locals, kCoolingZoneParameters, "  ");
    print(s, kEchoSeparator);
  } else if (c.icoolzone == 2) {
    print(s, " Impulsive cold block implemented ");
    print(s, "  CZ_AMPL = ", c.cz_ampl, " perturbation in cold block (K)");
    print(s, "  CZ_RIGHTEDGE = ", c.cz_rightedge, " block right edge (%)");
    print(s, "  CZ_DEPTH = ", c.cz_depth, " block depth (m)");
    print(s, "  CZ_WIDTH = ", c.cz_width, " block width (m)");
    echo_changed(s, locals, kCoolingZoneParameters, "  ");
    c.cz_coolrate = 0.0f;  // the cold block does not relax
  } else {
    c.cz_ampl = c.cz_rightedge = c.cz_depth = c.cz_width = c.cz_coolrate = 0.0f;
  }
}

// The zone's columns as they are at the time of the metadata: the zone moves.
void cooling_zone_metadata(const ModelState& s, CaseMetadata& m) {
  const CoolzoneCase& cz = s.coolzone_case;
  if (cz.icoolzone != 1 && cz.icoolzone != 2) return;
  m.name(cz.icoolzone == 1 ? "cooling_zone" : "cold_block");
  m.value("cz_left_column", cz.icooll);
  m.value("cz_right_column", cz.icoolr);
}

}  // namespace

extern const ForcingCase cooling_zone_entry{
    .group = "cooling_zone",
    .parameters = kCoolingZoneParameters,
    .switch_value = [](const ModelState& s) { return s.coolzone_case.icoolzone; },
    .highest_switch = 2,
    .switch_slip =
        [](int value) {
          // Start-up runs the cooling zone for any positive value, on parameters
          // the configuration zeroed: it stops there for the zero cooling rate.
          return value > 2 ? "the cooling zone's parameters are zero and its start-up stops the run (1 switches on the "
                             "cooling zone, 2 the cold block)"
                           : "the cooling zone is off (1 switches on the cooling zone, 2 the cold block)";
        },
    .echo_or_zero = cooling_zone_echo_or_zero,
    .starts = [](const ModelState& s) { return s.coolzone_case.icoolzone > 0; },
    .set_up = coolzone,
    .time_factor = nullptr,
    .after_step = nullptr,
    .output = nullptr,
    .metadata = cooling_zone_metadata,
    .make_block = nullptr,
};

}  // namespace kosa
