// readnl: the run configuration from the eleven namelist groups on standard input.
#include "control/readnl.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "control/configuration.h"
#include "control/configuration_warnings.h"
#include "control/run_plan.h"
#include "forcing/forcing_case.h"
#include "io/console.h"
#include "io/namelist.h"
#include "io/print.h"
#include "io/stop.h"
#include "state/lateral.h"

namespace kosa {

namespace {

using io::NamelistVariable;

constexpr std::size_t kNameLength = 80;  // casename, ctlfile and datfile
// The longest case name that leaves room for the ".ctl" and ".dat" suffixes.
constexpr std::size_t kMaxFileStem = kNameLength - 4;

std::string padded(std::string text) {
  text.resize(kNameLength, ' ');
  return text;
}

// Reads one group; the end of the input stops the run with the error block,
// a fault in the group ends it with the reader's diagnostic.
void read_group(ModelState& s, io::NamelistReader& reader, std::string_view group,
                std::span<const NamelistVariable> variables) {
  io::GroupOutcome outcome;
  try {
    outcome = reader.read_group(group, variables);
  } catch (const io::NamelistError& e) {
    throw FatalError("error reading namelist group " + std::string(group) + " from " + s.units.input_name + "\n" +
                     e.what());
  }
  if (outcome == io::GroupOutcome::end_of_input) {
    print(s, " *********************************************** ");
    print(s, " THERE WAS AN ERROR READING THE INPUT NAMELIST.");
    print(s, " The model will not run.");
    print(s, " *********************************************** ");
    stop("error");
  }
}

// Keeps the values of a group as read, for the run's metadata, the NetCDF
// files and restarts.
void record_group(ModelState& s, std::string_view group, std::span<const NamelistVariable> variables) {
  for (const NamelistVariable& v : variables) {
    NamelistValue entry{std::string(group), std::string(v.name), 0};
    if (auto* i = std::get_if<int*>(&v.target)) {
      entry.value = **i;
    } else if (auto* f = std::get_if<float*>(&v.target)) {
      entry.value = **f;
    } else {
      const std::string& text = *std::get<std::string*>(v.target);
      const std::size_t end = text.find_last_not_of(' ');
      entry.value = end == std::string::npos ? std::string() : text.substr(0, end + 1);
    }
    s.namelist_record.values.push_back(std::move(entry));
  }
}

void confirm(ModelState& s, std::string_view group) {
  s.units.console->record("Namelist " + std::string(group) + " sucessfully read.");
}

// The files are named after the part of the case name before its first blank.
void name_files(ModelState& s, const std::string& casename) {
  const std::size_t blank = casename.find(' ');
  s.grads.ilen = blank == std::string::npos ? 0 : static_cast<int>(blank) + 1;
  const std::size_t n = s.grads.ilen > 0 ? static_cast<std::size_t>(s.grads.ilen - 1) : 0;
  s.grads.ctlfile = padded(casename.substr(0, n) + ".ctl");
  s.grads.datfile = padded(casename.substr(0, n) + ".dat");
}

// The files are created in the working directory under the case name, so the
// name must not lead elsewhere, and both suffixes must fit in the 80
// positions of the file names (a longer name would cut them, down to one name
// for both files).  An empty stem would give the hidden files ".ctl" and
// ".dat": a name of 80 characters without a blank has no first blank to end
// its stem, and a name that is empty or begins with a blank has an empty one.
void check_file_stem(const std::string& casename, int ilen) {
  if (ilen == 0) stop("casename too long: at most 76 characters before the first blank");
  const std::string_view stem = std::string_view(casename).substr(0, ilen - 1);
  if (stem.empty()) stop("casename must not be empty or begin with a blank: the output files are named after it");
  if (stem.find('/') != std::string_view::npos) {
    stop("casename must not contain '/': the output files are written in the working directory");
  }
  if (stem.find('\0') != std::string_view::npos) stop("casename must not contain a NUL character");
  if (stem.size() > kMaxFileStem) stop("casename too long: at most 76 characters before the first blank");
}

// Every real of a group must be a number: a NaN or an infinity in any of them
// turns the run's fields into NaN or makes no sense at all.
void check_finite(std::span<const NamelistVariable> variables) {
  for (const NamelistVariable& v : variables) {
    const float* x = std::get_if<float*>(&v.target) ? *std::get_if<float*>(&v.target) : nullptr;
    if (x != nullptr && !std::isfinite(*x)) stop(std::string(v.name) + " must be a finite number");
  }
}

// The grid must fit the arrays and hold at least two columns and three
// levels: the ghost-point routines copy column nx-1 into column nx and level
// nz-1 into level nz, which lie outside the arrays for fewer, and with two
// levels there is no level to write (the control file would declare none,
// which GrADS cannot read).  The spacings divide, the time step must move
// time forward, and the run length and output interval count steps.
void check_grid(const ModelState& s) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  if (nx > nxm) stop("nx exceeds nxm in storage.txt");
  if (nz > nzm) stop("nz exceeds nzm in storage.txt");
  if (nx < 2) stop("nx must be at least 2");
  if (nz < 3) stop("nz must be at least 3");
  const Grids& g = s.grids;
  auto positive_and_finite = [](float x) { return x > 0.0f && std::isfinite(x); };
  if (!positive_and_finite(g.dx)) stop("dx must be positive and finite");
  if (!positive_and_finite(g.dz)) stop("dz must be positive and finite");
  if (!positive_and_finite(g.dt)) stop("dt must be positive and finite");
  if (!std::isfinite(g.timend)) stop("timend must be finite");
  if (!positive_and_finite(g.plot)) stop("plot must be positive and finite");
  // The steps are counted in an integer.
  if (steps_of_run(g) == INT_MAX) stop("timend too long for dt: a run takes at most 2147483646 steps");
}

// The numerical options that cannot go together with the rest of the run.
void check_schemes(const ModelState& s) {
  const Schemes& c = s.schemes;
  const bool centred =
      theta_advection(c) == ThetaAdvection::centred && momentum_advection(c) == MomentumAdvection::centred;
  if (!centred && s.model.linear == 1) {
    stop("advect_theta and advect_momentum other than 'centred' need the nonlinear model (sb_linear = 0)");
  }
  if (full_theta_gradient(c) && s.comp.ianelastic == 1) {
    stop("pgf_theta = 'full' is for the compressible model: the anelastic pressure equation keeps the base state");
  }
  if ((c.damp_depth > 0.0f || c.damp_width > 0.0f) && !(c.damp_time > 0.0f)) {
    stop("damp_time must be positive: the e-folding time of the absorbing layer (s)");
  }
  if (c.damp_depth < 0.0f || c.damp_width < 0.0f) stop("damp_depth and damp_width must not be negative (0: no layer)");
  const SeabreezeCase& sb = s.seabreeze_case;
  if (c.fcor != 0.0f && sb.iseabreeze == 1 && sb.sb_latitude != 0.0f) {
    stop("fcor and sb_latitude both set the rotation: give one of them (sb_latitude = 0 with fcor)");
  }
  if (periodic_sides(s) && s.dsize.nx < 4) stop("lateral = 'periodic' needs at least two interior columns (nx >= 4)");
}

// A choice read as text: the index of its value among `values` (letter case
// and trailing blanks ignored); any other value stops the run with the list.
int choice(std::string_view name, const std::string& text, std::initializer_list<std::string_view> values) {
  std::string value = text.substr(0, text.find_last_not_of(' ') + 1);
  for (char& ch : value) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  int index = 0;
  std::string list;
  for (std::string_view v : values) {
    if (value == v) return index;
    list += (index == 0 ? "'" : index + 1 == static_cast<int>(values.size()) ? " or '" : ", '") + std::string(v) + "'";
    ++index;
  }
  stop(std::string(name) + " must be " + list);
}

}  // namespace

void readnl(ModelState& s) {
  ConfigLocals locals = store_defaults(s);
  std::string casename = padded("testcase");
  io::NamelistReader reader(*s.units.input);

  // The case name names the files; the names are shown before anything can fail on them.
  const NamelistVariable experiment[] = {{"casename", &casename}};
  read_group(s, reader, "experiment", experiment);
  s.namelist_record.values.clear();
  record_group(s, "experiment", experiment);
  name_files(s, casename);
  print(s, "casename is ", casename);
  print(s, "ctlfile is ", s.grads.ctlfile);
  print(s, "datfile is ", s.grads.datfile);
  check_file_stem(casename, s.grads.ilen);

  // The grid, checked before it is confirmed.
  Grids& g = s.grids;
  const NamelistVariable grid_run[] = {{"nx", &s.dsize.nx}, {"nz", &s.dsize.nz},   {"dx", &g.dx},    {"dz", &g.dz},
                                       {"dt", &g.dt},       {"timend", &g.timend}, {"plot", &g.plot}};
  read_group(s, reader, "grid_run", grid_run);
  record_group(s, "grid_run", grid_run);
  check_grid(s);
  // The fields hold nothing yet: their rows take the grid's stride now.
  set_row_stride(s, s.dsize.nx);
  confirm(s, "grid_run");

  // The other groups in their order: three general ones, then one per case.
  std::string pgf_theta = padded("base"), lateral = padded("open");
  std::string advect_theta = padded("centred"), advect_momentum = padded("centred");
  Schemes& sc = s.schemes;
  const NamelistVariable framework[] = {{"ipressure", &s.blktr.ipressure},
                                        {"ianelastic", &s.comp.ianelastic},
                                        {"csnd", &s.sound.csnd},
                                        {"pgf_theta", &pgf_theta},
                                        {"lateral", &lateral},
                                        {"fcor", &sc.fcor}};
  const NamelistVariable numerics[] = {{"byteswap", &s.grads.byteswap},
                                       {"cstar", &s.constants.cstar},
                                       {"dkx", &s.difus.dkx},
                                       {"dkz", &s.difus.dkz},
                                       {"eps", &s.difus.eps},
                                       {"advect_theta", &advect_theta},
                                       {"advect_momentum", &advect_momentum},
                                       {"damp_depth", &sc.damp_depth},
                                       {"damp_time", &sc.damp_time},
                                       {"damp_width", &sc.damp_width}};
  Base& b = s.base;
  const NamelistVariable environ[] = {
      {"bvpbl", &locals.bvpbl},     {"pbld", &b.pbld},     {"bvtropo", &locals.bvtropo}, {"tropo", &b.tropo},
      {"bvstrat", &locals.bvstrat}, {"psurf", &b.psurf},   {"usurf", &b.usurf},          {"shear1", &b.shear1},
      {"sdepth1", &b.sdepth1},      {"shear2", &b.shear2}, {"sdepth2", &b.sdepth2},      {"shear3", &b.shear3}};
  const struct {
    std::string_view name;
    std::span<const NamelistVariable> variables;
  } general[] = {{"framework", framework}, {"numerics", numerics}, {"environ", environ}};
  for (const auto& group : general) {
    read_group(s, reader, group.name, group.variables);
    check_finite(group.variables);
    if (group.name == "environ" && !(b.psurf > 0.0f)) stop("psurf must be positive (the surface pressure in mb)");
    record_group(s, group.name, group.variables);
    if (group.name == "framework") {
      sc.pgf_theta = choice("pgf_theta", pgf_theta, {"base", "full"});
      sc.lateral = choice("lateral", lateral, {"open", "periodic"});
    }
    if (group.name == "numerics") {
      sc.advect_theta = choice("advect_theta", advect_theta, {"centred", "upwind5", "monotone"});
      sc.advect_momentum = choice("advect_momentum", advect_momentum, {"centred", "upwind5"});
    }
    confirm(s, group.name);
  }
  for (const ForcingCase* c : forcing_cases()) {
    const std::vector<NamelistVariable> variables = c->variables(s, locals);
    read_group(s, reader, c->group, variables);
    check_finite(variables);
    // Only a sea breeze that is on uses its latitude (for the Coriolis parameter).
    const SeabreezeCase& sb = s.seabreeze_case;
    if (c->group == "rotunno_seabreeze" && sb.iseabreeze == 1 && !(std::fabs(sb.sb_latitude) <= 90.0f)) {
      stop("sb_latitude must lie between -90 and 90 degrees");
    }
    record_group(s, c->group, variables);
    confirm(s, c->group);
  }

  finish_configuration(s, locals);
  check_schemes(s);

  // A run needs a case.  The switches are added in 64 bits: large values
  // entered by mistake must not wrap around to a sum of 0.
  std::int64_t switches = 0;
  for (const ForcingCase* c : forcing_cases()) switches += c->switch_value(s);
  if (switches == 0) {
    print(s, " ***** NO CASE SPECIFIED IN NAMELIST ***** ");
    print(s, " Please activate a case. ");
    stop("no_case");
  }
  warn_about_configuration(s);
}

}  // namespace kosa
