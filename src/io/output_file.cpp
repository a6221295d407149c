/*
 * Writes framed float records and whole texts to files that are renamed into place. Records gather
 * in buffer_; flush() or put() moves them to fd_, making the staged file when first needed, and
 * commit() renames that file once and notes its length in committed_bytes_, to which cut_back()
 * returns. Until the rename the descriptor in fd_ belongs to staged_; afterwards RecordFile must
 * close it itself. A text goes through stage() and then commit(), with no descriptor kept between
 * them.
 */
#include "io/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "io/output_path.h"
#include "io/stop.h"
#include "io/write_fully.h"

namespace kosa::io {

namespace {

constexpr std::size_t kBufferBytes = 1 << 20;

}  // namespace

// ---- the data file ----------------------------------------------------------

RecordFile::~RecordFile() {
  if (placed_ && fd_ >= 0) ::close(fd_);  // a file not in place is the staged one's
}

void RecordFile::open(const std::string& name) {
  // A file still open is committed and closed first; its buffer serves the new one.
  if (fd_ >= 0) close();
  name_ = name;
  target_ = resolve_output_path(name);
  check_output_path(name, target_);
  open_ = true;
  placed_ = false;
  committed_once_ = false;
  written_ = committed_bytes_ = 0;
  // Left uninitialised: a page of it is first touched when a record fills it.
  if (buffer_ == nullptr) buffer_ = std::make_unique_for_overwrite<char[]>(kBufferBytes);
  used_ = 0;
}

void RecordFile::create() {
  staged_.create(target_, name_);
  fd_ = staged_.fd();
  written_ = 0;
}

void RecordFile::write_record(const float* values, int count) {
  if (!open_) return;  // a file never opened, or closed, writes nothing
  const std::int32_t bytes = static_cast<std::int32_t>(count) * 4;
  const std::size_t payload = count > 0 ? static_cast<std::size_t>(bytes) : 0;
  const std::size_t n = 8 + payload;
  // Earlier records go out first, which keeps the order on the file even when this record bypasses
  // the buffer. With the 8 marker bytes, 262142 values fill the buffer exactly and 262143 go out
  // directly.
  if (used_ + n > kBufferBytes) flush();
  if (n > kBufferBytes) {  // a record larger than the whole buffer goes out on its own
    put(reinterpret_cast<const char*>(&bytes), 4);
    put(reinterpret_cast<const char*>(values), payload);
    put(reinterpret_cast<const char*>(&bytes), 4);
    return;
  }
  char* const out = buffer_.get() + used_;
  std::memcpy(out, &bytes, 4);
  if (payload > 0) std::memcpy(out + 4, values, payload);
  std::memcpy(out + 4 + payload, &bytes, 4);
  used_ += n;
  if (used_ >= kBufferBytes) flush();
}

void RecordFile::put(const char* bytes, std::size_t n) {
  if (fd_ < 0) create();
  write_or_fail(fd_, std::string_view(bytes, n), "write", name_);
  written_ += static_cast<off_t>(n);
}

void RecordFile::flush() {
  if (!open_) return;
  if (fd_ < 0) create();
  const std::size_t n = used_;
  // Emptied before the write: if that throws, a later flush() does not send the same bytes again.
  used_ = 0;
  write_or_fail(fd_, std::string_view(buffer_.get(), n), "write", name_);
  written_ += static_cast<off_t>(n);
}

void RecordFile::sync() {
  flush();
  if (!open_ || !placed_) return;  // a new file is synced as it takes its name
  if (::fdatasync(fd_) != 0) fail_io("write", name_, errno);
}

void RecordFile::put_in_place() {
  if (placed_ || !open_) return;
  if (fd_ < 0) create();
  fd_ = staged_.commit_keeping_open();
  placed_ = true;
}

void RecordFile::commit() {
  flush();
  put_in_place();
  // Set only after both steps succeed, so a throw leaves the previous mark for cut_back().
  committed_bytes_ = written_;
  committed_once_ = true;
}

// ftruncate() does not move the file offset, so the lseek() must follow it: the next record would
// otherwise land past the cut, behind a gap of zeros.
void RecordFile::cut_back() noexcept {
  used_ = 0;
  if (fd_ < 0) return;
  if (!placed_) {
    staged_.discard();
    fd_ = -1;
  } else if (!committed_once_) {
    ::close(fd_);
    fd_ = -1;
    ::unlink(target_.c_str());
  } else if (::ftruncate(fd_, committed_bytes_) == 0) {
    ::lseek(fd_, committed_bytes_, SEEK_SET);
    written_ = committed_bytes_;
  }
}

void RecordFile::close() {
  if (!open_) return;
  if (fd_ < 0 && used_ == 0) {  // nothing written: no file made
    open_ = false;
    return;
  }
  try {
    sync();
    commit();
  } catch (...) {
    cut_back();
    if (placed_ && fd_ >= 0) ::close(fd_);
    fd_ = -1;
    open_ = false;
    throw;
  }
  open_ = false;
  const int fd = fd_;
  // Cleared before the close, so that a failure thrown below leaves the destructor nothing to
  // close twice.
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) fail_io("close", name_, errno);
  if (const int error = sync_directory_of(target_); error != 0) fail_io("sync the directory of", name_, error);
}

// ---- the control file -------------------------------------------------------

void TextFile::open(const std::string& name) {
  discard();
  name_ = name;
  target_ = resolve_output_path(name);
  check_output_path(name, target_);
  open_ = true;
  committed_once_ = false;
}

void TextFile::stage(std::string_view text, bool synced) {
  staged_.create(target_, name_);
  staged_.write(text);
  // The first text is synced whatever the caller asks.
  staged_.finish(synced || !committed_once_);
}

void TextFile::commit() {
  if (!staged_.staged()) return;
  staged_.commit();
  committed_once_ = true;
}

void TextFile::discard() noexcept { staged_.discard(); }

void TextFile::remove_old() noexcept {
  if (open_) ::unlink(target_.c_str());
}

void TextFile::sync_directory() noexcept {
  if (!target_.empty()) sync_directory_of(target_);
}

void TextFile::close() {
  if (!open_) return;
  open_ = false;
  commit();
  sync_directory();
}

}  // namespace kosa::io
