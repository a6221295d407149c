#include "control/configuration_warnings.h"

#include <cmath>
#include <string>

#include "control/run_plan.h"
#include "io/console.h"
#include "io/text_format.h"
#include "state/forcing_case.h"
#include "state/truncate.h"

namespace kosa {

namespace {

std::string real(float x) { return io::free_real(x); }

// A switch keeps its meaning (only 1, or 1 and 2 for the cooling zone,
// switch a case or a part of the model on), but any other value than 0 is
// more likely a slip.  A case's switch is the first row of its group.
void warn_about_switches(ModelState& s) {
  for (const ForcingCase* c : s.cases) {
    const int value = c->switch_value(s);
    if (value >= 0 && value <= c->highest_switch) continue;
    warn(s, std::string(c->parameters.front().name) + " = " + io::free_int(value) +
                " is not a value of the switch: " + c->switch_slip(value));
  }
  const struct {
    const char* name;
    int value;
    const char* what;
  } model_switches[] = {
      {"ianelastic", s.comp.ianelastic, "the model is compressible (1 switches the anelastic model on)"},
      {"ipressure", s.blktr.ipressure, "the pressure decomposition is off (1 switches it on)"},
  };
  for (const auto& sw : model_switches) {
    if (sw.value == 0 || sw.value == 1) continue;
    warn(s, std::string(sw.name) + " = " + io::free_int(sw.value) + " is not a value of the switch: " + sw.what);
  }
}

// What the output interval means for the files.
void warn_about_output_interval(ModelState& s) {
  const Grids& g = s.grids;
  const int nplot = steps_between_outputs(g);
  const int steps = steps_of_run(g);
  if (nplot == 0) {
    warn(s, "plot = " + real(g.plot) + " is shorter than dt = " + real(g.dt) + ": only the initial state is written");
    return;
  }
  if (nplot > steps) {
    warn(s, "plot = " + real(g.plot) + " is longer than the run (timend = " + real(g.timend) +
                "): only the initial state is written");
    return;
  }
  // The control file counts its time axis in whole minutes.  Intervals under
  // a minute have their own warning when the control file is written.
  const float interval = g.dt * static_cast<float>(nplot);
  const float minutes = interval / 60.0f;
  const int whole = truncate_to_int(minutes);
  if (whole >= 1 && static_cast<float>(whole) != minutes) {
    warn(s, "the output interval of " + real(interval) + " s is not a whole number of minutes: the control file " +
                "records it as " + io::free_int(whole) + (whole == 1 ? " minute" : " minutes") +
                ", so the times GrADS shows are wrong");
  }
}

// The leapfrog step's shortest sound waves grow when dt is too long.
void warn_about_stability(ModelState& s) {
  if (s.comp.ianelastic == 1) return;  // no sound waves
  const float dt = s.grids.dt, dx = s.grids.dx, dz = s.grids.dz;
  const float limit = largest_stable_dt(s);
  if (!(dt >= limit)) return;
  const float root = std::sqrt(1.0f / (dx * dx) + 1.0f / (dz * dz));
  const float courant = 2.0f * dt * std::fabs(s.sound.csnd) * root;
  std::string text =
      "the compressible step is unstable: its acoustic Courant number 2 dt csnd sqrt(1/dx^2+1/dz^2) "
      "is " +
      real(courant) + " and, with the diffusion, it is stable only for dt below " + real(limit) + " s";
  const float diffusion = 4.0f * (s.difus.dkx / (dx * dx) + s.difus.dkz / (dz * dz));
  const float csnd_limit = (1.0f / dt - diffusion) / (2.0f * root);
  if (csnd_limit > 0.0f) text += " (or, with this dt, csnd below " + real(csnd_limit) + " m/s)";
  warn(s, text);
}

}  // namespace

void warn(ModelState& s, const std::string& text) {
  if (s.units.error != nullptr) s.units.error->raw("kosa: warning: " + text + "\n");
}

void warn_about_configuration(ModelState& s) {
  warn_about_switches(s);
  warn_about_output_interval(s);
  warn_about_stability(s);
}

}  // namespace kosa
