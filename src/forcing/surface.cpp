// Surface heat flux over land: the ground temperature and flux multiplier rows.
//
// Fills `tsurf` and `addflx` of heatflux_case once at start-up; the main
// program calls it when ishflux = 1.  The flux itself is computed every step
// by the theta equation from these rows, cdh and the wind.
#include "forcing/cases.h"
#include "io/print.h"
#include "state/forcing_case.h"

namespace kosa {

void surface(ModelState& s) {
  HeatfluxCase& hf = s.heatflux_case;
  const int nx = s.dsize.nx;
  const float t_air = s.base.tinit[2];

  // Columns left of the coast are sea, the coast column and those right of it
  // land: the ground there starts tdelt warmer than the air above it.
  for (int i = 1; i <= nx; ++i) {
    hf.tsurf[i] = i < hf.icoast ? t_air : t_air + hf.tdelt;
  }

  if (hf.irand == 1) {
    randnum(s);
  } else {
    for (int i = 1; i <= nx; ++i) hf.addflx[i] = 1.0f;
  }
}

namespace {

constexpr Parameter kSurfaceFluxParameters[] = {
    {.name = "ishflux",
     .type = ParameterType::integer,
     .default_value = 0,
     .unit = "",
     .meaning = "1: heat the lowest level over land",
     .target = in_state<&ModelState::heatflux_case, &HeatfluxCase::ishflux>,
     .range_text = "1 on, any other value off"},
    {.name = "tdelt",
     .type = ParameterType::real,
     .default_value = 12.0f,
     .unit = "K",
     .meaning = "ground minus air temperature over land at the start",
     .target = in_state<&ModelState::heatflux_case, &HeatfluxCase::tdelt>},
    {.name = "icoast",
     .type = ParameterType::integer,
     .default_value = 30,
     .unit = "",
     .meaning = "the first land column: columns `icoast` and up are land, those left of it sea (echo: \"coastline "
                "location (gridpt)\"; see below for km)",
     .target = in_state<&ModelState::heatflux_case, &HeatfluxCase::icoast>},
    {.name = "cdh",
     .type = ParameterType::real,
     .default_value = 0.0072f,
     .unit = "1",
     .meaning = "heat-flux (bulk transfer) coefficient",
     .target = in_state<&ModelState::heatflux_case, &HeatfluxCase::cdh>},
    {.name = "irand",
     .type = ParameterType::integer,
     .default_value = 0,
     .unit = "",
     .meaning = "1: vary the land flux randomly by up to ±5 % from column to column",
     .target = in_state<&ModelState::heatflux_case, &HeatfluxCase::irand>,
     .range_text = "1 on, any other value off"},
};

void surface_flux_echo_or_zero(ModelState& s, const ConfigLocals& locals) {
  HeatfluxCase& c = s.heatflux_case;
  if (c.ishflux != 1) {
    c.tdelt = 0.0f;
    c.icoast = 0;
    c.cdh = 0.0f;
    c.irand = 0;
    return;
  }
  print(s, " Surface heat flux activated ");
  print(s, "  TDELT = ", c.tdelt, " initial ground-air T diff (K)");
  print(s, "  ICOAST = ", c.icoast, " coastline location (gridpt)");
  print(s, "  CDH = ", c.cdh, " heat flux coefficient (ndim)");
  print(s, "  IRAND = ", c.irand, " randomize land surface heat flux");
  echo_changed(s, locals, kSurfaceFluxParameters, "  ");
  print(s, kEchoSeparator);
}

// The coast is the left face of column icoast, where the land begins.
void surface_flux_metadata(const ModelState& s, CaseMetadata& m) {
  if (s.heatflux_case.ishflux != 1) return;
  m.name("surface_flux");
  m.value("coast_x", column_x(s, s.heatflux_case.icoast) - 0.5f * s.grids.dx);
}

}  // namespace

extern const ForcingCase surface_flux_entry{
    .group = "surface_flux",
    .parameters = kSurfaceFluxParameters,
    .switch_value = [](const ModelState& s) { return s.heatflux_case.ishflux; },
    .highest_switch = 1,
    .switch_slip = [](int) { return "the surface heat flux is off (1 switches it on)"; },
    .echo_or_zero = surface_flux_echo_or_zero,
    .starts = [](const ModelState& s) { return s.heatflux_case.ishflux == 1; },
    .set_up = surface,
    .time_factor = nullptr,
    .after_step = nullptr,
    .output = nullptr,
    .metadata = surface_flux_metadata,
    .make_block = nullptr,
};

}  // namespace kosa
