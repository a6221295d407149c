// The NetCDF output file of a run: a series of output times, each the same
// list of (time, z, x) fields.
//
// The fields of one output time arrive one after another in the order their
// variables were given, level by level, and are kept in a buffer of one whole
// output time; end_time() closes the time with its time value.  Nothing of
// it reaches the file before commit(), which the output time's commit calls
// once the GrADS pair's new texts are complete on disk and before they take
// their names: a time the pair does not get is never written, and the file
// on disk holds every committed output time, synced.
//
// The file is made under a temporary name and takes its own name at its
// first commit, so that an older file of that name stays as it was until
// then, and a run that ends before any output leaves none.  The buffer is
// sized once, when the series begins: output inside the time loop
// allocates nothing.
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
  // The current field is complete.
  void end_field();
  // The current output time is complete, at model time `time`.
  void end_time(double time);
  // The output time ended last is written and synced (and the file named,
  // the first time).
  void commit();
  // Output times committed.
  std::size_t times_written() const { return times_; }
  // Closes the file; one without an output time is removed.
  void close();

 private:
  NetcdfFile file_;
  std::string name_;  // the name it takes at its first output time
  std::vector<int> fields_;
  int time_variable_ = -1;
  std::size_t columns_ = 0, levels_ = 0;
  std::vector<float> buffer_;  // one output time: every field, level by level
  std::size_t next_field_ = 0;
  double time_ = 0.0;    // of the output time in the buffer
  bool staged_ = false;  // the buffer holds a complete output time not yet committed
  std::size_t times_ = 0;
};

}  // namespace kosa::io
