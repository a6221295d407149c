/*
 * Saves the model state between two steps to a NetCDF file and loads it back for a continued run.
 * Small tables pair names in the file with pointers into the state; writing, reading and the
 * checksum all walk these tables, so an entry added to one takes part in all three. Writing goes
 * to a staged file that gets its checksum with the header and its length last, and commit_restart
 * then puts it in place. Reading checks file type, format, length, namelist and grid in that
 * order, fills the state, and compares the checksum at the end.
 */
#include "output/restart.h"

#include <netcdf.h>
#include <sys/stat.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <variant>
#include <vector>

#include "io/netcdf_file.h"
#include "io/netcdf_library.h"
#include "io/output_path.h"
#include "io/staged_file.h"
#include "io/stop.h"
#include "output/netcdf_output.h"

namespace kosa {

namespace {

// The namelist variables a continuation may change: output and run length only.
bool may_change(const NamelistValue& v) {
  // Group and name must both match, so a variable of the same name in another group stays fixed.
  return (v.group == "experiment" && v.name == "casename") || (v.group == "grid_run" && v.name == "timend") ||
         (v.group == "grid_run" && v.name == "plot") || (v.group == "numerics" && v.name == "byteswap");
}

// The entry points into the state and owns nothing: writing reads through the pointer,
// read_restart stores through it.
struct FieldEntry {
  const char* name;
  Field2D* field;
};

// The fields of a restart under the run's switches.
std::vector<FieldEntry> restart_fields(ModelState& s) {
  // The order counts: state_checksum hashes the fields in this sequence, so reordering them would
  // make existing restart files fail their check. The v fields are kept whether or not the
  // rotation is on.
  std::vector<FieldEntry> f = {
      {"u_now", &s.uwind.u_now},     {"u_past", &s.uwind.u_past},   {"v_now", &s.vwind.v_now},
      {"v_past", &s.vwind.v_past},   {"w_now", &s.wwind.w_now},     {"w_past", &s.wwind.w_past},
      {"th_now", &s.ptemp.th_now},   {"th_past", &s.ptemp.th_past}, {"pi_now", &s.piprt.pi_now},
      {"pi_past", &s.piprt.pi_past},
  };
  // Writer and reader both take this branch from the state's switch, so a file made with ipressure
  // = 1 has nine more variables than one made without.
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
  // Without the surface heat flux the list is empty, and the file then has neither row nor any
  // check for one.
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

// The names become global attributes beside "d2t", "steps" and the namelist's, so a new entry
// needs a name none of those uses.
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
    // Without a precision, to_chars gives the shortest text that reads back as the same float, so
    // two values that differ in the last bit still look different in the message.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, *f).ptr;
    return std::string(buffer, end);
  }
  return "'" + std::get<std::string>(value) + "'";
}

// The namelist value the restart file was made with, as the state holds such values.
std::variant<int, float, std::string> recorded_value(const io::NetcdfFile& f, const std::string& attribute) {
  // The attribute's type picks the alternative of the variant, which same() compares first; a type
  // other than int or float is read as text.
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
  // An integer 1 and a real 1.0 count as different, as their alternatives differ.
  if (a.index() != b.index()) return false;
  // Reals compare by their bits: the continuation must compute what the run would have.
  if (const float* fa = std::get_if<float>(&a)) {
    // Unlike ==, this tells 0.0 from -0.0 and accepts a NaN with identical bits.
    return std::bit_cast<std::uint32_t>(*fa) == std::bit_cast<std::uint32_t>(std::get<float>(b));
  }
  return a == b;
}

void check_namelist(const ModelState& s, const io::NetcdfFile& f, const std::string& path) {
  // The loop runs over the continuation's namelist and stops at the first value that differs, so
  // the message names one variable even when several were changed.
  for (const NamelistValue& v : s.namelist_record.values) {
    if (may_change(v)) continue;
    // Restart files of older builds name the attribute "<group>.<name>".
    const std::string written = v.group + "." + v.name;
    const std::string current = run_attribute_name(v.group, v.name);
    // For nx of grid_run this looks for "grid_run_nx" first and falls back to "grid_run.nx".
    const auto recorded = recorded_value(f, f.has_attribute(NC_GLOBAL, current) ? current : written);
    if (!same(recorded, v.value)) {
      stop("cannot continue from " + path + ": the namelist sets " + written + " = " + shown(v.value) +
           ", the run was made with " + shown(recorded) +
           "; a continued run may change only casename, timend, plot and byteswap");
    }
  }
}

// FNV-1a over the bits of everything the continuation takes from the file,
// in the order written: a damaged or cut file does not pass for a restart.
class Checksum {
 public:
  void add(const void* data, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    // The product wraps modulo 2^64, as unsigned arithmetic does. The hash carries over from call
    // to call, so the sequence of bytes matters but not how it is split among calls.
    for (std::size_t n = 0; n < bytes; ++n) hash_ = (hash_ ^ p[n]) * 0x100000001b3ull;
  }
  void add_field(const Field2D& f, int nx, int nz) {
    // Rows count from 1, so + 1 reaches i = 1. Going row by row keeps whatever lies between nx and
    // the stride out of the hash.
    for (int k = 1; k <= nz; ++k) add(f.row(k) + 1, static_cast<std::size_t>(nx) * sizeof(float));
  }
  std::string text() const {
    char buffer[17];
    // Sixteen hex digits with leading zeros, plus the terminator, fill the buffer exactly; the
    // fixed width lets read_restart compare checksums as text.
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(hash_));
    return buffer;
  }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

// The checksum of the state a restart holds (after read_restart has filled it).
std::string state_checksum(ModelState& s, const RestartPoint& point) {
  // Called with the same state and point, this gives the same text before writing and after
  // reading. Anything new that a continuation takes from the file must be added here too, or
  // damage to it would go unnoticed.
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  Checksum c;
  for (const FieldEntry& e : restart_fields(s)) c.add_field(*e.field, nx, nz);
  for (const RowEntry& e : restart_rows(s)) c.add(e.row->data(), static_cast<std::size_t>(nx) * sizeof(float));
  for (const FloatEntry& e : restart_floats(s)) c.add(e.value, sizeof(float));
  for (const IntEntry& e : restart_ints(s)) c.add(e.value, sizeof(int));
  // The point's members are added one by one, so neither padding nor their order in the struct
  // enters the hash.
  c.add(&point.next_d2t, sizeof point.next_d2t);
  c.add(&point.steps, sizeof point.steps);
  c.add(&point.steps_since_output, sizeof point.steps_since_output);
  return c.text();
}

// The file's length in bytes as a text of fixed width, so that the value
// found after writing fits the place kept for it in the header.
std::string size_text(long long bytes) {
  char buffer[24];
  // A length of 1234567 becomes "00000000000001234567": twenty digits, enough for any positive
  // long long.
  std::snprintf(buffer, sizeof buffer, "%020lld", bytes);
  return buffer;
}

// The path is what gets examined; the name serves the error message, so that a staged file is
// reported under its final name.
long long file_size(const std::string& path, const std::string& name) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) fail_io("read", name, errno);
  return static_cast<long long>(st.st_size);
}

// Writes the file's own length into the place kept for it (the header does
// not grow, so the length stays what it was).
void record_file_size(const std::string& path, const std::string& name) {
  const std::string size = size_text(file_size(path, name));
  auto& nc = io::netcdf_library();
  int id = -1;
  int status = nc.nc_open(path.c_str(), NC_WRITE, &id);
  // The file is in data mode here, where NetCDF lets an attribute be overwritten if the new value
  // needs no more room than the old. Both values are twenty characters, so this succeeds without
  // redefining the header.
  if (status == NC_NOERR) status = nc.nc_put_att_text(id, NC_GLOBAL, "file_size", size.size(), size.data());
  // The file is closed even when the write failed, and id stays -1 when the open did. The first
  // error is the one reported, but a failing close counts as well, since buffered data may reach
  // the disk only then.
  const int closed = id >= 0 ? nc.nc_close(id) : NC_NOERR;
  if (status == NC_NOERR) status = closed;
  if (status != NC_NOERR) throw FatalError("cannot write " + name + ": " + nc.nc_strerror(status));
}

// A restart file is a regular file of the length it was written with; a FIFO
// or a device would block or feed the reader without end.
void check_restart_file(const std::string& path, const io::NetcdfFile& f) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) fail_io("open", path, errno);
  const long long size = static_cast<long long>(st.st_size);
  if (!f.has_attribute(NC_GLOBAL, "file_size") || !f.has_attribute(NC_GLOBAL, "checksum"))
    stop("cannot continue from " + path + ": the file carries no length or checksum (damaged, or not a kosa restart)");
  const std::string recorded = f.text_attribute(NC_GLOBAL, "file_size");
  // The texts are compared as they stand. A file whose length was never recorded still holds
  // twenty zeros and is refused here as well.
  if (recorded != size_text(size)) {
    stop("cannot continue from " + path + ": the file is damaged: it is " + std::to_string(size) +
         " bytes long, it was written " + std::to_string(std::strtoll(recorded.c_str(), nullptr, 10)) + " bytes long");
  }
}

}  // namespace

std::string restart_file_name(const ModelState& s) {
  const std::string nc = netcdf_file_name(s);
  // Cuts the three characters of ".nc": "storm.nc" gives "storm.restart.nc". The name from
  // netcdf_file_name has to end that way.
  return nc.substr(0, nc.size() - 3) + ".restart.nc";
}

void stage_restart(ModelState& s, const RestartPoint& point, const std::string& version, const std::string& path) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  io::StagedFile& staged = *s.units.restart;
  staged.create_for_library(io::resolve_output_path(path), path);
  const std::string& partial = staged.path();
  try {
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
    // Computed from the state and not from the file, so it can go into the header before any data
    // is written. The state must not change between here and the last write below.
    f.put_text(NC_GLOBAL, "checksum", state_checksum(s, point));
    // Holds the place that record_file_size fills once the length is known.
    f.put_text(NC_GLOBAL, "file_size", size_text(0));

    const int z_dim = f.define_dimension("z", static_cast<std::size_t>(nz));
    const int x_dim = f.define_dimension("x", static_cast<std::size_t>(nx));
    std::vector<std::pair<int, const Field2D*>> fields;
    for (const FieldEntry& e : restart_fields(s)) {
      // With x as the last dimension, its values lie next to each other in the file, as the rows
      // do in memory.
      const int var = f.define_variable(e.name, NC_FLOAT, {z_dim, x_dim});
      f.put_text(var, "long_name", std::string(e.name) + " at k = 1 .. nz, i = 1 .. nx, ghost points included");
      fields.emplace_back(var, e.field);
    }
    std::vector<std::pair<int, const Row*>> rows;
    for (const RowEntry& e : restart_rows(s)) rows.emplace_back(f.define_variable(e.name, NC_FLOAT, {x_dim}), e.row);
    // NetCDF takes data only after the definitions end, which is why the loops above collect
    // variable ids with their sources and the writing follows here.
    f.end_definitions();
    for (const auto& [var, field] : fields) {
      f.write_rows(var, static_cast<std::size_t>(nz), static_cast<std::size_t>(nx), field->stride(), field->data());
    }
    for (const auto& [var, row] : rows) f.write_floats(var, {0}, {static_cast<std::size_t>(nx)}, row->data());
    f.close();
    // Must come after close, when the library has written everything and the length is final, and
    // before finish, so that the completed file already carries it.
    record_file_size(partial, path);
    staged.finish();
  } catch (...) {
    // Nothing of a restart that failed stays on a disk that may be full.
    staged.discard();
    // Rethrown so that the caller learns of the failure; in write_restart it also skips the
    // commit, which would otherwise act on a discarded file.
    throw;
  }
}

// Needs a stage_restart that returned normally before it.
void commit_restart(ModelState& s) { s.units.restart->commit(); }

void write_restart(ModelState& s, const RestartPoint& point, const std::string& version, const std::string& path) {
  stage_restart(s, point, version, path);
  commit_restart(s);
}

RestartPoint read_restart(ModelState& s, const std::string& path) {
  {
    // Refused before the library opens it: a FIFO would block the open.
    struct stat st;
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (::stat(path.c_str(), &st) != 0) fail_io("open", path, errno);
    if (!S_ISREG(st.st_mode))
      stop("cannot continue from " + path + ": it is " + io::kind_of(st.st_mode) + ", not a regular file");
  }
  io::NetcdfFile f;
  f.open_for_reading(path);
  if (!f.has_attribute(NC_GLOBAL, "restart_format_version"))
    stop("cannot continue from " + path + ": no kosa restart file");
  const int format = f.int_attribute(NC_GLOBAL, "restart_format_version");
  // Checked before length and checksum, so that a file of another format is refused by its version
  // and not reported as damaged.
  if (format != kRestartFormatVersion) {
    stop("cannot continue from " + path + ": restart format version " + std::to_string(format) +
         ", this kosa reads version " + std::to_string(kRestartFormatVersion));
  }
  check_restart_file(path, f);
  check_namelist(s, f, path);
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  // The reads below ask for exactly nz rows of nx values, so the file's dimensions have to match
  // the state's first.
  if (f.dimension_length("x") != static_cast<std::size_t>(nx) ||
      f.dimension_length("z") != static_cast<std::size_t>(nz)) {
    stop("cannot continue from " + path + ": its grid is not the namelist's");
  }

  // From here on the state is overwritten, although the checksum is compared only at the end;
  // after a refusal there it must not be used for a run.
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
  const std::string recorded = f.text_attribute(NC_GLOBAL, "checksum");
  f.close();
  // The hash is taken over the state just filled, so it covers the reading as well as the file's
  // contents, and it needs point complete.
  if (state_checksum(s, point) != recorded)
    stop("cannot continue from " + path + ": the file is damaged: its checksum does not match its contents");
  return point;
}

}  // namespace kosa
