/*
 * Turns a finished run's .ctl, .json and .dat files into a NetCDF file by rebuilding a model state
 * and sending the recorded values through the run's own NetCDF output. The JSON namelist is
 * rendered back to text and read by readnl, and the resulting state decides the grid and the list
 * of fields. The data records carry no names, so that list must equal the control file's before a
 * record is read, and the records are then taken strictly by time, field and level. Failures
 * travel as exceptions up to convert_run, which turns them into an exit status.
 */
#include "control/convert_run.h"

#include <netcdf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "control/make_model_state.h"
#include "control/readnl.h"
#include "io/console.h"
#include "io/netcdf_file.h"
#include "io/netcdf_series.h"
#include "io/stop.h"
#include "output/netcdf_output.h"
#include "output/output_variables.h"
#include "state/model_state.h"

namespace kosa {

namespace {

using Json = nlohmann::ordered_json;  // the groups in the order the run read them

// Both written at the start of the history attribute and looked for there by refuse_to_replace. If
// it changes, files converted earlier are no longer recognised and can't be replaced.
constexpr const char* kHistory = "kosa --convert";

std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FatalError("cannot open " + path + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A real as the namelist reader reads it back to the same float.
std::string real_text(double value) {
  char buffer[64];
  // Narrowed to float first, so that to_chars gives the shortest digits that identify the float: a
  // stored 0.10000000149 comes out as 0.1, without the double's tail.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value)).ptr;
  std::string text(buffer, end);
  // A whole number gets a point, so 300 becomes "300." and still looks like a real; 1e+20 has its
  // exponent and stays as it is.
  if (text.find_first_of(".e") == std::string::npos) text += ".";
  return text;
}

// The namelist the run read, from its metadata: every variable of every group.
std::string namelist_of(const Json& meta, const std::string& json_path) {
  if (!meta.contains("namelist") || !meta["namelist"].is_object()) {
    throw FatalError(json_path + " holds no namelist: not the metadata of a kosa run");
  }
  std::string text;
  for (const auto& [group, variables] : meta["namelist"].items()) {
    text += "&" + group + "\n";
    for (const auto& [name, entry] : variables.items()) {
      const Json& value = entry.at("value");
      text += " " + name + " = ";
      // Tested before is_number, which is true for integers too and would send 3 through real_text
      // as "3.".
      if (value.is_number_integer()) {
        text += std::to_string(value.get<long long>());
      } else if (value.is_number()) {
        text += real_text(value.get<double>());
      } else if (value.is_string()) {  // the case name, or a choice by its name
        std::string quoted = "'";
        // An apostrophe inside a quoted namelist string is doubled: it's becomes 'it''s'.
        for (char c : value.get<std::string>()) quoted += c == '\'' ? std::string("''") : std::string(1, c);
        text += quoted + "'";
      } else {
        throw FatalError(json_path + ": " + group + " " + name + " has a value no run can have");
      }
      text += "\n";
    }
    text += "/\n";
  }
  return text;
}

// The control file's VARS names and TDEF count.
struct ControlLayout {
  std::vector<std::string> variables;
  std::size_t times = 0;
};

ControlLayout control_layout(const std::string& ctl_path) {
  std::istringstream in(read_whole(ctl_path));
  ControlLayout layout;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "ENDVARS") break;
    // Stands before the VARS test, so that the VARS line itself is not taken for a variable; the
    // first name comes from the line after it. Only the first word of a line counts, and blank
    // lines are skipped.
    if (inside && !key.empty()) layout.variables.push_back(key);
    if (key == "VARS") inside = true;
    if (key == "TDEF") words >> layout.times;
  }
  if (layout.variables.empty()) throw FatalError(ctl_path + " is not a kosa control file: it has no VARS");
  return layout;
}

// An existing file at `path` that is no conversion is never replaced.
void refuse_to_replace(const std::string& path) {
  struct stat st;
  // lstat looks at a link itself, not at its target: a symbolic link is not a regular file and is
  // refused even when it points to a conversion.
  if (::lstat(path.c_str(), &st) != 0) return;
  bool converted = false;
  if (S_ISREG(st.st_mode)) {
    try {
      io::NetcdfFile old;
      old.open_for_reading(path);
      converted =
          old.has_attribute(NC_GLOBAL, "history") && old.text_attribute(NC_GLOBAL, "history").rfind(kHistory, 0) == 0;
    } catch (const FatalError&) {
      // A file that can't be opened or read as NetCDF is somebody's other data, so it counts as no
      // conversion and stays.
      converted = false;
    }
  }
  if (!converted) {
    throw FatalError(path +
                     " exists and is not a conversion (kosa --netcdf writes that name too): "
                     "name another output file, or remove it");
  }
}

// Reads one output time of one field (nz-2 records of nx-2 values) into the series.
void copy_field(std::ifstream& dat, const std::string& dat_path, io::NetcdfSeries& nc, int columns, int levels,
                std::vector<float>& row) {
  for (int k = 0; k < levels; ++k) {
    // Each record is framed by its byte count before and after the values. With nx = 83 a record
    // holds 81 floats, and both markers must read 324.
    std::int32_t head = 0, tail = 0;
    dat.read(reinterpret_cast<char*>(&head), 4);
    dat.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(4 * columns));
    dat.read(reinterpret_cast<char*>(&tail), 4);
    // Checked before the markers are compared, because after a short read they may still hold
    // their initial 0 and would give the wrong message.
    if (!dat) throw FatalError(dat_path + " ends before the output times its control file declares");
    if (head != 4 * columns || tail != 4 * columns) {
      throw FatalError(dat_path + ": a record of " + std::to_string(head) + " bytes where " +
                       std::to_string(4 * columns) + " were declared: not this control file's data");
    }
    nc.put_level(k, row.data());
  }
  nc.end_field();
}

void convert(const std::string& ctl_path, const std::string& out_path, bool compress) {
  if (ctl_path.size() < 4 || ctl_path.compare(ctl_path.size() - 4, 4, ".ctl") != 0) {
    throw FatalError(ctl_path + " is not a control file (CASE.ctl)");
  }
  const std::string stem = ctl_path.substr(0, ctl_path.size() - 4);
  const std::string json_path = stem + ".json";
  // With exceptions switched off, malformed text gives a discarded value, so it ends in the same
  // message as JSON of another program. The is_object test must precede value(), which throws on
  // anything but an object.
  const Json meta = Json::parse(read_whole(json_path), nullptr, false);
  if (meta.is_discarded() || !meta.is_object() || meta.value("program", "") != "kosa") {
    throw FatalError(json_path + " is not the metadata of a kosa run");
  }
  const ControlLayout layout = control_layout(ctl_path);
  const std::string out = out_path.empty() ? stem + ".nc" : out_path;
  // Done before the state is built and before open_netcdf_output is given the name, so a refused
  // target is left untouched.
  refuse_to_replace(out);

  // The namelist read again as the run read it; its echo is not wanted.
  io::Console quiet = io::Console::capture();
  std::unique_ptr<ModelState> state = make_model_state();
  ModelState& s = *state;
  std::istringstream namelist(namelist_of(meta, json_path));
  s.units.console = &quiet;
  s.units.error = &quiet;
  s.units.input = &namelist;
  s.units.input_name = json_path;
  try {
    readnl(s);
  } catch (const Stop& st) {
    // Rethrown as a FatalError so that the message names the metadata file the namelist came from.
    throw FatalError("the namelist of " + json_path + " is refused: " + st.text);
  }

  // What the start-up makes of the namelist and the output depends on: the
  // rotation's v field and the decomposition in effect, as the run recorded them.
  if (meta.contains("derived") && meta["derived"].is_object()) {
    s.vwind.ivflag = meta["derived"].value("ivflag", s.vwind.ivflag);
    s.blktr.ipressure = meta["derived"].value("ipressure", s.blktr.ipressure);
  }
  std::vector<std::string> names;
  for (const OutputVariable& v : output_variables(s)) names.emplace_back(v.name);
  // Order counts as well as names: the copy loop pairs records with fields by position alone.
  if (names != layout.variables) {
    throw FatalError(ctl_path + " lists other fields than the run of " + json_path + " writes");
  }
  std::vector<double> times;
  for (const Json& t : meta.value("output_times", Json::array())) times.push_back(t.get<double>());
  if (times.empty()) throw FatalError(json_path + " lists no output time");
  // The metadata may be one time behind the pair (a kill between the two
  // commits): the times go on at the output interval.
  const double interval = meta.contains("derived") ? meta["derived"].value("output_interval", 0.0) : 0.0;
  while (times.size() < layout.times) times.push_back(times.back() + interval);

  NetcdfOutputSettings settings;
  settings.compress = compress;
  settings.version = meta.value("version", "");
  if (meta.contains("continued_from") && meta["continued_from"].is_object()) {
    settings.continued_from = meta["continued_from"].value("restart_file", "");
  }
  settings.file_name = out;
  settings.history = std::string(kHistory) + " " + ctl_path;
  s.grids.time = static_cast<float>(times.front());
  open_netcdf_output(s, settings);

  const std::string dat_path = stem + ".dat";
  std::ifstream dat(dat_path, std::ios::binary);
  if (!dat) throw FatalError("cannot open " + dat_path + ": " + std::strerror(errno));
  io::NetcdfSeries& nc = *s.units.nc;
  const int columns = s.dsize.nx - 2, levels = s.dsize.nz - 2;
  std::vector<float> row(static_cast<std::size_t>(columns));
  for (std::size_t t = 0; t < layout.times; ++t) {
    for (std::size_t v = 0; v < names.size(); ++v) copy_field(dat, dat_path, nc, columns, levels, row);
    // Closes the time only after all its fields have been put; the commit then follows for each
    // output time, not once at the end.
    nc.end_time(times[t]);
    nc.commit();
  }
  close_netcdf_output(s, meta.value("status", "completed"));
}

}  // namespace

int convert_run(const std::string& ctl_path, const std::string& out_path, bool compress) {
  io::Console err(STDERR_FILENO, "standard error");
  try {
    convert(ctl_path, out_path, compress);
    return 0;
  } catch (const std::exception& e) {
    // Writing the message may itself throw; that is swallowed so that the caller still gets status
    // 2.
    try {
      err.raw(std::string("kosa: fatal: ") + e.what() + "\n");
    } catch (...) {
    }
    return 2;
  }
}

}  // namespace kosa
