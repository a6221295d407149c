// Atmospheric heat source: the heating shape of a convective cloud.
//
// Fills `hsrc` (K/s) inside an ellipse once at start-up; the main program
// calls it when ihsrc = 1.  The vertical structure is the first vertical mode,
// or with h_modes = 2 the first minus half the second; cooling values are
// removed.  The theta equation adds h_fac * hsrc every step.  Points outside
// the ellipse keep the zero zeroit left there.
#include "forcing/cases.h"
#include "io/print.h"
#include "state/forcing_case.h"

#include <cmath>

namespace kosa {

// Builds the shape row by row as the product of a mode that depends on height alone and a cosine
// taper that depends on the distance from the ellipse's centre. It divides by both radii, so it
// needs them nonzero: heat_source_echo_or_zero clears them when ihsrc is not 1, and the entry's
// starts test keeps this routine from running then.
void heatsrc(ModelState& s) {
  HeatsrcCase& hs = s.heatsrc_case;
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const float dx = s.grids.dx, dz = s.grids.dz;
  const float pival = s.constants.pival;

  print(s, " called heatsrc");

  // Integer division: nx = 101 gives column 51, and nx = 100 gives 50. heat_source_metadata
  // repeats this expression, so the two must change together.
  const int ic = (nx + 1) / 2;
  // The second mode is a real switch compared with 2.0 exactly: 1.0, 1.5 or
  // 3.0 all give the first mode alone.
  const float m2 = hs.h_modes == 2.0f ? 1.0f : 0.0f;

  for (int k = 2; k <= nz - 1; ++k) {
    // Levels sit half a cell above the faces, and k = 2 is the lowest: with dz = 400 m it lies at
    // 200 m and k = 3 at 600 m.
    const float z = (static_cast<float>(k) - 1.5f) * dz;
    const float zr = (z - hs.h_center_z) / hs.h_radius_z;
    const float zr2 = zr * zr;
    // sin(a) completes half a cycle over the depth 2 h_radius_z above the ground.
    const float a = z * (0.5f * pival / hs.h_radius_z);
    // The minus sign inside the second sine makes this sin(a) - 0.5 sin(2a) when m2 is 1. With
    // h_radius_z = 3000 and z = 4000, a is 2π/3 and the sum is 0.866 + 0.433 = 1.299.
    const float vertical = std::sin(a) + 0.5f * m2 * std::sin(-2.0f * a);
    float* hsrc = hs.hsrc.row(k);
    for (int i = 2; i <= nx - 1; ++i) {
      const float xr = dx * static_cast<float>(i - ic) / hs.h_radius_x;
      const float r = std::sqrt(xr * xr + zr2);
      if (r <= 1.0f) {
        // The taper 0.5 (1 + cos(πr)) falls smoothly from 1 at the centre to 0 at r = 1, so the
        // heating has no jump at the edge. With the default parameters, the centre column at z =
        // 4000 has r = 1/3 and a taper of 0.75, giving 1.299 * 0.075 * 0.75 = 0.073 K/s.
        hsrc[i] = vertical * (0.5f * hs.h_ampl) * (1.0f + std::cos(pival * r));
        // The mode turns negative above 2 h_radius_z, which the ellipse reaches when h_center_z
        // exceeds h_radius_z. A negative h_ampl would lose its heating here wherever the mode is
        // positive.
        if (hsrc[i] < 0.0f) hsrc[i] = 0.0f;
        // Printed after the clamp, so the log shows the stored value, one line for each level
        // where the centre column is inside the ellipse.
        if (i == ic) print(s, " k ", k, " hsrc ", hsrc[i], " z ", z);
      }
    }
  }
}

namespace {

constexpr Parameter kHeatSourceParameters[] = {
    {.name = "ihsrc",
     .type = ParameterType::integer,
     .default_value = 0,
     .unit = "",
     .meaning = "1: heat the atmosphere",
     .target = in_state<&ModelState::heatsrc_case, &HeatsrcCase::ihsrc>,
     .range_text = "1 on, any other value off"},
    {.name = "h_ampl",
     .type = ParameterType::real,
     .default_value = 0.075f,
     .unit = "K s-1",
     .meaning = "scale of the heating rate: the rate is h_ampl times the vertical mode times a taper that is 1 at "
                "the ellipse's centre and 0 on its edge, so h_ampl itself is reached only where the mode is 1",
     .target = in_state<&ModelState::heatsrc_case, &HeatsrcCase::h_ampl>},
    {.name = "h_radius_x",
     .type = ParameterType::real,
     .default_value = 3000.0f,
     .unit = "m",
     .meaning = "horizontal radius",
     .target = in_state<&ModelState::heatsrc_case, &HeatsrcCase::h_radius_x>},
    {.name = "h_radius_z",
     .type = ParameterType::real,
     .default_value = 3000.0f,
     .unit = "m",
     .meaning = "vertical radius of the ellipse, and half the depth of the vertical mode, which spans 0 to "
                "2 h_radius_z above the ground",
     .target = in_state<&ModelState::heatsrc_case, &HeatsrcCase::h_radius_z>},
    {.name = "h_center_z",
     .type = ParameterType::real,
     .default_value = 3000.0f,
     .unit = "m",
     .meaning = "height of the ellipse's centre (its taper); the vertical mode stays fixed to the ground, so with "
                "h_center_z far from h_radius_z the heating is cut to the part of the ellipse the mode covers",
     .target = in_state<&ModelState::heatsrc_case, &HeatsrcCase::h_center_z>},
    {.name = "h_freq",
     .type = ParameterType::real,
     .default_value = 0.005f,
     .unit = "rad s-1",
     .meaning = "angular frequency ω of the pulsation: the heating is (1 + 0.25 sin ωt) times the shape, a period of "
                "2π/ω = 1257 s by default.  The echo says \"oscillation frequency (1/s)\": it is an angular frequency",
     .target = in_state<&ModelState::heatsrc_case, &HeatsrcCase::h_freq>},
    {.name = "h_modes",
     .type = ParameterType::real,
     .default_value = 2.0f,
     .unit = "",
     .meaning =
         "2.0: the first vertical mode minus half the second, sin a - 0.5 sin 2a with a = pi z / (2 h_radius_z), "
         "cooling removed: top-heavy, its peak at 4/3 h_radius_z; any other value: the first mode alone, sin a, "
         "its peak at h_radius_z",
     .target = in_state<&ModelState::heatsrc_case, &HeatsrcCase::h_modes>,
     .range_text = "2.0 two modes, any other value one"},
};

void heat_source_echo_or_zero(ModelState& s, const ConfigLocals& locals) {
  HeatsrcCase& c = s.heatsrc_case;
  if (c.ihsrc != 1) {
    // ihsrc keeps its value, so later tests must compare it with 1 and not with 0.
    c.h_ampl = c.h_radius_x = c.h_radius_z = c.h_center_z = c.h_freq = c.h_modes = 0.0f;
    return;
  }
  print(s, " Heat source activated ");
  print(s, "  H_AMPL = ", c.h_ampl, " heat source amplitude (K/s)");
  print(s, "  H_RADIUS_X = ", c.h_radius_x, " horizontal radius (m)");
  print(s, "  H_RADIUS_Z = ", c.h_radius_z, " vertical radius (m)");
  print(s, "  H_CENTER_Z = ", c.h_center_z, " source center height (m)");
  print(s, "  H_FREQ = ", c.h_freq, " oscillation frequency (1/s)");
  print(s, "  H_MODES = ", c.h_modes, " vertical modes (1 or 2)");
  echo_changed(s, locals, kHeatSourceParameters, "  ");
  print(s, kEchoSeparator);
}

// The factor stays between 0.75 and 1.25, so the pulsation never turns heating into cooling. With
// the case off h_freq is 0 and the factor is 1, not 0.
void heat_source_factor(ModelState& s) {
  s.heatsrc_case.h_fac = 1.0f + 0.25f * std::sin(s.heatsrc_case.h_freq * s.grids.time);
}

const CaseOutput heat_source_output{
    [](const ModelState& s) { return s.heatsrc_case.ihsrc == 1; },
    [](const ModelState& s) -> const Field2D& { return s.heatsrc_case.hsrc; },
    [](const ModelState& s) { return s.heatsrc_case.h_fac; },
    0,
    "hsrc ",
    " 00  heat source",
    "K s-1",
};

void heat_source_metadata(const ModelState& s, CaseMetadata& m) {
  if (s.heatsrc_case.ihsrc != 1) return;
  m.name("atmos_heat_source");
  m.value("center_x", column_x(s, (s.dsize.nx + 1) / 2));  // the source's centre column
}

}  // namespace

// A const at namespace scope is local to its source file by default; extern makes the entry
// visible to the case list. The initialisers must follow the order in which the members are
// declared.
extern const ForcingCase heat_source_entry{
    .group = "atmos_heat_source",
    .parameters = kHeatSourceParameters,
    .switch_value = [](const ModelState& s) { return s.heatsrc_case.ihsrc; },
    .highest_switch = 1,
    .switch_slip = [](int) { return "the heat source is off (1 switches it on)"; },
    .echo_or_zero = heat_source_echo_or_zero,
    .starts = [](const ModelState& s) { return s.heatsrc_case.ihsrc == 1; },
    .set_up = heatsrc,
    .time_factor = heat_source_factor,
    .after_step = nullptr,
    .output = &heat_source_output,
    .metadata = heat_source_metadata,
    .make_block = nullptr,
};

}  // namespace kosa
