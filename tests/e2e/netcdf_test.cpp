// kosa --netcdf: <case>.nc beside the GrADS pair, read back with the NetCDF
// library: its header, and every value equal to the data-file record it
// comes from.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/parameter_table.h"
#include "output/data_records.h"
#include "support/child_process.h"
#include "support/netcdf_reader.h"
#include "support/run_files.h"
#include "support/run_kosa.h"

namespace kosa {
namespace {

using test::namelist;
using test::NetcdfReader;
using test::read_file;
using test::run_kosa;

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The variable names of the control file's VARS block, in order.
std::vector<std::string> control_variables(const std::string& ctl) {
  std::vector<std::string> names;
  std::istringstream in(ctl);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "ENDVARS") break;
    if (inside) names.push_back(line.substr(0, line.find(' ')));
    if (line.rfind("VARS ", 0) == 0) inside = true;
  }
  return names;
}

// Every field of every output time in the NetCDF file holds the same bits as
// its records in the data file.
void expect_values_equal_data_file(const std::string& dir, const std::string& casename) {
  const auto records = test::split_records(read_file(dir + "/" + casename + ".dat"));
  const auto names = control_variables(read_file(dir + "/" + casename + ".ctl"));
  NetcdfReader nc(dir + "/" + casename + ".nc");
  ASSERT_TRUE(nc.ok());
  EXPECT_EQ(nc.fields(), names);
  const std::size_t nz = nc.dimension("z"), nx = nc.dimension("x"), nt = nc.dimension("time");
  ASSERT_EQ(records.size(), nt * names.size() * nz);
  std::size_t r = 0;
  for (std::size_t t = 0; t < nt; ++t) {
    for (const std::string& name : names) {
      const std::vector<float> values = nc.field(name, t);
      for (std::size_t k = 0; k < nz; ++k, ++r) {
        ASSERT_EQ(records[r].size(), nx);
        ASSERT_EQ(std::memcmp(records[r].data(), values.data() + k * nx, nx * sizeof(float)), 0)
            << name << " at output time " << t << ", level " << k;
      }
    }
  }
}

struct FieldCase {
  const char* name;
  std::string input;
};

std::string case_name(const testing::TestParamInfo<FieldCase>& info) { return info.param.name; }
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class NetcdfValues : public testing::TestWithParam<FieldCase> {};

// Every optional field of the data file appears under some switch here.
const FieldCase kFieldCases[] = {
    {"SeaBreezeWithRotation", namelist({{"grid_run", "nx = 31, nz = 22, timend = 600., plot = 120."}})},
    {"ThermalWithDecomposition",
     namelist({{"grid_run", "nx = 31, nz = 22, dx = 400., dz = 400., timend = 120., plot = 30."},
               {"framework", "ipressure = 1"},
               {"thermal", "ithermal = 1, radx = 3000., radz = 2000., zcnt = 2000."},
               {"rotunno_seabreeze", "iseabreeze = 0"}})},
    {"SourcesAnelastic", namelist({{"grid_run", "nx = 31, nz = 22, dx = 500., dz = 500., timend = 90., plot = 30."},
                                   {"framework", "ianelastic = 1"},
                                   {"streamfunction", "istrfcn = 1, s_znaught = 4000."},
                                   {"atmos_heat_source", "ihsrc = 1"},
                                   {"rotunno_seabreeze", "iseabreeze = 0"}})},
};

TEST_P(NetcdfValues, EveryValueIsTheDataFilesRecord) {
  const auto r = run_kosa(GetParam().input, "", {"--netcdf"});
  ASSERT_EQ(r.status, 0) << r.err;
  expect_values_equal_data_file(r.workdir, "testcase");
}

INSTANTIATE_TEST_SUITE_P(Cases, NetcdfValues, testing::ValuesIn(kFieldCases), case_name);

const std::string kSmallSeaBreeze = namelist({{"grid_run", "nx = 31, nz = 22, timend = 600., plot = 120."}});

TEST(Netcdf, HeaderDescribesTheRun) {
  const auto r = run_kosa(kSmallSeaBreeze, "", {"--netcdf"});
  ASSERT_EQ(r.status, 0) << r.err;
  NetcdfReader nc(r.workdir + "/testcase.nc");
  ASSERT_TRUE(nc.ok());
  EXPECT_EQ(nc.dimension("x"), 29u);
  EXPECT_EQ(nc.dimension("z"), 20u);
  EXPECT_EQ(nc.dimension("time"), 6u);
  int unlimited = -1, time_dim = -1;
  nc_inq_unlimdim(nc.id(), &unlimited);
  nc_inq_dimid(nc.id(), "time", &time_dim);
  EXPECT_EQ(unlimited, time_dim);

  EXPECT_EQ(nc.doubles("time"), (std::vector<double>{0, 120, 240, 360, 480, 600}));
  const auto x = nc.doubles("x"), z = nc.doubles("z");
  EXPECT_EQ(x.front(), 500.0);
  EXPECT_EQ(x.back(), 28500.0);
  EXPECT_EQ(z.front(), 125.0);
  EXPECT_EQ(z.back(), 4875.0);

  EXPECT_EQ(nc.text("", "Conventions"), "CF-1.8");
  EXPECT_EQ(nc.text("", "status"), "completed");
  EXPECT_EQ(nc.text("", "kosa_version"), "1.1.0");
  EXPECT_EQ(nc.text("time", "units"), "seconds since 2000-01-01 00:00:00");
  EXPECT_EQ(nc.text("time", "calendar"), "standard");
  EXPECT_EQ(nc.text("x", "units"), "m");
  EXPECT_EQ(nc.text("x", "axis"), "X");
  EXPECT_EQ(nc.text("z", "units"), "m");
  EXPECT_EQ(nc.text("z", "positive"), "up");
  EXPECT_EQ(nc.text("z", "axis"), "Z");
  EXPECT_NE(nc.text("x", "staggering"), "<none>");
  EXPECT_EQ(nc.text("u", "units"), "m s-1");
  EXPECT_EQ(nc.text("u", "standard_name"), "eastward_wind");
  EXPECT_EQ(nc.text("thp", "long_name"), "pert potential temperature");
  EXPECT_EQ(nc.text("th", "standard_name"), "air_potential_temperature");
  EXPECT_EQ(nc.text("w", "standard_name"), "upward_air_velocity");
  EXPECT_EQ(nc.text("ppmb", "units"), "hPa");
  EXPECT_FALSE(nc.has_attribute("thp", "standard_name"));
  EXPECT_EQ(nc.text("sb_hsrc", "units"), "K s-1");

  // The namelist as read: psurf in mb, the parameters of cases that are off
  // as given, not the zeros the configuration stores for them.
  EXPECT_EQ(nc.text("", "experiment_casename"), "testcase");
  EXPECT_EQ(nc.attribute_type("grid_run_nx"), NC_INT);
  EXPECT_EQ(nc.number("", "grid_run_nx"), 31.0);
  EXPECT_EQ(nc.attribute_type("grid_run_timend"), NC_FLOAT);
  EXPECT_EQ(nc.number("", "grid_run_timend"), 600.0);
  EXPECT_EQ(nc.number("", "environ_psurf"), 965.0);
  EXPECT_EQ(nc.number("", "thermal_delt"), 3.0);
  EXPECT_EQ(nc.number("", "numerics_eps"), static_cast<double>(0.005f));
  int natts = 0;
  nc_inq_natts(nc.id(), &natts);
  int namelist_attributes = natts;
  for (int a = 0; a < natts; ++a) {
    char name[NC_MAX_NAME + 1];
    nc_inq_attname(nc.id(), NC_GLOBAL, a, name);
    EXPECT_EQ(std::strchr(name, '.'), nullptr) << name << ": CF advises against dots in names";
    for (const char* other : {"Conventions", "title", "status", "source", "kosa_version"}) {
      if (std::strcmp(name, other) == 0) --namelist_attributes;
    }
  }
  std::size_t variables = 0;
  for (const ParameterGroup& group : parameter_groups()) variables += group.parameters.size();
  EXPECT_EQ(static_cast<std::size_t>(namelist_attributes), variables);  // every variable of every group
}

// Compression changes the file, not the numbers.
TEST(Netcdf, CompressedByDefaultUncompressedOnRequest) {
  const auto packed = run_kosa(kSmallSeaBreeze, "", {"--netcdf"});
  const auto plain = run_kosa(kSmallSeaBreeze, "", {"--netcdf-uncompressed"});
  ASSERT_EQ(packed.status, 0) << packed.err;
  ASSERT_EQ(plain.status, 0) << plain.err;
  NetcdfReader a(packed.workdir + "/testcase.nc"), b(plain.workdir + "/testcase.nc");
  ASSERT_TRUE(a.ok() && b.ok());
  for (const std::string& name : a.fields()) {
    int shuffle = -1, deflate = -1, level = -1;
    nc_inq_var_deflate(a.id(), a.variable(name), &shuffle, &deflate, &level);
    EXPECT_EQ(shuffle, 1) << name;
    EXPECT_EQ(deflate, 1) << name;
    nc_inq_var_deflate(b.id(), b.variable(name), &shuffle, &deflate, &level);
    EXPECT_EQ(shuffle, 0) << name;
    EXPECT_EQ(deflate, 0) << name;
    for (std::size_t t = 0; t < a.dimension("time"); ++t) EXPECT_EQ(a.field(name, t), b.field(name, t)) << name;
  }
  expect_values_equal_data_file(plain.workdir, "testcase");
}

// Without the option nothing changes: no NetCDF file, the same GrADS pair.
TEST(Netcdf, OnlyWhenAskedFor) {
  const auto without = run_kosa(kSmallSeaBreeze);
  const auto with = run_kosa(kSmallSeaBreeze, "", {"--netcdf"});
  ASSERT_EQ(without.status, 0);
  ASSERT_EQ(with.status, 0);
  EXPECT_FALSE(exists(without.workdir + "/testcase.nc"));
  EXPECT_EQ(read_file(without.workdir + "/testcase.dat"), read_file(with.workdir + "/testcase.dat"));
  EXPECT_EQ(read_file(without.workdir + "/testcase.ctl"), read_file(with.workdir + "/testcase.ctl"));
  EXPECT_EQ(without.out, with.out);
}

// The NetCDF library is loaded only by a run that writes or reads a NetCDF
// file: the dynamic loader's own log (LD_DEBUG=libs, on standard error) names
// every library it loads, at start-up and later.
TEST(Netcdf, LibraryLoadedOnlyByRunsThatUseIt) {
  ASSERT_EQ(::setenv("LD_DEBUG", "libs", 1), 0);
  const auto without = run_kosa(kSmallSeaBreeze);
  const auto with = run_kosa(kSmallSeaBreeze, "", {"--netcdf"});
  const auto restart = run_kosa(kSmallSeaBreeze, "", {"--write-restart"});
  ::unsetenv("LD_DEBUG");
  ASSERT_EQ(without.status, 0);
  ASSERT_EQ(with.status, 0);
  ASSERT_EQ(restart.status, 0);
  EXPECT_EQ(without.err.find("libnetcdf"), std::string::npos);
  EXPECT_EQ(without.err.find("libhdf5"), std::string::npos);
  EXPECT_NE(with.err.find("libnetcdf"), std::string::npos);
  EXPECT_NE(restart.err.find("libnetcdf"), std::string::npos);
}

// The file is named after the case, as the control and data files are.
TEST(Netcdf, NamedAfterTheCase) {
  const auto r = run_kosa(
      namelist({{"experiment", "casename = 'bubble two'"}, {"grid_run", "nx = 11, nz = 12, timend = 20., plot = 10."}}),
      "", {"--netcdf"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(exists(r.workdir + "/bubble.nc"));
  NetcdfReader nc(r.workdir + "/bubble.nc");
  EXPECT_EQ(nc.text("", "experiment_casename"), "bubble two");
}

// A grid without interior points has nothing to put in a NetCDF dimension.
TEST(Netcdf, GridWithoutInteriorIsRefused) {
  const auto r = run_kosa(namelist({{"grid_run", "nx = 2, nz = 12, timend = 2., plot = 1."}}), "", {"--netcdf"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("STOP the NetCDF output needs a grid with an interior"), std::string::npos) << r.err;
}

// The file takes its name at the first output time: a run that stops
// before it leaves no file, and an older one as it was.
TEST(Netcdf, RunStoppedBeforeItsFirstOutputLeavesNone) {
  const std::string dir = test::fresh_directory("nc_stop");
  {
    std::ofstream older(dir + "/testcase.nc");
    older << "older";
  }
  const auto r =
      run_kosa(namelist({{"grid_run", "nx = 11, nz = 12, timend = 20., plot = 10."}, {"framework", "ianelastic = 1"}}),
               dir, {"--netcdf"});
  // The linearised sea breeze has no anelastic form: the run stops at start-up.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file(dir + "/testcase.nc"), "older");
  EXPECT_EQ(test::staged_files_in(dir), std::vector<std::string>{});
}

// Files that cannot grow (a full disk, a file-size limit) with --netcdf:
// the run ends with status 2 and its diagnostic, never by a signal (HDF5
// would crash at exit on a file whose header or sync failed); an output time
// that does not reach the pair does not reach the .nc either, so an older
// .nc stays when the first one fails, and after a later failure the .nc, the
// control file and the metadata hold the same output times.
struct FullFileCase {
  const char* name;
  const char* grid_run;    // the group's assignments
  long limit;              // bytes any file may grow to
  const char* diagnostic;  // the beginning of standard error
  std::size_t times;       // output times kept in the pair and the .nc; 0: the older .nc stays
};

void PrintTo(const FullFileCase& c, std::ostream* os) { *os << c.name; }

class NetcdfFullFile : public ::testing::TestWithParam<FullFileCase> {};

// The TDEF count of a control file.
std::size_t control_times(const std::string& ctl) {
  const std::size_t at = ctl.find("TDEF");
  return at == std::string::npos ? 0 : std::stoul(ctl.substr(at + 4));
}

TEST_P(NetcdfFullFile, EndsWithStatusTwoAndTheNetcdfFileHoldsThePairsTimes) {
  const FullFileCase& c = GetParam();
  const std::string dir = test::fresh_directory("nc_full");
  {
    std::ofstream older(dir + "/testcase.nc");
    older << "older";
  }
  test::ChildOptions options;
  options.out = test::Stream::DevNull;
  options.file_size_limit = c.limit;
  options.args = {"--netcdf"};
  const auto r = test::run_child(namelist({{"grid_run", c.grid_run}}), dir, options);
  ASSERT_TRUE(r.exited) << test::describe(r);
  EXPECT_EQ(r.status, 2) << test::describe(r);
  EXPECT_EQ(r.err.rfind(c.diagnostic, 0), 0u) << r.err;
  EXPECT_EQ(test::staged_files_in(dir), std::vector<std::string>{});
  if (c.times == 0) {
    EXPECT_EQ(read_file(dir + "/testcase.nc"), "older");
    return;
  }
  NetcdfReader nc(dir + "/testcase.nc");
  ASSERT_TRUE(nc.ok());
  EXPECT_EQ(nc.dimension("time"), c.times);
  EXPECT_EQ(control_times(read_file(dir + "/testcase.ctl")), c.times);
  const std::string json = read_file(dir + "/testcase.json");
  const std::size_t list = json.find("\"output_times\": [");
  ASSERT_NE(list, std::string::npos) << json;
  const std::string times = json.substr(list, json.find(']', list) - list);
  EXPECT_EQ(static_cast<std::size_t>(std::count(times.begin(), times.end(), ',')) + 1, c.times) << times;
}

// One output time of the default grid is 331 kB of data file; the .nc's
// header and coordinates need some 30 kB before it, or more on the small
// grid, where HDF5 makes the file longer at its first sync.
constexpr const char* kDefaultGrid = "timend = 1200., plot = 300.";
constexpr const char* kSmallGrid = "nx = 21, nz = 12, timend = 4., plot = 2.";
INSTANTIATE_TEST_SUITE_P(
    Limits, NetcdfFullFile,
    ::testing::Values(FullFileCase{"HeaderDoesNotFit", kDefaultGrid, 8 * 1024,
                                   "kosa: fatal: cannot write the header of testcase.nc", 0},
                      FullFileCase{"FirstSyncFails", kSmallGrid, 40 * 1024, "kosa: fatal: cannot sync testcase.nc", 0},
                      FullFileCase{"FirstOutputTimeDoesNotFit", kDefaultGrid, 200 * 1024,
                                   "kosa: fatal: cannot write testcase.dat", 0},
                      FullFileCase{"ThirdOutputTimeDoesNotFit", kDefaultGrid, 800 * 1024,
                                   "kosa: fatal: cannot write testcase.dat", 2}),
    [](const ::testing::TestParamInfo<FullFileCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kosa
