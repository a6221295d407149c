/*
 * Holds one NetCDF file id and passes each operation to the library reached through
 * locked_netcdf_library(), turning failing status codes into FatalError. A writer calls create,
 * defines dimensions, then variables over the returned ids, then attributes, and calls
 * end_definitions before writing data; a reader calls open_for_reading and looks up variable ids
 * by name. The id and the name used in messages are the only state, and an id of -1 means no file
 * is open. The object returned by locked_netcdf_library() lasts to the end of the full expression,
 * so each call takes it afresh.
 */
#include "io/netcdf_file.h"

#include "io/netcdf_library.h"
#include "io/stop.h"

namespace kosa::io {

// The status is dropped because a destructor must not throw. After close() the id is -1, so the
// file is not closed twice.
NetcdfFile::~NetcdfFile() {
  if (id_ >= 0) locked_netcdf_library()->nc_close(id_);
}

// `operation` is worded to stand between "cannot " and the file name, as in "define a dimension
// in".
void NetcdfFile::check(int status, const char* operation) const {
  if (status == NC_NOERR) return;
  std::string msg = "cannot ";
  msg += operation;
  msg += ' ';
  msg += name_;
  msg += ": ";
  // Uses the plain netcdf_library(): callers run check inside the expression that made the locked
  // object, which still exists here.
  msg += netcdf_library().nc_strerror(status);
  throw FatalError(msg);
}

void NetcdfFile::create(const std::string& path, Format format, const std::string& name) {
  // Set before the first library call, so that a failed create can already name the file.
  name_ = name.empty() ? path : name;
  // A local id keeps id_ at -1 when nc_create fails, leaving the destructor nothing to close.
  int id = -1;
  check(locked_netcdf_library()->nc_create(
            path.c_str(), NC_CLOBBER | (format == Format::netcdf4 ? NC_NETCDF4 : NC_64BIT_OFFSET), &id),
        "create");
  // Stored before nc_set_fill, so that the destructor still closes the file if that call fails.
  id_ = id;
  // Every value is written before the file is read: no fill pass.
  int old_mode = 0;
  check(locked_netcdf_library()->nc_set_fill(id_, NC_NOFILL, &old_mode), "set up");
}

void NetcdfFile::open_for_reading(const std::string& name) {
  name_ = name;
  int id = -1;
  check(locked_netcdf_library()->nc_open(name.c_str(), NC_NOWRITE, &id), "open");
  id_ = id;
}

void NetcdfFile::close() {
  if (id_ < 0) return;
  const int id = id_;
  // Cleared before nc_close: if that fails, check throws and the destructor does not try the same
  // id again.
  id_ = -1;
  check(locked_netcdf_library()->nc_close(id), "close");
}

int NetcdfFile::define_dimension(const std::string& name, std::size_t length) {
  int dim = -1;
  check(locked_netcdf_library()->nc_def_dim(id_, name.c_str(), length == 0 ? NC_UNLIMITED : length, &dim),
        "define a dimension in");
  return dim;
}

// `dimensions` holds ids from define_dimension, slowest varying first; an empty list defines a
// scalar.
int NetcdfFile::define_variable(const std::string& name, int type, const std::vector<int>& dimensions) {
  int var = -1;
  check(locked_netcdf_library()->nc_def_var(id_, name.c_str(), type, static_cast<int>(dimensions.size()),
                                            dimensions.data(), &var),
        "define a variable in");
  return var;
}

// `chunk` needs one length per dimension of the variable, in the same order, since its size is not
// passed to the library.
void NetcdfFile::set_chunks_and_deflate(int variable, const std::vector<std::size_t>& chunk, int deflate_level) {
  check(locked_netcdf_library()->nc_def_var_chunking(id_, variable, NC_CHUNKED, chunk.data()), "set the chunks of");
  // The two ones turn on the shuffle filter, which groups bytes of equal significance and so helps
  // compression, and deflate itself.
  if (deflate_level > 0)
    check(locked_netcdf_library()->nc_def_var_deflate(id_, variable, 1, 1, deflate_level), "set the compression of");
}

// The length is passed explicitly and no terminating null is stored: "abc" takes 3 characters.
void NetcdfFile::put_text(int variable, const std::string& name, const std::string& value) {
  check(locked_netcdf_library()->nc_put_att_text(id_, variable, name.c_str(), value.size(), value.data()),
        "write an attribute to");
}

void NetcdfFile::put_int(int variable, const std::string& name, int value) {
  check(locked_netcdf_library()->nc_put_att_int(id_, variable, name.c_str(), NC_INT, 1, &value),
        "write an attribute to");
}

void NetcdfFile::put_float(int variable, const std::string& name, float value) {
  check(locked_netcdf_library()->nc_put_att_float(id_, variable, name.c_str(), NC_FLOAT, 1, &value),
        "write an attribute to");
}

// Stored as NC_DOUBLE, which float_attribute refuses to read back.
void NetcdfFile::put_double(int variable, const std::string& name, double value) {
  check(locked_netcdf_library()->nc_put_att_double(id_, variable, name.c_str(), NC_DOUBLE, 1, &value),
        "write an attribute to");
}

void NetcdfFile::end_definitions() { check(locked_netcdf_library()->nc_enddef(id_), "write the header of"); }

void NetcdfFile::redefine() { check(locked_netcdf_library()->nc_redef(id_), "change the header of"); }

// `start` and `count` need one entry per dimension; `values` is contiguous, last dimension
// fastest, and holds the product of the counts.
void NetcdfFile::write_floats(int variable, const std::vector<std::size_t>& start,
                              const std::vector<std::size_t>& count, const float* values) {
  check(locked_netcdf_library()->nc_put_vara_float(id_, variable, start.data(), count.data(), values), "write");
}

void NetcdfFile::write_doubles(int variable, const std::vector<std::size_t>& start,
                               const std::vector<std::size_t>& count, const double* values) {
  check(locked_netcdf_library()->nc_put_vara_double(id_, variable, start.data(), count.data(), values), "write");
}

void NetcdfFile::write_ints(int variable, const std::vector<std::size_t>& start, const std::vector<std::size_t>& count,
                            const int* values) {
  check(locked_netcdf_library()->nc_put_vara_int(id_, variable, start.data(), count.data(), values), "write");
}

void NetcdfFile::write_rows(int variable, std::size_t rows, std::size_t columns, std::ptrdiff_t row_stride,
                            const float* values) {
  const std::size_t start[2] = {0, 0}, count[2] = {rows, columns};
  // imap gives the distance in memory, in elements, between neighbours along each dimension, so
  // element (r, c) comes from values[r * row_stride + c]. With 2 rows, 3 columns and a stride of
  // 5, elements 0 to 2 and 5 to 7 are written and 3 and 4 are skipped.
  const std::ptrdiff_t stride[2] = {1, 1}, imap[2] = {row_stride, 1};
  check(locked_netcdf_library()->nc_put_varm_float(id_, variable, start, count, stride, imap, values), "write");
}

void NetcdfFile::read_rows(int variable, std::size_t rows, std::size_t columns, std::ptrdiff_t row_stride,
                           float* values) const {
  const std::size_t start[2] = {0, 0}, count[2] = {rows, columns};
  // The same mapping as in write_rows; elements between the end of one row and the start of the
  // next keep their contents.
  const std::ptrdiff_t stride[2] = {1, 1}, imap[2] = {row_stride, 1};
  check(locked_netcdf_library()->nc_get_varm_float(id_, variable, start, count, stride, imap, values), "read");
}

void NetcdfFile::sync() { check(locked_netcdf_library()->nc_sync(id_), "sync"); }

int NetcdfFile::variable(const std::string& name) const {
  int var = -1;
  const int status = locked_netcdf_library()->nc_inq_varid(id_, name.c_str(), &var);
  if (status != NC_NOERR) throw FatalError("cannot read " + name_ + ": it has no variable " + name);
  return var;
}

// Any status other than NC_NOERR gives false, so this does not throw on a failed lookup as
// variable() does.
bool NetcdfFile::has_variable(const std::string& name) const {
  int var = -1;
  return locked_netcdf_library()->nc_inq_varid(id_, name.c_str(), &var) == NC_NOERR;
}

std::size_t NetcdfFile::dimension_length(const std::string& name) const {
  int dim = -1;
  if (locked_netcdf_library()->nc_inq_dimid(id_, name.c_str(), &dim) != NC_NOERR) {
    throw FatalError("cannot read " + name_ + ": it has no dimension " + name);
  }
  std::size_t length = 0;
  // For an unlimited dimension this is the number of records written so far.
  check(locked_netcdf_library()->nc_inq_dimlen(id_, dim, &length), "read");
  return length;
}

// Lengths come in the order that `start` and `count` use; a scalar gives an empty vector. A
// variable over an unlimited dimension with 4 records and fixed ones of 10 and 20 gives {4, 10,
// 20}.
std::vector<std::size_t> NetcdfFile::variable_shape(int variable) const {
  int ndims = 0;
  // The rank is needed first, because nc_inq_vardimid fills an array that must already have room
  // for every id.
  check(locked_netcdf_library()->nc_inq_varndims(id_, variable, &ndims), "read");
  std::vector<int> dims(static_cast<std::size_t>(ndims));
  check(locked_netcdf_library()->nc_inq_vardimid(id_, variable, dims.data()), "read");
  std::vector<std::size_t> shape;
  for (int d : dims) {
    std::size_t length = 0;
    check(locked_netcdf_library()->nc_inq_dimlen(id_, d, &length), "read");
    shape.push_back(length);
  }
  return shape;
}

void NetcdfFile::read_floats(int variable, const std::vector<std::size_t>& start, const std::vector<std::size_t>& count,
                             float* values) const {
  check(locked_netcdf_library()->nc_get_vara_float(id_, variable, start.data(), count.data(), values), "read");
}

void NetcdfFile::read_ints(int variable, const std::vector<std::size_t>& start, const std::vector<std::size_t>& count,
                           int* values) const {
  check(locked_netcdf_library()->nc_get_vara_int(id_, variable, start.data(), count.data(), values), "read");
}

// The null pointers tell the library that type and length are not wanted.
bool NetcdfFile::has_attribute(int variable, const std::string& name) const {
  return locked_netcdf_library()->nc_inq_att(id_, variable, name.c_str(), nullptr, nullptr) == NC_NOERR;
}

int NetcdfFile::attribute_type(int variable, const std::string& name) const {
  nc_type type = NC_NAT;
  std::size_t length = 0;
  if (locked_netcdf_library()->nc_inq_att(id_, variable, name.c_str(), &type, &length) != NC_NOERR) {
    throw FatalError("cannot read " + name_ + ": it has no attribute " + name);
  }
  return type;
}

std::string NetcdfFile::text_attribute(int variable, const std::string& name) const {
  nc_type type = NC_NAT;
  std::size_t length = 0;
  // Only NC_CHAR passes; a NetCDF-4 string attribute (NC_STRING) is refused, as nc_get_att_text
  // cannot read it.
  if (locked_netcdf_library()->nc_inq_att(id_, variable, name.c_str(), &type, &length) != NC_NOERR || type != NC_CHAR) {
    throw FatalError("cannot read " + name_ + ": it has no text attribute " + name);
  }
  // Sized from the stored length, since the library adds no terminator; nulls stored in the
  // attribute stay in the result.
  std::string value(length, '\0');
  check(locked_netcdf_library()->nc_get_att_text(id_, variable, name.c_str(), value.data()), "read");
  return value;
}

template <typename T, typename Get>
T NetcdfFile::scalar_attribute(int variable, const std::string& name, int want, const char* kind, Get get) const {
  nc_type type = NC_NAT;
  std::size_t length = 0;
  // The length must be 1 because `get` writes every element of the attribute, and `value` has room
  // for one. The exact type match rules out silent conversion: an NC_DOUBLE attribute is refused
  // where NC_FLOAT is wanted.
  if (locked_netcdf_library()->nc_inq_att(id_, variable, name.c_str(), &type, &length) != NC_NOERR || type != want ||
      length != 1) {
    throw FatalError("cannot read " + name_ + ": it has no " + kind + " attribute " + name);
  }
  T value{};
  // `get` is a pointer to a member of NetcdfLibrary. The built-in ->* needs a raw pointer, hence
  // the explicit operator->() call; the locked object lasts until check returns.
  check((locked_netcdf_library().operator->()->*get)(id_, variable, name.c_str(), &value), "read");
  return value;
}

int NetcdfFile::int_attribute(int variable, const std::string& name) const {
  return scalar_attribute<int>(variable, name, NC_INT, "integer", &NetcdfLibrary::nc_get_att_int);
}

float NetcdfFile::float_attribute(int variable, const std::string& name) const {
  return scalar_attribute<float>(variable, name, NC_FLOAT, "real", &NetcdfLibrary::nc_get_att_float);
}

}  // namespace kosa::io
