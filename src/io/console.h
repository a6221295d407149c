// Console streams: every record goes straight to its file descriptor, so the
// lines of standard output and standard error keep program order.
#pragma once

#include <string>
#include <string_view>

namespace kosa::io {

class Console {
 public:
  // Writes to an open descriptor (1 or 2); `name` appears in failure messages.
  Console(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  // Collects everything in text() instead; for tests.
  static Console capture() { return Console(-1, "captured output"); }

  // One record: the line, then carriage return and line feed.
  void record(std::string_view line);
  // Bytes as they are, no terminator (the stop line ends with a bare line feed).
  void raw(std::string_view bytes);

  const std::string& text() const { return captured_; }
  void clear() { captured_.clear(); }

 private:
  void write_all(std::string_view a, std::string_view b);
  int fd_;
  std::string name_;
  std::string captured_;
};

}  // namespace kosa::io
