// The NetCDF output file of a run: a series of output times, each the same
// list of (time, z, x) fields.
//
// The file is made under a temporary name and takes its own name when its
// first output time is complete, so that an older file of that name stays
// as it was until then, and a run that ends before any output leaves none.
//
// The fields of one output time arrive one after another in the order their
// variables were given, level by level; end_time() writes the time value and
// syncs, so the file on disk holds every complete output time so far.  The
// field buffer is sized once, when the series begins: output inside the time
// loop allocates nothing.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "io/netcdf_file.h"

namespace kosa::io {

class NetcdfSeries {
 public:
  NetcdfFile& file() { return file_; }
  bool is_open() const { return file_.is_open(); }
  // Creates the file under a temporary name beside `name`.
  void create(const std::string& name);

  // After the definitions: the field variables in output order, the time
  // variable, and the size of one level (columns) and of one field (levels).
  void begin(std::vector<int> fields, int time_variable, int columns, int levels);
  // One level of the current field, `columns` values; level 0 first.
  void put_level(int level, const float* values);
  // The current field is complete: written at the current time.
  void end_field();
  // The current time is complete: its time value is written and the file synced.
  void end_time(double time);
  std::size_t times_written() const { return times_; }
  // Closes the file; one without an output time is removed.
  void close();

 private:
  NetcdfFile file_;
  std::string name_;  // the name it takes at its first output time
  std::vector<int> fields_;
  int time_variable_ = -1;
  std::size_t columns_ = 0, levels_ = 0;
  std::vector<float> buffer_;
  std::size_t next_field_ = 0;
  std::size_t times_ = 0;
};

}  // namespace kosa::io
