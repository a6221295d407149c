// The NetCDF output file of a run: a series of output times, each the same
// list of (time, z, x) fields.
//
// The fields of one output time arrive one after another in the order their
// variables were given, level by level, and are copied into a buffer of one
// whole output time; end_time() closes the time with its time value.
// Nothing of it reaches the file before commit(), which the output time's
// commit calls once the GrADS pair's new texts are complete on disk and
// before they take their names: a time the pair does not get is never
// written.
//
// commit() hands the buffer to the series' own writer thread, which writes
// (compresses) and syncs it while the run steps on; the next output time
// fills the other of two buffers.  The first commit waits for its write, which
// names the file, so that the name is taken before the pair takes its own.  A commit
// first waits for the write before it, and a failure of that write is
// thrown there (or by finish() or close()), so the run ends at its next
// output time at the latest.  The file thus holds every committed output
// time but the last, which is on its way, and all of them once finish()
// returns.
//
// The file is staged as every output file of a run is (io/staged_file.h):
// made beside the file it replaces, it is synced and renamed into place
// once its first output time is in it, so that an older file of that name
// stays as it was until then, and a run that ends before any output leaves
// none; closing it syncs its directory.  The buffers and the thread are made
// once, when the series begins: output inside the time loop allocates
// nothing.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "io/netcdf_file.h"
#include "io/staged_file.h"

namespace kosa::io {

class NetcdfSeries {
 public:
  NetcdfFile& file() { return file_; }
  bool is_open() const { return file_.is_open(); }
  // Creates the file, staged beside `name` (links followed) until its first output time.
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
  // The output time ended last goes to the writer (see above).
  void commit();
  // Waits until every committed output time is in the file, synced; throws
  // the writer's failure.
  void finish();
  // Output times committed.
  std::size_t times_written() const { return times_; }
  // Finishes and closes the file; one without an output time is removed.
  // The writer's failure, if any, is thrown after the file is closed.
  void close();

  NetcdfSeries() = default;
  NetcdfSeries(const NetcdfSeries&) = delete;
  NetcdfSeries& operator=(const NetcdfSeries&) = delete;
  ~NetcdfSeries();

 private:
  void write_loop();
  void write_time(const float* values, std::size_t index, double time);
  void stop_writer() noexcept;

  NetcdfFile file_;
  StagedFile staging_;  // the file until its first output time is in place
  std::string name_;    // its name in messages
  std::vector<int> fields_;
  int time_variable_ = -1;
  std::size_t columns_ = 0, levels_ = 0;
  // Two buffers of one output time (every field, level by level): the run
  // fills one while the writer writes the other.
  std::vector<float> buffers_[2];
  int filling_ = 0;
  std::size_t next_field_ = 0;
  double time_ = 0.0;    // of the output time being filled
  bool staged_ = false;  // the filled buffer holds a complete output time not yet committed
  std::size_t times_ = 0;

  // Shared with the writer thread, under mutex_.
  std::thread writer_;
  std::mutex mutex_;
  std::condition_variable wake_;  // a time to write, or the end
  std::condition_variable done_;  // a write finished
  bool pending_ = false;          // buffers_[pending_buffer_] waits for the writer, or is written
  int pending_buffer_ = 0;
  std::size_t pending_index_ = 0;
  double pending_time_ = 0.0;
  bool quit_ = false;
  std::string failure_;  // the writer's failure, empty while all is well
};

}  // namespace kosa::io
