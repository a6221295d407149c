/*
 * Both public writers go through write_all, which runs the hook, then either appends to the
 * captured text or loops on writev until both pieces are out.
 */
#include "io/console.h"

#include <sys/uio.h>

#include <cerrno>

#include "io/stop.h"

namespace kosa::io {

void Console::record(std::string_view line) { write_all(line, "\r\n"); }

void Console::raw(std::string_view bytes) { write_all(bytes, {}); }

void Console::write_all(std::string_view a, std::string_view b) {
  if (before_write_ != nullptr) before_write_(hook_context_);
  if (fd_ < 0) {
    captured_.append(a);
    captured_.append(b);
    return;
  }
  // One writev per record keeps a record whole; loop for partial writes.
  iovec iov[2] = {{const_cast<char*>(a.data()), a.size()}, {const_cast<char*>(b.data()), b.size()}};
  int first = 0;
  while (first < 2) {
    if (iov[first].iov_len == 0) {
      ++first;
      continue;
    }
    ssize_t n = ::writev(fd_, iov + first, 2 - first);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail_io("write to", name_, errno);
    }
    auto left = static_cast<size_t>(n);
    // A short write may end inside either piece: with a 10-byte line and n = 11, the line is used
    // up and left = 1 moves the second piece on to its line feed.
    while (first < 2 && left >= iov[first].iov_len) {
      left -= iov[first].iov_len;
      iov[first].iov_len = 0;
      ++first;
    }
    if (first < 2) {
      iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + left;
      iov[first].iov_len -= left;
    }
  }
}

}  // namespace kosa::io
