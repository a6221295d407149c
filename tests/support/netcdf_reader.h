// Reads a NetCDF file back through the NetCDF C library itself, for tests.
#pragma once

#include <netcdf.h>

#include <cstddef>
#include <string>
#include <vector>

namespace kosa::test {

// Opens the file once, read-only, and holds its id until destruction, so a test can ask many
// questions of one open file. Names become ids through dimension() and variable(), and field()
// uses both to size and read one output time. The queries do not look at ok(), so check it before
// trusting an answer. Copying is deleted because two owners would close the same id.
class NetcdfReader {
 public:
  explicit NetcdfReader(const std::string& path) { ok_ = nc_open(path.c_str(), NC_NOWRITE, &id_) == NC_NOERR; }
  ~NetcdfReader() {
    if (ok_) nc_close(id_);
  }
  NetcdfReader(const NetcdfReader&) = delete;
  NetcdfReader& operator=(const NetcdfReader&) = delete;

  bool ok() const { return ok_; }
  int id() const { return id_; }

  std::size_t dimension(const std::string& name) const {
    int dim = -1;
    std::size_t n = 0;
    // An unknown name gives 0, the same answer as a record dimension that has no records yet.
    if (nc_inq_dimid(id_, name.c_str(), &dim) != NC_NOERR) return 0;
    nc_inq_dimlen(id_, dim, &n);
    return n;
  }
  int variable(const std::string& name) const {
    int var = -1;
    return nc_inq_varid(id_, name.c_str(), &var) == NC_NOERR ? var : -1;
  }
  // The variables over (time, z, x), in the order of the file.
  std::vector<std::string> fields() const {
    int n = 0;
    nc_inq_nvars(id_, &n);
    std::vector<std::string> names;
    for (int v = 0; v < n; ++v) {
      int ndims = 0;
      nc_inq_varndims(id_, v, &ndims);
      // Rank alone decides: the dimension names are not compared, and one-dimensional coordinate
      // variables drop out here.
      if (ndims != 3) continue;
      char name[NC_MAX_NAME + 1];
      nc_inq_varname(id_, v, name);
      names.emplace_back(name);
    }
    return names;
  }
  // One output time of a field, z outer, x inner.
  std::vector<float> field(const std::string& name, std::size_t time) const {
    const std::size_t nz = dimension("z"), nx = dimension("x");
    std::vector<float> values(nz * nx);
    // With nz = 3 and nx = 4, time 2 reads 12 values from {2, 0, 0}, and row k, column i lands at
    // k * 4 + i.
    const std::size_t start[3] = {time, 0, 0}, count[3] = {1, nz, nx};
    nc_get_vara_float(id_, variable(name), start, count, values.data());
    return values;
  }
  std::vector<double> doubles(const std::string& name) const {
    const int var = variable(name);
    int dim = -1;
    // The library writes one id per dimension and there is room for one, so the variable must be
    // one-dimensional.
    nc_inq_vardimid(id_, var, &dim);
    std::size_t n = 0;
    nc_inq_dimlen(id_, dim, &n);
    std::vector<double> values(n);
    nc_get_var_double(id_, var, values.data());
    return values;
  }
  std::string text(const std::string& variable_name, const std::string& attribute) const {
    const int var = variable_name.empty() ? NC_GLOBAL : variable(variable_name);
    std::size_t n = 0;
    nc_type type = NC_NAT;
    if (nc_inq_att(id_, var, attribute.c_str(), &type, &n) != NC_NOERR || type != NC_CHAR) return "<none>";
    std::string value(n, '\0');
    nc_get_att_text(id_, var, attribute.c_str(), value.data());
    return value;
  }
  bool has_attribute(const std::string& variable_name, const std::string& attribute) const {
    const int var = variable_name.empty() ? NC_GLOBAL : variable(variable_name);
    return nc_inq_att(id_, var, attribute.c_str(), nullptr, nullptr) == NC_NOERR;
  }
  double number(const std::string& variable_name, const std::string& attribute) const {
    const int var = variable_name.empty() ? NC_GLOBAL : variable(variable_name);
    // Stays -999 when the attribute is missing or is text.
    double value = -999.0;
    nc_get_att_double(id_, var, attribute.c_str(), &value);
    return value;
  }
  nc_type attribute_type(const std::string& attribute) const {
    nc_type type = NC_NAT;
    nc_inq_atttype(id_, NC_GLOBAL, attribute.c_str(), &type);
    return type;
  }

 private:
  int id_ = -1;
  bool ok_ = false;
};

}  // namespace kosa::test
