// A NetCDF-4 file through the NetCDF C library, for writing and reading.
//
// A thin owner of one file id: every failure of the library ends the run
// with a FatalError "cannot <operation> <file>: <the library's reason>", as
// the other output files do.  Variables and attributes are named as the
// library names them; ids are the library's.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kosa::io {

class NetcdfFile {
 public:
  NetcdfFile() = default;
  NetcdfFile(const NetcdfFile&) = delete;
  NetcdfFile& operator=(const NetcdfFile&) = delete;
  ~NetcdfFile();  // closes quietly; call close() to learn of failures

  // A new file at `path` (an existing one is replaced), in define mode:
  // NetCDF-4 (HDF5, with chunks and compression), or the classic format with
  // 64-bit offsets, which is quicker to make and needs neither.  Messages
  // name it `name` (the file a staged `path` is to become), else `path`.
  enum class Format { netcdf4, classic };
  void create(const std::string& path, Format format = Format::netcdf4, const std::string& name = "");
  // An existing file, read only.
  void open_for_reading(const std::string& name);
  bool is_open() const { return id_ >= 0; }
  const std::string& name() const { return name_; }
  void close();

  // Define mode.
  int define_dimension(const std::string& name, std::size_t length);  // 0: unlimited
  int define_variable(const std::string& name, int type, const std::vector<int>& dimensions);
  // Chunks of one whole field per time; deflate level 0 leaves it uncompressed.
  void set_chunks_and_deflate(int variable, const std::vector<std::size_t>& chunk, int deflate_level);
  void put_text(int variable, const std::string& name, const std::string& value);  // NC_GLOBAL for the file
  void put_int(int variable, const std::string& name, int value);
  void put_float(int variable, const std::string& name, float value);
  void put_double(int variable, const std::string& name, double value);
  void end_definitions();
  // Back to define mode (to change an attribute), then data mode again.
  void redefine();

  // Data mode.
  void write_floats(int variable, const std::vector<std::size_t>& start, const std::vector<std::size_t>& count,
                    const float* values);
  void write_doubles(int variable, const std::vector<std::size_t>& start, const std::vector<std::size_t>& count,
                     const double* values);
  void write_ints(int variable, const std::vector<std::size_t>& start, const std::vector<std::size_t>& count,
                  const int* values);
  // A 2-D variable (rows, columns) from rows `row_stride` floats apart in memory.
  void write_rows(int variable, std::size_t rows, std::size_t columns, std::ptrdiff_t row_stride, const float* values);
  void sync();

  // Reading.
  int variable(const std::string& name) const;  // fails when absent
  bool has_variable(const std::string& name) const;
  std::size_t dimension_length(const std::string& name) const;
  std::vector<std::size_t> variable_shape(int variable) const;
  void read_floats(int variable, const std::vector<std::size_t>& start, const std::vector<std::size_t>& count,
                   float* values) const;
  void read_ints(int variable, const std::vector<std::size_t>& start, const std::vector<std::size_t>& count,
                 int* values) const;
  void read_rows(int variable, std::size_t rows, std::size_t columns, std::ptrdiff_t row_stride, float* values) const;
  bool has_attribute(int variable, const std::string& name) const;
  std::string text_attribute(int variable, const std::string& name) const;
  int int_attribute(int variable, const std::string& name) const;
  float float_attribute(int variable, const std::string& name) const;
  // The type of an attribute (NC_CHAR, NC_INT, NC_FLOAT, ...).
  int attribute_type(int variable, const std::string& name) const;

 private:
  void check(int status, const char* operation) const;
  // A one-valued attribute of type `want` (NC_INT, NC_FLOAT) read by the
  // library's `get`; `kind` names the type in the refusal.
  template <typename T, typename Get>
  T scalar_attribute(int variable, const std::string& name, int want, const char* kind, Get get) const;

  int id_ = -1;
  std::string name_;
};

}  // namespace kosa::io
