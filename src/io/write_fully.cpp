/*
 * Sends a list of byte pieces through writev until none is left, and ends the run when that fails;
 * write_or_fail reads errno straight after the failed call, before anything can change it.
 */
#include "io/write_fully.h"

#include <unistd.h>

#include <cerrno>

#include "io/interrupt_flag.h"
#include "io/stop.h"

namespace kosa::io {

bool write_fully(int fd, iovec* pieces, int count) {
  int first = 0;
  while (first < count) {
    // Empty pieces are stepped over, so a list of nothing but empty pieces succeeds without a
    // system call.
    if (pieces[first].iov_len == 0) {
      ++first;
      continue;
    }
    const ssize_t n = ::writev(fd, pieces + first, count - first);
    if (n < 0) {
      if (errno == EINTR && noted_interrupt() == 0) continue;
      return false;
    }
    auto left = static_cast<std::size_t>(n);
    // With pieces of 5 and 10 bytes and n = 8, the first is used up, left is 3, and the second
    // resumes 3 bytes in with 7 to go.
    while (first < count && left >= pieces[first].iov_len) {
      left -= pieces[first].iov_len;
      pieces[first].iov_len = 0;
      ++first;
    }
    if (first < count) {
      pieces[first].iov_base = static_cast<char*>(pieces[first].iov_base) + left;
      pieces[first].iov_len -= left;
    }
  }
  return true;
}

bool write_fully(int fd, std::string_view bytes) {
  iovec piece{const_cast<char*>(bytes.data()), bytes.size()};
  return write_fully(fd, &piece, 1);
}

void fail_write(int error, std::string_view operation, std::string_view name) {
  if (error == EINTR) stop_if_interrupted_while_writing(name);
  fail_io(operation, name, error);
}

void write_or_fail(int fd, std::string_view bytes, std::string_view operation, std::string_view name) {
  if (!write_fully(fd, bytes)) fail_write(errno, operation, name);
}

}  // namespace kosa::io
