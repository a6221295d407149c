// Momentum source: the shape of an oscillating streamfunction.
//
// Fills `str` at the interior points once at start-up; the main program calls
// it when istrfcn = 1.  The shape is s_ampl sin(kx x) cos(kz (z - s_znaught)),
// one horizontal wavelength centred on the domain (or repeated across it when
// s_repeat = 1) and half a vertical wavelength around s_znaught.  The dynamics
// force u with the vertical difference of s_fac * str.  The ghost points keep
// the zeros sounding left there.
#include "forcing/cases.h"
#include "io/print.h"
#include "state/forcing_case.h"

#include <cmath>

namespace kosa {

void streamfcn(ModelState& s) {
  StrfcnCase& sf = s.strfcn_case;
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const float dx = s.grids.dx, dz = s.grids.dz;
  const float pival = s.constants.pival;

  print(s, " s_ampl ", sf.s_ampl);
  print(s, " psik ", sf.psik, " psim ", sf.psim);

  const int ic = (nx + 1) / 2;
  // Limits of the horizontal phase: +-999 rad stands for "no limit" and only
  // cuts off in domains longer than about 159 wavelengths.
  float argu1_left, argu1_right;
  if (sf.s_repeat == 1.0f) {
    argu1_left = -999.0f;
    argu1_right = 999.0f;
  } else {
    argu1_left = -pival;
    argu1_right = pival;
  }
  print(s, " argu1_left= ", argu1_left);
  print(s, " argu1_right= ", argu1_right);

  const float half_pi = pival / 2.0f;
  // Column outside, level inside: the " i " lines come out one per column.
  for (int i = 2; i <= nx - 1; ++i) {
    // x of the u point: str sits on the left face of cell i.
    const float argu1 = (static_cast<float>(i - ic) - 0.5f) * dx * sf.psik;
    for (int k = 2; k <= nz - 1; ++k) {
      const float argu2 = (static_cast<float>(k - 1) * dz - sf.s_znaught) * sf.psim;
      // Strict limits: a point exactly on an edge of the window gets no source.
      if (argu1_left < argu1 && argu1 < argu1_right && -half_pi < argu2 && argu2 < half_pi) {
        sf.str(i, k) = sf.s_ampl * std::sin(argu1) * std::cos(argu2);
        if (k == 28) print(s, " i ", i, " str ", sf.str(i, k));
      } else {
        sf.str(i, k) = 0.0f;
      }
    }
  }
}

namespace {

constexpr Parameter kStreamfunctionParameters[] = {
    {.name = "istrfcn",
     .type = ParameterType::integer,
     .default_value = 0,
     .unit = "",
     .meaning = "1: force u and w with the source",
     .target = in_state<&ModelState::strfcn_case, &StrfcnCase::istrfcn>,
     .range_text = "1 on, any other value off"},
    {.name = "s_repeat",
     .type = ParameterType::real,
     .default_value = 0.0f,
     .unit = "",
     .meaning = "1.0: repeat the source across the domain; otherwise one wavelength centred on the middle column",
     .target = in_state<&ModelState::strfcn_case, &StrfcnCase::s_repeat>,
     .range_text = "1.0 repeated, any other value one wavelength"},
    {.name = "s_ampl",
     .type = ParameterType::real,
     .default_value = 40.0f,
     .unit = "kg m-1 s-2",
     .meaning = "amplitude of the source streamfunction ψ.  The echo (\"source amplitude\") gives no unit: u is forced "
                "by −(1/ρ)∂ψ/∂z, so ψ has the unit of a stress",
     .target = in_state<&ModelState::strfcn_case, &StrfcnCase::s_ampl>},
    {.name = "s_znaught",
     .type = ParameterType::real,
     .default_value = 6000.0f,
     .unit = "m",
     .meaning = "height of the source centre",
     .target = in_state<&ModelState::strfcn_case, &StrfcnCase::s_znaught>},
    {.name = "s_hwavel",
     .type = ParameterType::real,
     .default_value = 40000.0f,
     .unit = "m",
     .meaning = "horizontal wavelength",
     .target = in_locals<&ConfigLocals::s_hwavel>},
    {.name = "s_vwavel",
     .type = ParameterType::real,
     .default_value = 18000.0f,
     .unit = "m",
     .meaning = "vertical wavelength; the source is half of it deep",
     .target = in_locals<&ConfigLocals::s_vwavel>},
    {.name = "s_period",
     .type = ParameterType::real,
     .default_value = 1200.0f,
     .unit = "s",
     .meaning = "period of the oscillation; 0 makes the source steady",
     .target = in_state<&ModelState::strfcn_case, &StrfcnCase::s_period>},
};

// s_repeat and s_period keep their values when the case is off; psik and psim stay 0.
void streamfunction_echo_or_zero(ModelState& s, const ConfigLocals& locals) {
  StrfcnCase& c = s.strfcn_case;
  if (c.istrfcn != 1) {
    c.s_ampl = c.s_znaught = c.s_omega = 0.0f;
    return;
  }
  print(s, " Momentum streamfunction source activated ");
  print(s, "  S_REPEAT = ", c.s_repeat, " (1 for repeating source)");
  print(s, "  S_AMPL = ", c.s_ampl, " source amplitude ");
  print(s, "  S_ZNAUGHT = ", c.s_znaught, " source center height (m)");
  print(s, "  S_HWAVEL = ", locals.s_hwavel, " source horiz wavelength (m)");
  print(s, "  S_VWAVEL = ", locals.s_vwavel, " source vert wavelength (m)");
  print(s, "  S_PERIOD = ", c.s_period, " oscillation period (s)");
  echo_changed(s, locals, kStreamfunctionParameters, "  ");
  print(s, kEchoSeparator);
  const float twopi = 2.0f * s.constants.pival;
  c.psik = twopi / locals.s_hwavel;
  c.psim = twopi / locals.s_vwavel;
  c.s_omega = c.s_period == 0.0f ? 0.0f : twopi / c.s_period;
}

void streamfunction_factor(ModelState& s) { s.strfcn_case.s_fac = std::cos(s.strfcn_case.s_omega * s.grids.time); }

// The source at its current phase, at the cell corners where str sits.
const CaseOutput streamfunction_output{
    [](const ModelState& s) { return s.strfcn_case.istrfcn == 1; },
    [](const ModelState& s) -> const Field2D& { return s.strfcn_case.str; },
    [](const ModelState& s) { return s.strfcn_case.s_fac; },
    3,
    "str ",
    " 00  streamfunction",
    "kg m-1 s-2",
};

void streamfunction_metadata(const ModelState& s, CaseMetadata& m) {
  if (s.strfcn_case.istrfcn != 1) return;
  m.name("streamfunction");
  m.value("center_x", column_x(s, (s.dsize.nx + 1) / 2));  // the source's centre column
  m.value("s_omega", s.strfcn_case.s_omega);
}

}  // namespace

extern const ForcingCase streamfunction_entry{
    .group = "streamfunction",
    .parameters = kStreamfunctionParameters,
    .switch_value = [](const ModelState& s) { return s.strfcn_case.istrfcn; },
    .highest_switch = 1,
    .switch_slip = [](int) { return "the momentum source is off (1 switches it on)"; },
    .echo_or_zero = streamfunction_echo_or_zero,
    .starts = [](const ModelState& s) { return s.strfcn_case.istrfcn == 1; },
    .set_up = streamfcn,
    .time_factor = streamfunction_factor,
    .after_step = nullptr,
    .output = &streamfunction_output,
    .metadata = streamfunction_metadata,
    .make_block = nullptr,
};

}  // namespace kosa
