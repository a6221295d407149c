#include "io/netcdf_series.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "io/stop.h"

namespace kosa::io {

void NetcdfSeries::create(const std::string& name) {
  name_ = name;
  file_.create(name + ".partial");
}

void NetcdfSeries::close() {
  if (!file_.is_open()) return;
  const std::string partial = file_.name();
  const bool unnamed = partial != name_;
  if (unnamed) {
    // No output time was written: nothing to keep.
    try {
      file_.close();
    } catch (const FatalError&) {
    }
    std::remove(partial.c_str());
    return;
  }
  file_.close();
}

void NetcdfSeries::begin(std::vector<int> fields, int time_variable, int columns, int levels) {
  fields_ = std::move(fields);
  time_variable_ = time_variable;
  columns_ = static_cast<std::size_t>(std::max(columns, 0));
  levels_ = static_cast<std::size_t>(std::max(levels, 0));
  buffer_.assign(fields_.size() * columns_ * levels_, 0.0f);
  next_field_ = 0;
  staged_ = false;
  times_ = 0;
}

void NetcdfSeries::put_level(int level, const float* values) {
  // More fields than variables would be a writer that disagrees with the
  // definitions: refuse rather than write a field under another's name.
  if (next_field_ >= fields_.size()) {
    throw FatalError("cannot write " + file_.name() + ": more fields in an output time than it defines");
  }
  const std::size_t at = (next_field_ * levels_ + static_cast<std::size_t>(level)) * columns_;
  std::copy(values, values + columns_, buffer_.begin() + static_cast<std::ptrdiff_t>(at));
}

void NetcdfSeries::end_field() {
  if (next_field_ >= fields_.size()) {
    throw FatalError("cannot write " + file_.name() + ": more fields in an output time than it defines");
  }
  ++next_field_;
}

void NetcdfSeries::end_time(double time) {
  if (next_field_ != fields_.size()) {
    throw FatalError("cannot write " + file_.name() + ": " + std::to_string(next_field_) +
                     " fields in an output time, " + std::to_string(fields_.size()) + " defined");
  }
  time_ = time;
  staged_ = true;
  next_field_ = 0;
}

void NetcdfSeries::commit() {
  if (!staged_) return;
  staged_ = false;
  for (std::size_t f = 0; f < fields_.size(); ++f) {
    file_.write_floats(fields_[f], {times_, 0, 0}, {1, levels_, columns_}, buffer_.data() + f * levels_ * columns_);
  }
  file_.write_doubles(time_variable_, {times_}, {1}, &time_);
  file_.sync();
  if (times_ == 0 && file_.name() != name_) file_.rename_to(name_);
  ++times_;
}

}  // namespace kosa::io
