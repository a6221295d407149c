#include "io/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "io/stop.h"

namespace kosa::io {

namespace {
constexpr std::size_t kBufferBytes = 1 << 20;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

void OutputFile::open(const std::string& name) {
  name_ = name;
  int fd;
  do {
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) fail_io("open", name_, errno);
  fd_ = fd;
  buffer_.clear();
  buffer_.reserve(kBufferBytes);
  cut_done_ = false;
}

void OutputFile::append(const void* bytes, std::size_t n) {
  if (buffer_.size() + n > kBufferBytes) flush();
  const char* p = static_cast<const char*>(bytes);
  if (n > kBufferBytes) {  // larger than the whole buffer: straight through
    buffer_.insert(buffer_.end(), p, p + n);
    flush();
    return;
  }
  buffer_.insert(buffer_.end(), p, p + n);
}

void OutputFile::end_record() {
  if (cut_done_) return;
  cut_done_ = true;
  flush();
  // Only a regular file can be cut; a device or pipe has nothing behind us.
  struct stat st;
  if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
    off_t here = ::lseek(fd_, 0, SEEK_CUR);
    if (here < 0 || ::ftruncate(fd_, here) != 0) fail_io("cut", name_, errno);
  }
}

void OutputFile::flush() {
  if (fd_ < 0) return;
  const char* p = buffer_.data();
  std::size_t left = buffer_.size();
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      buffer_.clear();
      fail_io("write", name_, errno);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

void OutputFile::close() {
  if (fd_ < 0) return;
  int fd = fd_;
  try {
    flush();
  } catch (...) {
    ::close(fd);
    fd_ = -1;
    throw;
  }
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) fail_io("close", name_, errno);
}

void TextFile::record(std::string_view line) {
  file_.append(line.data(), line.size());
  file_.append("\r\n", 2);
  file_.end_record();
}

void RecordFile::write_record(const float* values, int count) {
  const std::int32_t bytes = static_cast<std::int32_t>(count) * 4;
  file_.append(&bytes, 4);
  if (count > 0) file_.append(values, static_cast<std::size_t>(bytes));
  file_.append(&bytes, 4);
  file_.end_record();
}

}  // namespace kosa::io
