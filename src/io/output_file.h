// The two output files of a run, each replacing a file of its name only when
// it has something complete to put there.
//
// Opening names the file and checks the place (io/output_path.h) but changes
// nothing on disk.  What is written goes to a new file beside the old one
// (io/staged_file.h); it takes the old file's name when it is first made
// complete, so a run that ends before then leaves an older file as it was.  Every failure of the operating system ends
// the run with a FatalError naming the file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "io/staged_file.h"

namespace kosa::io {

// The data file: unformatted sequential records, each framed by its length in
// bytes as a 4-byte integer before and after the data, in machine byte order.
// Records are appended; commit() marks everything written so far as complete,
// and cut_back() returns the file to the last such mark.
class RecordFile {
 public:
  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();  // removes a new file never put in place; never fails

  void open(const std::string& name);
  bool is_open() const { return open_; }
  const std::string& name() const { return name_; }

  void write_record(const float* values, int count);
  // Everything appended so far, out of the buffer and on the file.
  void flush();
  // flush(), and the file's data on the disk.
  void sync();
  // Puts the new file in the old one's place (on the first call only).
  void put_in_place();
  // Flushed and in place: the file's whole length is complete.
  void commit();
  bool committed_any() const { return committed_once_; }
  // Back to the last commit, never failing: the file is cut there, or, when
  // nothing was ever committed, removed (and an old file untouched, unless
  // this one had already taken its place).
  void cut_back() noexcept;
  // Commits and closes.
  void close();

 private:
  void create();
  void put(const char* bytes, std::size_t n);  // straight to the file
  StagedFile staged_;                          // the new file while it is not in place
  int fd_ = -1;
  bool open_ = false;
  bool placed_ = false;
  bool committed_once_ = false;
  std::string name_;    // as the configuration names it, for messages
  std::string target_;  // the file it becomes (links followed)
  off_t written_ = 0;   // bytes on the file, the buffer not included
  off_t committed_bytes_ = 0;
  std::unique_ptr<char[]> buffer_;  // records not yet on the file, the first used_ bytes
  std::size_t used_ = 0;
};

// The control file: text of CR LF records, always written whole.  stage()
// writes a complete new text beside the file, commit() renames it over the
// file in one step, so a reader sees either the old text or the new one.
class TextFile {
 public:
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile() { discard(); }

  void open(const std::string& name);
  bool is_open() const { return open_; }
  const std::string& name() const { return name_; }

  // A new complete text beside the file; synced when `synced` (see
  // StagedFile::finish), which the first and the last text of a run are.
  void stage(std::string_view text, bool synced = true);
  void commit();
  // stage() and commit() in one.
  void replace(std::string_view text) {
    stage(text);
    commit();
  }
  // Removes a staged text; never fails.
  void discard() noexcept;
  bool committed_any() const { return committed_once_; }
  // Removes the file of this name (an old control file must not describe a
  // new data file); never fails.
  void remove_old() noexcept;
  // The directory holding the file synced: the last rename survives a crash.
  void sync_directory() noexcept;
  // Commits a staged text and closes.
  void close();

 private:
  bool open_ = false;
  bool committed_once_ = false;
  std::string name_;
  std::string target_;
  StagedFile staged_;  // the new text until it is committed
};

}  // namespace kosa::io
