// The rows of the general groups, and the table of every group.
//
// A new variable of a general group is one row here, in its group's reading
// order (state/parameter.h says what a row holds).
#include "control/parameter_table.h"

#include <limits>
#include <vector>

#include "control/group_checks.h"
#include "forcing/case_list.h"

namespace kosa {

namespace {

using Kind = ParameterRange::Kind;
using Type = ParameterType;
// Upper bound for rows that accept any finite value from `low` up. `check_finite` runs before
// `check_ranges` and has already stopped on a NaN or an infinity in a `between` row, so the row's
// own refusal text can speak of negative values alone.
constexpr float kLargest = std::numeric_limits<float>::max();

// The values of the numerical options' choices, in the order of their
// enumerators (state/schemes.h).
constexpr std::string_view kPgfTheta[] = {"base", "full"};
// `take_choices` stores the index of the text in the row's int target, so 'periodic' becomes 1. A
// value inserted ahead of others would shift the number stored for each one after it.
constexpr std::string_view kLateral[] = {"open", "periodic"};
constexpr std::string_view kAdvectTheta[] = {"centred", "upwind5", "monotone"};
// A list of its own because momentum has no 'monotone' scheme: that text is refused for
// `advect_momentum` with a message naming these two values, while for `advect_theta` it is stored
// as 2.
constexpr std::string_view kAdvectMomentum[] = {"centred", "upwind5"};

// The row carries no `range`, so `check_ranges` passes over it and `range_text` is wording for the
// reference. The value is recorded as read before the group's `after_checks` step,
// `name_output_files`, gets it.
constexpr Parameter kExperiment[] = {
    {.name = "casename",
     .type = Type::character,
     .default_value = "testcase",
     .unit = "",
     .meaning = "names the output files: `casename` up to its first blank, then `.ctl`, `.dat`, `.json`",
     .target = in_locals<&ConfigLocals::casename>,
     .range_text = "1 to 76 characters before the first blank, without '/'",
     .length = 80},
};

// Within a group the ranges are checked in row order and the first violation stops the run: nx = 1
// ends with "nx must be at least 2" before dx is looked at. The `positive` and `finite` rows are
// left out of `check_finite`, so a NaN in dx is refused as "dx must be positive and finite".
// `timend` is tested here for being finite and nothing more; zero and negative values pass this
// range, and the step limit in its `range_text` is not part of it. `finish_grid` runs after these
// checks and can rely on dx, dz, dt and plot being above zero.
constexpr Parameter kGridRun[] = {
    {.name = "nx",
     .type = Type::integer,
     .default_value = 101,
     .unit = "",
     .meaning = "grid points in x, the two boundary columns included",
     .target = in_state<&ModelState::dsize, &DSize::nx>,
     .range = {.kind = Kind::at_least, .low = 2.0f},
     .range_text = ">= 2, as the memory allows"},
    {.name = "nz",
     .type = Type::integer,
     .default_value = 84,
     .unit = "",
     .meaning = "grid points in z, the two boundary levels included",
     .target = in_state<&ModelState::dsize, &DSize::nz>,
     .range = {.kind = Kind::at_least, .low = 3.0f},
     .range_text = ">= 3, as the memory allows"},
    {.name = "dx",
     .type = Type::real,
     .default_value = 1000.0f,
     .unit = "m",
     .meaning = "horizontal grid spacing",
     .target = in_state<&ModelState::grids, &Grids::dx>,
     .range = {.kind = Kind::positive}},
    {.name = "dz",
     .type = Type::real,
     .default_value = 250.0f,
     .unit = "m",
     .meaning = "vertical grid spacing",
     .target = in_state<&ModelState::grids, &Grids::dz>,
     .range = {.kind = Kind::positive}},
    {.name = "dt",
     .type = Type::real,
     .default_value = 1.0f,
     .unit = "s",
     .meaning = "time step",
     .target = in_state<&ModelState::grids, &Grids::dt>,
     .range = {.kind = Kind::positive}},
    {.name = "timend",
     .type = Type::real,
     .default_value = 7200.0f,
     .unit = "s",
     .meaning = "model time at which the run ends",
     .target = in_state<&ModelState::grids, &Grids::timend>,
     .range = {.kind = Kind::finite},
     .range_text = "finite, at most 2147483646 steps of dt"},
    {.name = "plot",
     .type = Type::real,
     .default_value = 300.0f,
     .unit = "s",
     .meaning = "output interval; the outputs fall every `nplot` = `plot`/`dt` (truncated) steps, so at multiples of "
                "`nplot`·`dt`",
     .target = in_state<&ModelState::grids, &Grids::plot>,
     .range = {.kind = Kind::positive}},
};

// `ipressure` and `ianelastic` have no range, so every integer is accepted. `csnd` may be 0, but
// -1 stops the run with its `refusal` text. The choice rows have a text as default but an int as
// target: `bindings` turns the current index into blank-padded text for the reader, and
// `take_choices` turns it back, so a variable left out of the namelist keeps its index. With the
// default nx = 101 and dx = 1000 m, the period of 'periodic' is 99 km.
constexpr Parameter kFramework[] = {
    {.name = "ipressure",
     .type = Type::integer,
     .default_value = 0,
     .unit = "",
     .meaning = "1: diagnose the pressure decomposition every step and write its nine fields (echo: \"output pressure "
                "decomps\")",
     .target = in_state<&ModelState::blktr, &Blktr::ipressure>,
     .range_text = "1 on, any other value off"},
    {.name = "ianelastic",
     .type = Type::integer,
     .default_value = 0,
     .unit = "",
     .meaning = "1: anelastic model, 0: compressible",
     .target = in_state<&ModelState::comp, &Comp::ianelastic>,
     .range_text = "1 anelastic, any other value compressible"},
    {.name = "csnd",
     .type = Type::real,
     .default_value = 50.0f,
     .unit = "m s-1",
     .meaning = "sound speed of the compressible model (slowed from 340 m/s so that larger steps are stable)",
     .target = in_state<&ModelState::sound, &Sound::csnd>,
     .range = {.kind = Kind::between, .low = 0.0f, .high = kLargest, .refusal = "csnd must not be negative"},
     .range_text = "0 or more, finite"},
    {.name = "pgf_theta",
     .type = Type::choice,
     .default_value = "base",
     .unit = "",
     .meaning = "theta of the compressible model's pressure-gradient terms: 'base' theta0, 'full' theta0 + theta' (the "
                "anelastic model keeps the base state)",
     .target = in_state<&ModelState::schemes, &Schemes::pgf_theta>,
     .choices = kPgfTheta,
     .echo = Echo::when_changed},
    {.name = "lateral",
     .type = Type::choice,
     .default_value = "open",
     .unit = "",
     .meaning = "lateral boundaries: 'open' (radiation of u, zero gradient), 'periodic' (period (nx - 2) dx)",
     .target = in_state<&ModelState::schemes, &Schemes::lateral>,
     .choices = kLateral,
     .echo = Echo::when_changed},
    {.name = "fcor",
     .type = Type::real,
     .default_value = 0.0f,
     .unit = "s-1",
     .meaning = "Coriolis parameter: rotation (and v) without the sea-breeze case; 0 none",
     .target = in_state<&ModelState::schemes, &Schemes::fcor>,
     .echo = Echo::when_changed},
};

// Rows without a range, such as `cstar` and `eps`, must still be finite, since `check_finite`
// covers them. The ">= 0" of `damp_depth` and `damp_width` is reference text, not a range that
// `check_ranges` tests. `damp_time` is checked whether or not a layer is in use: 0 is refused even
// when both the depth and the width are 0.
constexpr Parameter kNumerics[] = {
    {.name = "byteswap",
     .type = Type::real,
     .default_value = 0.0f,
     .unit = "",
     .meaning = "1.0: the control file declares the data byte-swapped (see byteswap in the README)",
     .target = in_state<&ModelState::grads, &Grads::byteswap>,
     .range_text = "1.0 byte-swapped, any other value not"},
    {.name = "cstar",
     .type = Type::real,
     .default_value = 50.0f,
     .unit = "m s-1",
     .meaning = "gravity-wave speed of the radiation condition at the lateral boundaries",
     .target = in_state<&ModelState::constants, &Constants::cstar>},
    {.name = "dkx",
     .type = Type::real,
     .default_value = 500.0f,
     .unit = "m2 s-1",
     .meaning = "horizontal diffusion coefficient",
     .target = in_state<&ModelState::difus, &Difus::dkx>,
     // A negative coefficient sharpens every gradient until the run blows up.
     .range = {.kind = Kind::between, .low = 0.0f, .high = kLargest, .refusal = "dkx must not be negative"},
     .range_text = "0 or more, finite"},
    {.name = "dkz",
     .type = Type::real,
     .default_value = 100.0f,
     .unit = "m2 s-1",
     .meaning = "vertical diffusion coefficient",
     .target = in_state<&ModelState::difus, &Difus::dkz>,
     .range = {.kind = Kind::between, .low = 0.0f, .high = kLargest, .refusal = "dkz must not be negative"},
     .range_text = "0 or more, finite"},
    {.name = "eps",
     .type = Type::real,
     .default_value = 0.005f,
     .unit = "1",
     .meaning = "coefficient of the leapfrog time filter",
     .target = in_state<&ModelState::difus, &Difus::eps>},
    {.name = "advect_theta",
     .type = Type::choice,
     .default_value = "centred",
     .unit = "",
     .meaning = "advection of theta': 'centred' 2nd order, 'upwind5' 5th-order upwind-biased, 'monotone' upwind5 "
                "with flux-corrected transport (no new extrema)",
     .target = in_state<&ModelState::schemes, &Schemes::advect_theta>,
     .choices = kAdvectTheta,
     .echo = Echo::when_changed},
    {.name = "advect_momentum",
     .type = Type::choice,
     .default_value = "centred",
     .unit = "",
     .meaning = "advection of u, v and w: 'centred' 2nd order, 'upwind5' 5th-order upwind-biased",
     .target = in_state<&ModelState::schemes, &Schemes::advect_momentum>,
     .choices = kAdvectMomentum,
     .echo = Echo::when_changed},
    {.name = "damp_depth",
     .type = Type::real,
     .default_value = 0.0f,
     .unit = "m",
     .meaning = "depth of the absorbing layer under the lid (Rayleigh damping of u', v, w, theta'); 0 none",
     .target = in_state<&ModelState::schemes, &Schemes::damp_depth>,
     .echo = Echo::when_changed,
     .range_text = ">= 0"},
    {.name = "damp_time",
     .type = Type::real,
     .default_value = 60.0f,
     .unit = "s",
     .meaning = "e-folding time of the absorbing layer at the lid and at the sides",
     .target = in_state<&ModelState::schemes, &Schemes::damp_time>,
     .range = {.kind = Kind::positive},
     .echo = Echo::when_changed},
    {.name = "damp_width",
     .type = Type::real,
     .default_value = 0.0f,
     .unit = "m",
     .meaning = "width of the absorbing layer at each side; 0 none",
     .target = in_state<&ModelState::schemes, &Schemes::damp_width>,
     .echo = Echo::when_changed,
     .range_text = ">= 0"},
};

// The Brunt–Väisälä frequencies go to `ConfigLocals`, not to the model state, and reach
// `finish_configuration` once all groups are read. `psurf` is checked and recorded in mb, as
// entered, so its conversion to Pa must not come before those steps. The shear layers are stacked:
// with the defaults the first ends at 3000 m, the second at 3000 + 1500 = 4500 m, and `shear3`
// applies above that. A `shear1` of 0.002 s-1 would add 6 m s-1 to `usurf` across the first layer.
constexpr Parameter kEnviron[] = {
    {.name = "bvpbl",
     .type = Type::real,
     .default_value = 0.01f,
     .unit = "s-1",
     .meaning = "Brunt–Väisälä frequency of the boundary layer",
     .target = in_locals<&ConfigLocals::bvpbl>},
    {.name = "pbld",
     .type = Type::real,
     .default_value = 2000.0f,
     .unit = "m",
     .meaning = "boundary-layer depth",
     .target = in_state<&ModelState::base, &Base::pbld>},
    {.name = "bvtropo",
     .type = Type::real,
     .default_value = 0.01f,
     .unit = "s-1",
     .meaning = "Brunt–Väisälä frequency of the free troposphere",
     .target = in_locals<&ConfigLocals::bvtropo>},
    {.name = "tropo",
     .type = Type::real,
     .default_value = 12000.0f,
     .unit = "m",
     .meaning = "tropopause height",
     .target = in_state<&ModelState::base, &Base::tropo>},
    {.name = "bvstrat",
     .type = Type::real,
     .default_value = 0.02f,
     .unit = "s-1",
     .meaning = "Brunt–Väisälä frequency of the stratosphere",
     .target = in_locals<&ConfigLocals::bvstrat>},
    {.name = "psurf",
     .type = Type::real,
     .default_value = 965.0f,
     .unit = "hPa",
     .meaning = "surface pressure; read and echoed in mb, used in Pa",
     .target = in_state<&ModelState::base, &Base::psurf>,
     .range = {.kind = Kind::above, .low = 0.0f, .refusal = "psurf must be positive (the surface pressure in mb)"}},
    {.name = "usurf",
     .type = Type::real,
     .default_value = 0.0f,
     .unit = "m s-1",
     .meaning = "wind speed at the ground",
     .target = in_state<&ModelState::base, &Base::usurf>},
    {.name = "shear1",
     .type = Type::real,
     .default_value = 0.0f,
     .unit = "s-1",
     .meaning = "wind shear of the first layer, from the ground to `sdepth1`",
     .target = in_state<&ModelState::base, &Base::shear1>},
    {.name = "sdepth1",
     .type = Type::real,
     .default_value = 3000.0f,
     .unit = "m",
     .meaning = "depth of the first shear layer",
     .target = in_state<&ModelState::base, &Base::sdepth1>},
    {.name = "shear2",
     .type = Type::real,
     .default_value = 0.0f,
     .unit = "s-1",
     .meaning = "wind shear of the second layer, `sdepth2` deep",
     .target = in_state<&ModelState::base, &Base::shear2>},
    {.name = "sdepth2",
     .type = Type::real,
     .default_value = 1500.0f,
     .unit = "m",
     .meaning = "depth of the second shear layer",
     .target = in_state<&ModelState::base, &Base::sdepth2>},
    {.name = "shear3",
     .type = Type::real,
     .default_value = 0.0f,
     .unit = "s-1",
     .meaning = "wind shear above both layers",
     .target = in_state<&ModelState::base, &Base::shear3>},
};

// Each entry holds a span over its rows rather than a copy, so the row arrays must outlive the
// table; those above are constants with static storage. `readnl` reads the groups from one input
// in this order, so moving an entry changes the order in which a namelist has to give them.
std::vector<ParameterGroup> all_groups() {
  // Members not named here keep the defaults of `ParameterGroup`, so these five groups must all be
  // present: reaching the end of the input while looking for one stops the run. `experiment` is
  // read without a confirmation line, the other four with one.
  std::vector<ParameterGroup> groups = {
      {.name = "experiment", .parameters = kExperiment, .confirmed = false, .after_checks = name_output_files},
      {.name = "grid_run", .parameters = kGridRun, .after_checks = finish_grid},
      {.name = "framework", .parameters = kFramework},
      {.name = "numerics", .parameters = kNumerics},
      {.name = "environ", .parameters = kEnviron},
  };
  // The order of `forcing_cases()` is taken as it is, without sorting, so cases whose group may be
  // absent have to stand at its end. For such a group the defaults still pass through the checks
  // and are recorded; just the confirmation line is left out. The pointers are used without a null
  // test, so the list must hold none.
  for (const ForcingCase* c : forcing_cases())
    groups.push_back(
        {.name = c->group, .parameters = c->parameters, .forcing_case = c, .may_be_absent = c->group_may_be_absent});
  return groups;
}

}  // namespace

std::span<const ParameterGroup> parameter_groups() {
  // Built once, at the first call, so it does not depend on the order in which the program's files
  // initialise their static objects. The vector is never changed afterwards, which keeps the
  // returned span valid for later callers.
  static const std::vector<ParameterGroup> groups = all_groups();
  return groups;
}

// Both names must match exactly, including upper and lower case, and the first match wins. An
// unknown group and an unknown name both give nullptr, so a caller cannot tell them apart.
const Parameter* find_parameter(std::string_view group, std::string_view name) {
  for (const ParameterGroup& g : parameter_groups()) {
    if (g.name != group) continue;
    // Taken by reference so that the address returned is that of the row itself, which stays valid
    // after the call.
    for (const Parameter& p : g.parameters) {
      if (p.name == name) return &p;
    }
  }
  return nullptr;
}

}  // namespace kosa
