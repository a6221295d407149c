// readnl: the run configuration from the eleven namelist groups on standard input.
#include "control/readnl.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "control/configuration_warnings.h"
#include "control/echo.h"
#include "control/run_plan.h"
#include "io/namelist.h"
#include "io/stop.h"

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
    throw FatalError("error reading namelist group " + std::string(group) + " from standard input\n" + e.what());
  }
  if (outcome == io::GroupOutcome::end_of_input) {
    print(s, " *********************************************** ");
    print(s, " THERE WAS AN ERROR READING THE INPUT NAMELIST.");
    print(s, " The model will not run.");
    print(s, " *********************************************** ");
    stop("error");
  }
}

void confirm(ModelState& s, std::string_view group) {
  s.units.console->record("Namelist " + std::string(group) + " sucessfully read.");
}

void store_defaults(ModelState& s) {
  s.dsize = {101, 84};
  Grids& g = s.grids;
  g.dx = 1000.0f;
  g.dz = 250.0f;
  g.dt = 1.0f;
  g.timend = 7200.0f;
  g.plot = 300.0f;
  s.blktr.ipressure = 0;
  s.comp.ianelastic = 0;
  s.sound.csnd = 50.0f;
  s.grads.byteswap = 0.0f;
  s.constants.cstar = 50.0f;
  s.difus = {500.0f, 100.0f, 0.005f};
  Base& b = s.base;
  b.pbld = 2000.0f;
  b.tropo = 12000.0f;
  b.psurf = 965.0f;
  b.usurf = 0.0f;
  b.shear1 = 0.0f;
  b.sdepth1 = 3000.0f;
  b.shear2 = 0.0f;
  b.sdepth2 = 1500.0f;
  b.shear3 = 0.0f;
  s.thermal_case.ithermal = 0;
  s.thermal_case.delt = 3.0f;
  s.thermal_case.radx = 8000.0f;
  s.thermal_case.radz = 4000.0f;
  s.thermal_case.zcnt = 3000.0f;
  HeatfluxCase& h = s.heatflux_case;
  h.ishflux = 0;
  h.tdelt = 12.0f;
  h.icoast = 30;
  h.cdh = 0.0072f;
  h.irand = 0;
  StrfcnCase& sf = s.strfcn_case;
  sf.istrfcn = 0;
  sf.s_repeat = 0.0f;
  sf.s_ampl = 40.0f;
  sf.s_znaught = 6000.0f;
  sf.s_period = 1200.0f;
  HeatsrcCase& hs = s.heatsrc_case;
  hs.ihsrc = 0;
  hs.h_ampl = 0.075f;
  hs.h_radius_x = 3000.0f;
  hs.h_radius_z = 3000.0f;
  hs.h_center_z = 3000.0f;
  hs.h_freq = 0.005f;
  hs.h_modes = 2.0f;
  SeabreezeCase& sb = s.seabreeze_case;
  sb.iseabreeze = 1;
  sb.sb_ampl = 0.000175f;
  sb.sb_x0 = 1000.0f;
  sb.sb_z0 = 1000.0f;
  sb.sb_period = 1.0f;
  sb.sb_latitude = 60.0f;
  sb.sb_linear = 1.0f;
  CoolzoneCase& cz = s.coolzone_case;
  cz.icoolzone = 0;
  cz.cz_ampl = 4.5f;
  cz.cz_rightedge = 0.6f;
  cz.cz_depth = 2500.0f;
  cz.cz_width = 46000.0f;
  cz.cz_coolrate = 600.0f;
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

// Steps 9-14: the echo block of every active case; the parameters of every
// other case become zero, which the case routines and the steps rely on.
void echo_or_zero_cases(ModelState& s, const EchoedLocals& locals) {
  ThermalCase& th = s.thermal_case;
  if (th.ithermal == 1) {
    echo_thermal(s);
  } else {
    th.delt = th.radx = th.radz = th.zcnt = 0.0f;
  }

  HeatfluxCase& hf = s.heatflux_case;
  if (hf.ishflux == 1) {
    echo_surface_flux(s);
  } else {
    hf.tdelt = 0.0f;
    hf.icoast = 0;
    hf.cdh = 0.0f;
    hf.irand = 0;
  }

  // s_repeat and s_period keep their values when the case is off; psik and psim stay 0.
  StrfcnCase& sf = s.strfcn_case;
  if (sf.istrfcn == 1) {
    echo_streamfunction(s, locals);
    const float twopi = 2.0f * s.constants.pival;
    sf.psik = twopi / locals.s_hwavel;
    sf.psim = twopi / locals.s_vwavel;
    sf.s_omega = sf.s_period == 0.0f ? 0.0f : twopi / sf.s_period;
  } else {
    sf.s_ampl = sf.s_znaught = sf.s_omega = 0.0f;
  }

  HeatsrcCase& hs = s.heatsrc_case;
  if (hs.ihsrc == 1) {
    echo_heat_source(s);
  } else {
    hs.h_ampl = hs.h_radius_x = hs.h_radius_z = hs.h_center_z = hs.h_freq = hs.h_modes = 0.0f;
  }

  SeabreezeCase& sb = s.seabreeze_case;
  if (sb.iseabreeze == 1) {
    echo_seabreeze(s);
  } else {
    sb.sb_ampl = sb.sb_x0 = sb.sb_z0 = sb.sb_period = sb.sb_latitude = sb.sb_linear = 0.0f;
  }

  CoolzoneCase& cz = s.coolzone_case;
  if (cz.icoolzone == 1) {
    echo_cooling_zone(s);
  } else if (cz.icoolzone == 2) {
    echo_cold_block(s);
    cz.cz_coolrate = 0.0f;  // the cold block does not relax
  } else {
    cz.cz_ampl = cz.cz_rightedge = cz.cz_depth = cz.cz_width = cz.cz_coolrate = 0.0f;
  }
}

}  // namespace

void readnl(ModelState& s) {
  // 1-2. pi, then every default; the case name and five other values are locals.
  s.constants.pival = 3.1415927f;
  store_defaults(s);
  std::string casename = padded("testcase");
  EchoedLocals locals{0.01f, 0.01f, 0.02f, 40000.0f, 18000.0f};
  io::NamelistReader reader(*s.units.input);

  // 3-5. The case name names the files; the names are shown before anything can fail on them.
  const NamelistVariable experiment[] = {{"casename", &casename}};
  read_group(s, reader, "experiment", experiment);
  name_files(s, casename);
  print(s, "casename is ", casename);
  print(s, "ctlfile is ", s.grads.ctlfile);
  print(s, "datfile is ", s.grads.datfile);
  check_file_stem(casename, s.grads.ilen);

  // 6. The grid, checked before it is confirmed.
  Grids& g = s.grids;
  const NamelistVariable grid_run[] = {{"nx", &s.dsize.nx}, {"nz", &s.dsize.nz},   {"dx", &g.dx},    {"dz", &g.dz},
                                       {"dt", &g.dt},       {"timend", &g.timend}, {"plot", &g.plot}};
  read_group(s, reader, "grid_run", grid_run);
  check_grid(s);
  confirm(s, "grid_run");

  // 7. The other nine groups, in this order.
  const NamelistVariable framework[] = {
      {"ipressure", &s.blktr.ipressure}, {"ianelastic", &s.comp.ianelastic}, {"csnd", &s.sound.csnd}};
  const NamelistVariable numerics[] = {{"byteswap", &s.grads.byteswap},
                                       {"cstar", &s.constants.cstar},
                                       {"dkx", &s.difus.dkx},
                                       {"dkz", &s.difus.dkz},
                                       {"eps", &s.difus.eps}};
  Base& b = s.base;
  const NamelistVariable environ[] = {
      {"bvpbl", &locals.bvpbl},     {"pbld", &b.pbld},     {"bvtropo", &locals.bvtropo}, {"tropo", &b.tropo},
      {"bvstrat", &locals.bvstrat}, {"psurf", &b.psurf},   {"usurf", &b.usurf},          {"shear1", &b.shear1},
      {"sdepth1", &b.sdepth1},      {"shear2", &b.shear2}, {"sdepth2", &b.sdepth2},      {"shear3", &b.shear3}};
  ThermalCase& th = s.thermal_case;
  const NamelistVariable thermal[] = {
      {"ithermal", &th.ithermal}, {"delt", &th.delt}, {"radx", &th.radx}, {"radz", &th.radz}, {"zcnt", &th.zcnt}};
  HeatfluxCase& hf = s.heatflux_case;
  const NamelistVariable surface_flux[] = {
      {"ishflux", &hf.ishflux}, {"tdelt", &hf.tdelt}, {"icoast", &hf.icoast}, {"cdh", &hf.cdh}, {"irand", &hf.irand}};
  StrfcnCase& sf = s.strfcn_case;
  const NamelistVariable streamfunction[] = {{"istrfcn", &sf.istrfcn},       {"s_repeat", &sf.s_repeat},
                                             {"s_ampl", &sf.s_ampl},         {"s_znaught", &sf.s_znaught},
                                             {"s_hwavel", &locals.s_hwavel}, {"s_vwavel", &locals.s_vwavel},
                                             {"s_period", &sf.s_period}};
  HeatsrcCase& hs = s.heatsrc_case;
  const NamelistVariable atmos_heat_source[] = {{"ihsrc", &hs.ihsrc},           {"h_ampl", &hs.h_ampl},
                                                {"h_radius_x", &hs.h_radius_x}, {"h_radius_z", &hs.h_radius_z},
                                                {"h_center_z", &hs.h_center_z}, {"h_freq", &hs.h_freq},
                                                {"h_modes", &hs.h_modes}};
  SeabreezeCase& sb = s.seabreeze_case;
  const NamelistVariable rotunno_seabreeze[] = {{"iseabreeze", &sb.iseabreeze}, {"sb_ampl", &sb.sb_ampl},
                                                {"sb_x0", &sb.sb_x0},           {"sb_z0", &sb.sb_z0},
                                                {"sb_period", &sb.sb_period},   {"sb_latitude", &sb.sb_latitude},
                                                {"sb_linear", &sb.sb_linear}};
  CoolzoneCase& cz = s.coolzone_case;
  const NamelistVariable cooling_zone[] = {{"icoolzone", &cz.icoolzone},       {"cz_ampl", &cz.cz_ampl},
                                           {"cz_rightedge", &cz.cz_rightedge}, {"cz_depth", &cz.cz_depth},
                                           {"cz_width", &cz.cz_width},         {"cz_coolrate", &cz.cz_coolrate}};
  const struct {
    std::string_view name;
    std::span<const NamelistVariable> variables;
  } groups[] = {{"framework", framework},
                {"numerics", numerics},
                {"environ", environ},
                {"thermal", thermal},
                {"surface_flux", surface_flux},
                {"streamfunction", streamfunction},
                {"atmos_heat_source", atmos_heat_source},
                {"rotunno_seabreeze", rotunno_seabreeze},
                {"cooling_zone", cooling_zone}};
  for (const auto& group : groups) {
    read_group(s, reader, group.name, group.variables);
    check_finite(group.variables);
    if (group.name == "environ" && !(b.psurf > 0.0f)) stop("psurf must be positive (the surface pressure in mb)");
    if (group.name == "rotunno_seabreeze" && sb.iseabreeze == 1 && !(std::fabs(sb.sb_latitude) <= 90.0f)) {
      stop("sb_latitude must lie between -90 and 90 degrees");
    }
    confirm(s, group.name);
  }

  // 8-14. The echo shows the values as read; zeroing and conversions come after it.
  echo_general(s, locals);
  echo_or_zero_cases(s, locals);

  // 15-19. Constants and derived values.
  Constants& c = s.constants;
  c.g = 9.8f;
  c.cp = 1004.0f;
  c.rd = 287.0f;
  c.p0 = 100000.0f;
  c.xk = 0.28585657f;
  c.cvrd = 2.4982579f;
  b.bvpbl2 = locals.bvpbl * locals.bvpbl;
  b.bvtropo2 = locals.bvtropo * locals.bvtropo;
  b.bvstrat2 = locals.bvstrat * locals.bvstrat;
  b.psurf = b.psurf * 100.0f;  // mb to Pa, from here on
  s.sound.csnd2 = s.sound.csnd * s.sound.csnd;
  // sb_linear is 0 unless the sea breeze is on, so only a sea-breeze run can be linear.
  s.model.linear = sb.sb_linear == 1.0f ? 1 : 0;
  s.model.fluxform = 1.0f;

  // 20. A run needs a case.  The switches are added in 64 bits: large values
  // entered by mistake must not wrap around to a sum of 0.
  const std::int64_t switches =
      std::int64_t{hf.ishflux} + th.ithermal + sf.istrfcn + hs.ihsrc + sb.iseabreeze + cz.icoolzone;
  if (switches == 0) {
    print(s, " ***** NO CASE SPECIFIED IN NAMELIST ***** ");
    print(s, " Please activate a case. ");
    stop("no_case");
  }
  warn_about_configuration(s);
}

}  // namespace kosa
