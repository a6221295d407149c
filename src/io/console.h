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

  // Called before every write, for example to erase a progress line that
  // shares the terminal; nullptr removes it.
  void set_before_write(void (*hook)(void*), void* context) {
    before_write_ = hook;
    hook_context_ = context;
  }

  const std::string& text() const { return captured_; }
  // Room for `bytes` of captured text, so that records seldom allocate.
  void reserve(std::size_t bytes) { captured_.reserve(bytes); }
  void clear() { captured_.clear(); }

 private:
  void write_all(std::string_view a, std::string_view b);
  int fd_;
  std::string name_;
  std::string captured_;
  void (*before_write_)(void*) = nullptr;
  void* hook_context_ = nullptr;
};

}  // namespace kosa::io
