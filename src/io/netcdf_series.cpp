#include "io/netcdf_series.h"

#include <algorithm>
#include <string>
#include <utility>

#include "io/netcdf_library.h"
#include "io/output_path.h"
#include "io/stop.h"

namespace kosa::io {

void NetcdfSeries::create(const std::string& name) {
  name_ = name;
  staging_.create_for_library(resolve_output_path(name), name);
  try {
    file_.create(staging_.path(), NetcdfFile::Format::netcdf4, name);
  } catch (...) {
    staging_.discard();
    throw;
  }
}

NetcdfSeries::~NetcdfSeries() { stop_writer(); }

void NetcdfSeries::stop_writer() noexcept {
  if (!writer_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_one();
  writer_.join();
}

void NetcdfSeries::finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return !pending_; });
  if (!failure_.empty()) throw FatalError(failure_);
}

void NetcdfSeries::close() {
  if (!file_.is_open()) return;
  stop_writer();  // after the write in hand, if any
  const std::string failure = failure_;
  if (staging_.staged()) {
    // No output time was put in place: nothing to keep.
    try {
      file_.close();
    } catch (const FatalError&) {
    }
    staging_.discard();
  } else if (failure.empty()) {
    file_.close();
    if (const int error = sync_directory_of(staging_.target()); error != 0)
      fail_io("sync the directory of", name_, error);
  } else {
    try {
      file_.close();
    } catch (const FatalError&) {
      // The writer's failure is the one reported.
    }
  }
  if (!failure.empty()) throw FatalError(failure);
}

void NetcdfSeries::begin(std::vector<int> fields, int time_variable, int columns, int levels) {
  fields_ = std::move(fields);
  time_variable_ = time_variable;
  columns_ = static_cast<std::size_t>(std::max(columns, 0));
  levels_ = static_cast<std::size_t>(std::max(levels, 0));
  for (std::vector<float>& b : buffers_) b.assign(fields_.size() * columns_ * levels_, 0.0f);
  filling_ = 0;
  next_field_ = 0;
  staged_ = false;
  times_ = 0;
  pending_ = false;
  quit_ = false;
  failure_.clear();
  if (!writer_.joinable()) writer_ = std::thread(&NetcdfSeries::write_loop, this);
}

void NetcdfSeries::put_level(int level, const float* values) {
  // More fields than variables would be a writer that disagrees with the
  // definitions: refuse rather than write a field under another's name.
  if (next_field_ >= fields_.size()) {
    throw FatalError("cannot write " + name_ + ": more fields in an output time than it defines");
  }
  const std::size_t at = (next_field_ * levels_ + static_cast<std::size_t>(level)) * columns_;
  std::copy(values, values + columns_, buffers_[filling_].begin() + static_cast<std::ptrdiff_t>(at));
}

void NetcdfSeries::end_field() {
  if (next_field_ >= fields_.size()) {
    throw FatalError("cannot write " + name_ + ": more fields in an output time than it defines");
  }
  ++next_field_;
}

void NetcdfSeries::end_time(double time) {
  if (next_field_ != fields_.size()) {
    throw FatalError("cannot write " + name_ + ": " + std::to_string(next_field_) + " fields in an output time, " +
                     std::to_string(fields_.size()) + " defined");
  }
  time_ = time;
  staged_ = true;
  next_field_ = 0;
}

void NetcdfSeries::commit() {
  if (!staged_) return;
  staged_ = false;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return !pending_; });
    if (!failure_.empty()) throw FatalError(failure_);
    pending_buffer_ = filling_;
    pending_index_ = times_;
    pending_time_ = time_;
    pending_ = true;
  }
  wake_.notify_one();
  filling_ = 1 - filling_;
  ++times_;
  // The first time names the file: that happens here, before the pair takes
  // its own names, so that a pair that fails to commit it leaves an older
  // file of the name as it was.
  if (times_ == 1) finish();
}

void NetcdfSeries::write_loop() {
  quiet_netcdf_errors_on_this_thread();
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return pending_ || quit_; });
    if (!pending_) {
      lock.unlock();
      clear_netcdf_errors_on_this_thread();
      return;
    }
    const float* values = buffers_[pending_buffer_].data();
    const std::size_t index = pending_index_;
    const double time = pending_time_;
    std::string failure;
    lock.unlock();
    try {
      write_time(values, index, time);
    } catch (const FatalError& e) {
      failure = e.what();
    }
    lock.lock();
    if (failure_.empty()) failure_ = failure;
    pending_ = false;
    done_.notify_all();
  }
}

void NetcdfSeries::write_time(const float* values, std::size_t index, double time) {
  // After a failure the file is left as it is: nothing more is written.
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failure_.empty()) return;
  }
  const std::size_t field = levels_ * columns_;
  for (std::size_t f = 0; f < fields_.size(); ++f) {
    file_.write_floats(fields_[f], {index, 0, 0}, {1, levels_, columns_}, values + f * field);
  }
  file_.write_doubles(time_variable_, {index}, {1}, &time);
  file_.sync();
  if (staging_.staged()) {
    // The first output time: synced to the disk, then the file takes its name.
    staging_.finish();
    staging_.commit();
  }
}

}  // namespace kosa::io
