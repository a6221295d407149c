#include "output/restart.h"

#include <fcntl.h>
#include <netcdf.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <variant>
#include <vector>

#include "io/netcdf_file.h"
#include "io/stop.h"
#include "output/netcdf_output.h"

namespace kosa {

namespace {

// The namelist variables a continuation may change: output and run length only.
bool may_change(const NamelistValue& v) {
  return (v.group == "experiment" && v.name == "casename") || (v.group == "grid_run" && v.name == "timend") ||
         (v.group == "grid_run" && v.name == "plot") || (v.group == "numerics" && v.name == "byteswap");
}

struct FieldEntry {
  const char* name;
  Field2D* field;
};

// The fields of a restart under the run's switches.
std::vector<FieldEntry> restart_fields(ModelState& s) {
  std::vector<FieldEntry> f = {
      {"u_now", &s.uwind.u_now},     {"u_past", &s.uwind.u_past},   {"v_now", &s.vwind.v_now},
      {"v_past", &s.vwind.v_past},   {"w_now", &s.wwind.w_now},     {"w_past", &s.wwind.w_past},
      {"th_now", &s.ptemp.th_now},   {"th_past", &s.ptemp.th_past}, {"pi_now", &s.piprt.pi_now},
      {"pi_past", &s.piprt.pi_past},
  };
  if (s.blktr.ipressure == 1) {
    f.insert(f.end(), {{"pbyc", &s.blktr.pbyc},
                       {"pdyn", &s.blktr.pdyn},
                       {"ptot", &s.blktr.ptot},
                       {"dudtd", &s.accel.dudtd},
                       {"dudtb", &s.accel.dudtb},
                       {"dudtt", &s.accel.dudtt},
                       {"dwdtd", &s.accel.dwdtd},
                       {"dwdtb", &s.accel.dwdtb},
                       {"dwdtt", &s.accel.dwdtt}});
  }
  return f;
}

struct RowEntry {
  const char* name;
  Row* row;
};

std::vector<RowEntry> restart_rows(ModelState& s) {
  if (s.heatflux_case.ishflux != 1) return {};
  return {{"tsurf", &s.heatflux_case.tsurf}, {"addflx", &s.heatflux_case.addflx}};
}

// The scalars, kept as typed global attributes (a float attribute holds the
// same 32 bits as the state).
struct FloatEntry {
  const char* name;
  float* value;
};
struct IntEntry {
  const char* name;
  int* value;
};

std::vector<FloatEntry> restart_floats(ModelState& s) {
  return {{"time", &s.grids.time},
          {"h_fac", &s.heatsrc_case.h_fac},
          {"sb_fac", &s.seabreeze_case.sb_fac},
          {"s_fac", &s.strfcn_case.s_fac}};
}

std::vector<IntEntry> restart_ints(ModelState& s) {
  CoolzoneCase& cz = s.coolzone_case;
  return {
      {"icooll", &cz.icooll}, {"icoolr", &cz.icoolr}, {"icoolw", &cz.icoolw}, {"igf", &cz.igf}, {"igfgap", &cz.igfgap}};
}

std::string shown(const std::variant<int, float, std::string>& value) {
  if (const int* i = std::get_if<int>(&value)) return std::to_string(*i);
  if (const float* f = std::get_if<float>(&value)) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, *f).ptr;
    return std::string(buffer, end);
  }
  return "'" + std::get<std::string>(value) + "'";
}

// The namelist value the restart file was made with, as the state holds such values.
std::variant<int, float, std::string> recorded_value(const io::NetcdfFile& f, const std::string& attribute) {
  switch (f.attribute_type(NC_GLOBAL, attribute)) {
    case NC_INT:
      return f.int_attribute(NC_GLOBAL, attribute);
    case NC_FLOAT:
      return f.float_attribute(NC_GLOBAL, attribute);
    default:
      return f.text_attribute(NC_GLOBAL, attribute);
  }
}

bool same(const std::variant<int, float, std::string>& a, const std::variant<int, float, std::string>& b) {
  if (a.index() != b.index()) return false;
  // Reals compare by their bits: the continuation must compute what the run would have.
  if (const float* fa = std::get_if<float>(&a)) {
    return std::bit_cast<std::uint32_t>(*fa) == std::bit_cast<std::uint32_t>(std::get<float>(b));
  }
  return a == b;
}

void check_namelist(const ModelState& s, const io::NetcdfFile& f, const std::string& path) {
  for (const NamelistValue& v : s.namelist_record.values) {
    if (may_change(v)) continue;
    // Restart files of older builds name the attribute "<group>.<name>".
    const std::string written = v.group + "." + v.name;
    const std::string current = run_attribute_name(v.group, v.name);
    const auto recorded = recorded_value(f, f.has_attribute(NC_GLOBAL, current) ? current : written);
    if (!same(recorded, v.value)) {
      stop("cannot continue from " + path + ": the namelist sets " + written + " = " + shown(v.value) +
           ", the run was made with " + shown(recorded) +
           "; a continued run may change only casename, timend, plot and byteswap");
    }
  }
}

// The new file reaches the disk before it takes the restart file's name.
void flush_to_disk(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail_io("open", path, errno);
  const int status = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (status != 0) fail_io("sync", path, error);
}

}  // namespace

std::string restart_file_name(const ModelState& s) {
  const std::string nc = netcdf_file_name(s);
  return nc.substr(0, nc.size() - 3) + ".restart.nc";
}

void write_restart(ModelState& s, const RestartPoint& point, const std::string& version, const std::string& path) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const std::string partial = path + ".partial";
  {
    io::NetcdfFile f;
    f.create(partial, io::NetcdfFile::Format::classic);
    f.put_text(NC_GLOBAL, "title", "kosa restart file");
    f.put_int(NC_GLOBAL, "restart_format_version", kRestartFormatVersion);
    put_run_attributes(f, s, version);
    for (const FloatEntry& e : restart_floats(s)) f.put_float(NC_GLOBAL, e.name, *e.value);
    f.put_float(NC_GLOBAL, "d2t", point.next_d2t);
    f.put_int(NC_GLOBAL, "steps", point.steps);
    f.put_int(NC_GLOBAL, "steps_since_output", point.steps_since_output);
    for (const IntEntry& e : restart_ints(s)) f.put_int(NC_GLOBAL, e.name, *e.value);

    const int z_dim = f.define_dimension("z", static_cast<std::size_t>(nz));
    const int x_dim = f.define_dimension("x", static_cast<std::size_t>(nx));
    std::vector<std::pair<int, const Field2D*>> fields;
    for (const FieldEntry& e : restart_fields(s)) {
      const int var = f.define_variable(e.name, NC_FLOAT, {z_dim, x_dim});
      f.put_text(var, "long_name", std::string(e.name) + " at k = 1 .. nz, i = 1 .. nx, ghost points included");
      fields.emplace_back(var, e.field);
    }
    std::vector<std::pair<int, const Row*>> rows;
    for (const RowEntry& e : restart_rows(s)) rows.emplace_back(f.define_variable(e.name, NC_FLOAT, {x_dim}), e.row);
    f.end_definitions();
    for (const auto& [var, field] : fields) {
      f.write_rows(var, static_cast<std::size_t>(nz), static_cast<std::size_t>(nx), field->stride(), field->data());
    }
    for (const auto& [var, row] : rows) f.write_floats(var, {0}, {static_cast<std::size_t>(nx)}, row->data());
    f.close();
  }
  flush_to_disk(partial);
  if (std::rename(partial.c_str(), path.c_str()) != 0) fail_io("rename " + partial + " to", path, errno);
}

RestartPoint read_restart(ModelState& s, const std::string& path) {
  io::NetcdfFile f;
  f.open_for_reading(path);
  if (!f.has_attribute(NC_GLOBAL, "restart_format_version"))
    stop("cannot continue from " + path + ": no kosa restart file");
  const int format = f.int_attribute(NC_GLOBAL, "restart_format_version");
  if (format != kRestartFormatVersion) {
    stop("cannot continue from " + path + ": restart format version " + std::to_string(format) +
         ", this kosa reads version " + std::to_string(kRestartFormatVersion));
  }
  check_namelist(s, f, path);
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  if (f.dimension_length("x") != static_cast<std::size_t>(nx) ||
      f.dimension_length("z") != static_cast<std::size_t>(nz)) {
    stop("cannot continue from " + path + ": its grid is not the namelist's");
  }

  for (const FieldEntry& e : restart_fields(s)) {
    f.read_rows(f.variable(e.name), static_cast<std::size_t>(nz), static_cast<std::size_t>(nx), e.field->stride(),
                e.field->data());
  }
  for (const RowEntry& e : restart_rows(s)) {
    f.read_floats(f.variable(e.name), {0}, {static_cast<std::size_t>(nx)}, e.row->data());
  }
  for (const FloatEntry& e : restart_floats(s)) *e.value = f.float_attribute(NC_GLOBAL, e.name);
  for (const IntEntry& e : restart_ints(s)) *e.value = f.int_attribute(NC_GLOBAL, e.name);
  RestartPoint point;
  point.next_d2t = f.float_attribute(NC_GLOBAL, "d2t");
  point.steps = f.int_attribute(NC_GLOBAL, "steps");
  point.steps_since_output = f.int_attribute(NC_GLOBAL, "steps_since_output");
  f.close();
  return point;
}

}  // namespace kosa
