// Surface heat flux over land: the ground temperature and flux multiplier rows.
//
// Fills `tsurf` and `addflx` of heatflux_case once at start-up; the main
// program calls it when ishflux = 1.  The flux itself is computed every step
// by the theta equation from these rows, cdh and the wind.
#include "forcing/cases.h"
#include "forcing/forcing_case.h"
#include "io/print.h"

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

void surface_flux_defaults(ModelState& s) {
  HeatfluxCase& h = s.heatflux_case;
  h.ishflux = 0;
  h.tdelt = 12.0f;
  h.icoast = 30;
  h.cdh = 0.0072f;
  h.irand = 0;
}

std::vector<io::NamelistVariable> surface_flux_variables(ModelState& s, ConfigLocals&) {
  HeatfluxCase& hf = s.heatflux_case;
  return {
      {"ishflux", &hf.ishflux}, {"tdelt", &hf.tdelt}, {"icoast", &hf.icoast}, {"cdh", &hf.cdh}, {"irand", &hf.irand}};
}

void surface_flux_echo_or_zero(ModelState& s, const ConfigLocals&) {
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
  print(s, kEchoSeparator);
}

}  // namespace

extern const ForcingCase surface_flux_entry{
    "surface_flux",
    surface_flux_defaults,
    surface_flux_variables,
    [](const ModelState& s) { return s.heatflux_case.ishflux; },
    surface_flux_echo_or_zero,
    [](const ModelState& s) { return s.heatflux_case.ishflux == 1; },
    surface,
    nullptr,
    nullptr,
};

}  // namespace kosa
