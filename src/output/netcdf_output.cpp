/*
 * Lays out a run's NetCDF file and steers it from opening to closing through the series held in
 * s.units.nc. open_netcdf_output has to come first: it writes the global attributes, dimensions
 * and variables, ends the definitions, stores the coordinates and hands the variable ids to the
 * series. The commit and close calls do nothing while no series is open, so a run without this
 * output can make them too. The status attribute says "running" until close_netcdf_output replaces
 * it.
 */
#include "output/netcdf_output.h"

#include <netcdf.h>

#include <variant>
#include <vector>

#include "io/netcdf_series.h"
#include "io/stop.h"
#include "output/output_variables.h"
#include "state/case_files.h"

namespace kosa {

namespace {

// Fields are chunked one output time each; deflate level 1 with the shuffle
// filter gains nearly all that higher levels gain on these fields, at a
// fraction of their cost.
constexpr int kDeflateLevel = 1;

constexpr CoordinateAttribute kTimeAttributes[] = {
    {"standard_name", "time"},
    {"long_name", "model time"},
    {"units", "seconds since 2000-01-01 00:00:00"},
    {"calendar", "standard"},
    {"axis", "T"},
};
constexpr CoordinateAttribute kZAttributes[] = {
    {"standard_name", "height"},
    {"long_name", "height above the ground"},
    {"units", "m"},
    {"positive", "up"},
    {"axis", "Z"},
    {"staggering",
     "scalar levels (cell centres) k = 2 .. nz-1 at (k - 1.5) dz; the model's w levels lie at the "
     "bottom cell faces, (k - 2) dz, level 2 being the ground"},
};
constexpr CoordinateAttribute kXAttributes[] = {
    {"standard_name", "projection_x_coordinate"},
    {"long_name", "horizontal distance"},
    {"units", "m"},
    {"axis", "X"},
    {"staggering",
     "scalar columns (cell centres) i = 2 .. nx-1 at (i - 1.5) dx; the model's u and v columns lie at "
     "the left cell faces, (i - 2) dx"},
};

int define_coordinate(io::NetcdfFile& f, const char* name, int dim) {
  const int var = f.define_variable(name, NC_DOUBLE, {dim});
  for (const CoordinateAttribute& a : coordinate_attributes(name)) f.put_text(var, a.name, a.value);
  return var;
}

void define_coordinates(io::NetcdfFile& f, int time_dim, int z_dim, int x_dim, int& time_var, int& z_var, int& x_var) {
  time_var = define_coordinate(f, "time", time_dim);
  z_var = define_coordinate(f, "z", z_dim);
  x_var = define_coordinate(f, "x", x_dim);
}

// Only interior points are stored: with nx = 5 and dx = 100, i runs from 2 to 4 and x is 50, 150,
// 250. The loop bounds must keep giving nx - 2 and nz - 2 values, the lengths the dimensions are
// defined with.
void write_coordinates(io::NetcdfFile& f, const ModelState& s, int z_var, int x_var) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  std::vector<double> x, z;
  for (int i = 2; i <= nx - 1; ++i) x.push_back((i - 1.5) * static_cast<double>(s.grids.dx));
  for (int k = 2; k <= nz - 1; ++k) z.push_back((k - 1.5) * static_cast<double>(s.grids.dz));
  f.write_doubles(x_var, {0}, {x.size()}, x.data());
  f.write_doubles(z_var, {0}, {z.size()}, z.data());
}

}  // namespace

// The spans view constant tables that live as long as the program, so callers may keep them. An
// unknown name gives an empty span, and define_coordinate then adds no attributes.
std::span<const CoordinateAttribute> coordinate_attributes(std::string_view coordinate) {
  if (coordinate == "time") return kTimeAttributes;
  if (coordinate == "z") return kZAttributes;
  if (coordinate == "x") return kXAttributes;
  return {};
}

std::string netcdf_file_name(const ModelState& s) { return case_stem(s) + ".nc"; }

// The group prefix keeps values of the same name in two groups apart, as "a_dt" and "b_dt".
std::string run_attribute_name(const std::string& group, const std::string& name) { return group + "_" + name; }

void put_run_attributes(io::NetcdfFile& f, const ModelState& s, const std::string& version) {
  f.put_text(NC_GLOBAL, "source", "kosa " + version);
  f.put_text(NC_GLOBAL, "kosa_version", version);
  for (const NamelistValue& v : s.namelist_record.values) {
    const std::string name = run_attribute_name(v.group, v.name);
    if (const int* i = std::get_if<int>(&v.value)) {
      f.put_int(NC_GLOBAL, name, *i);
    } else if (const float* r = std::get_if<float>(&v.value)) {
      f.put_float(NC_GLOBAL, name, *r);
    } else {
      // Whatever is neither int nor float must be a string here: std::get throws
      // std::bad_variant_access otherwise, so a further type in the variant needs its own branch.
      f.put_text(NC_GLOBAL, name, std::get<std::string>(v.value));
    }
  }
}

// The grid is checked before the file is created, so a refused grid never gets as far as create.
// The smallest grid accepted, 3 by 3, has one interior point.
void open_netcdf_output(ModelState& s, const NetcdfOutputSettings& settings) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  // A NetCDF dimension cannot have length 0 (0 means unlimited).
  if (nx < 3 || nz < 3) stop("the NetCDF output needs a grid with an interior: nx and nz at least 3");
  io::NetcdfSeries& nc = *s.units.nc;
  io::NetcdfFile& f = nc.file();
  nc.create(settings.file_name.empty() ? run_file_path(s, netcdf_file_name(s)) : settings.file_name);

  f.put_text(NC_GLOBAL, "Conventions", "CF-1.8");
  f.put_text(NC_GLOBAL, "title", "KOSA demo simulation");
  f.put_text(NC_GLOBAL, "status", "running");
  if (!settings.continued_from.empty()) {
    f.put_text(NC_GLOBAL, "continued_from", settings.continued_from);
    // The time is taken from s.grids.time as it stands at this call, so a continued run must have
    // its starting time set before opening the output.
    f.put_float(NC_GLOBAL, "continued_from_time", s.grids.time);
  }
  put_run_attributes(f, s, settings.version);
  if (!settings.history.empty()) f.put_text(NC_GLOBAL, "history", settings.history);

  // Length 0 makes time the unlimited dimension, which grows with the output times.
  const int time_dim = f.define_dimension("time", 0);
  const int z_dim = f.define_dimension("z", static_cast<std::size_t>(nz - 2));
  const int x_dim = f.define_dimension("x", static_cast<std::size_t>(nx - 2));
  int time_var, z_var, x_var;
  define_coordinates(f, time_dim, z_dim, x_dim, time_var, z_var, x_var);

  std::vector<int> fields;
  for (const OutputVariable& v : output_variables(s)) {
    const int var = f.define_variable(v.name, NC_FLOAT, {time_dim, z_dim, x_dim});
    f.set_chunks_and_deflate(var, {1, static_cast<std::size_t>(nz - 2), static_cast<std::size_t>(nx - 2)},
                             settings.compress ? kDeflateLevel : 0);
    f.put_text(var, "long_name", v.long_name);
    f.put_text(var, "units", v.units);
    if (*v.standard_name != '\0') f.put_text(var, "standard_name", v.standard_name);
    f.put_text(var, "staggering", v.staggering);
    // The ids stay in the order of output_variables(s), the only link between an id and its
    // variable once they are handed over.
    fields.push_back(var);
  }
  f.end_definitions();
  write_coordinates(f, s, z_var, x_var);
  f.sync();
  // The sizes go in as x, then z, the reverse of the dimension order of the fields.
  nc.begin(std::move(fields), time_var, nx - 2, nz - 2);
}

void commit_netcdf_output(ModelState& s) {
  if (s.units.nc->is_open()) s.units.nc->commit();
}

void close_netcdf_output(ModelState& s, const std::string& status) {
  io::NetcdfSeries& nc = *s.units.nc;
  if (!nc.is_open()) return;
  bool written = true;
  try {
    // A FatalError from finish() is held back so that close() still runs; any other exception
    // passes through and skips it.
    nc.finish();
  } catch (const FatalError&) {
    written = false;  // close() reports it
  }
  // After a failed finish, or when no output time was written, the status text is left as it was.
  if (written && nc.times_written() > 0) {
    io::NetcdfFile& f = nc.file();
    // The definitions were ended at opening, so they are reopened around the change: the new
    // status may be longer than the old one.
    f.redefine();
    f.put_text(NC_GLOBAL, "status", status);
    f.end_definitions();
  }
  nc.close();
}

}  // namespace kosa
