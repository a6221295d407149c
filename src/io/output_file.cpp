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

namespace kosa::io {

namespace {

constexpr std::size_t kBufferBytes = 1 << 20;

// Writes all of `bytes`; false with errno set on failure.
bool write_all(int fd, const char* bytes, std::size_t n) {
  while (n > 0) {
    const ssize_t done = ::write(fd, bytes, n);
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += done;
    n -= static_cast<std::size_t>(done);
  }
  return true;
}

void rename_into(const std::string& from, const std::string& target, const std::string& name) {
  const int error = replace_file(from, target);
  if (error != 0) fail_io("replace", name, error);
}

}  // namespace

int create_beside(const std::string& target, const std::string& name, std::string& path) {
  struct stat old;
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  const std::string stem = target + "." + std::to_string(::getpid());
  for (int n = 0;; ++n) {
    path = stem + (n == 0 ? std::string() : "." + std::to_string(n)) + ".tmp";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (replacing) ::fchmod(fd, old.st_mode & 07777);  // at worst the usual permissions
      return fd;
    }
    if (errno != EEXIST || n == 100) fail_io("create a new file for", name, errno);
  }
}

int replace_file(const std::string& from, const std::string& target) {
  // A plain rename, on purpose.  Renamed over an existing file, ext4 starts
  // writing the new file out at once (auto_da_alloc), so that a crash of the
  // machine soon after leaves the old control file or the new one, not an
  // empty one; swapping the names with RENAME_EXCHANGE and removing the old
  // file skips that write (about 0.7 ms per output time, measured), but then
  // a power cut can leave the run's control file empty.
  return ::rename(from.c_str(), target.c_str()) == 0 ? 0 : errno;
}

// ---- the data file ----------------------------------------------------------

RecordFile::~RecordFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!created_.empty()) ::unlink(created_.c_str());
}

void RecordFile::open(const std::string& name) {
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
  fd_ = create_beside(target_, name_, created_);
  written_ = 0;
}

void RecordFile::write_record(const float* values, int count) {
  if (!open_) return;  // a file never opened, or closed, writes nothing
  const std::int32_t bytes = static_cast<std::int32_t>(count) * 4;
  const std::size_t payload = count > 0 ? static_cast<std::size_t>(bytes) : 0;
  const std::size_t n = 8 + payload;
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
  if (!write_all(fd_, bytes, n)) fail_io("write", name_, errno);
  written_ += static_cast<off_t>(n);
}

void RecordFile::flush() {
  if (!open_) return;
  if (fd_ < 0) create();
  const std::size_t n = used_;
  used_ = 0;
  if (!write_all(fd_, buffer_.get(), n)) fail_io("write", name_, errno);
  written_ += static_cast<off_t>(n);
}

void RecordFile::put_in_place() {
  if (placed_ || !open_) return;
  if (fd_ < 0) create();
  rename_into(created_, target_, name_);
  created_.clear();
  placed_ = true;
}

void RecordFile::commit() {
  flush();
  put_in_place();
  committed_bytes_ = written_;
  committed_once_ = true;
}

void RecordFile::cut_back() noexcept {
  used_ = 0;
  if (fd_ < 0) return;
  if (!placed_) {
    ::close(fd_);
    fd_ = -1;
    ::unlink(created_.c_str());
    created_.clear();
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
    commit();
  } catch (...) {
    cut_back();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    open_ = false;
    throw;
  }
  open_ = false;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) fail_io("close", name_, errno);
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

void TextFile::stage(std::string_view text) {
  discard();
  const int fd = create_beside(target_, name_, staged_);
  const bool written = write_all(fd, text.data(), text.size());
  const int error = errno;
  if (!written) {
    ::close(fd);
    discard();
    fail_io("write", name_, error);
  }
  if (::close(fd) != 0 && errno != EINTR) {
    const int close_error = errno;
    discard();
    fail_io("write", name_, close_error);
  }
}

void TextFile::commit() {
  if (staged_.empty()) return;
  rename_into(staged_, target_, name_);
  staged_.clear();
  committed_once_ = true;
}

void TextFile::discard() noexcept {
  if (staged_.empty()) return;
  ::unlink(staged_.c_str());
  staged_.clear();
}

void TextFile::remove_old() noexcept {
  if (open_) ::unlink(target_.c_str());
}

void TextFile::close() {
  if (!open_) return;
  open_ = false;
  commit();
}

}  // namespace kosa::io
