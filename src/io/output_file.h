// A buffered output file opened by name in the working directory.
//
// Opening creates the file when it is absent and leaves an existing file as it
// is; the first record written cuts the file behind itself, so nothing of an
// older, longer file survives, while a run that writes nothing leaves an old
// file untouched.  Every failure of the operating system (open, write, the
// final flush, close) ends the run with a FatalError naming the file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kosa::io {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // closes quietly; call close() to learn of failures

  void open(const std::string& name);
  bool is_open() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }

  void append(const void* bytes, std::size_t n);
  // Marks the end of a record; the first one cuts the file at this point.
  void end_record();
  void flush();
  void close();

 private:
  int fd_ = -1;
  std::string name_;
  std::vector<char> buffer_;
  bool cut_done_ = false;
};

// The control file: formatted records, each ended by carriage return and line feed.
class TextFile {
 public:
  void open(const std::string& name) { file_.open(name); }
  bool is_open() const { return file_.is_open(); }
  void record(std::string_view line);
  void close() { file_.close(); }

 private:
  OutputFile file_;
};

// The data file: unformatted sequential records, each framed by its length in
// bytes as a 4-byte integer before and after the data, in machine byte order.
class RecordFile {
 public:
  void open(const std::string& name) { file_.open(name); }
  bool is_open() const { return file_.is_open(); }
  void write_record(const float* values, int count);
  // Everything written so far, out of the buffer and on the file.
  void flush() { file_.flush(); }
  void close() { file_.close(); }

 private:
  OutputFile file_;
};

}  // namespace kosa::io
