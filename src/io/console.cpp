/*
 * Both public calls end in one private write, which appends to memory when the descriptor is
 * negative and otherwise writes to it.
 */
#include "io/console.h"

#include <sys/uio.h>

#include <cerrno>

#include "io/stop.h"
#include "io/write_fully.h"

namespace kosa::io {

void Console::record(std::string_view line) { write_all(line, "\r\n"); }

void Console::raw(std::string_view bytes) { write_all(bytes, {}); }

void Console::write_all(std::string_view a, std::string_view b) {
  // The hook also runs when capturing, ahead of the bytes it makes way for.
  if (before_write_ != nullptr) before_write_(hook_context_);
  if (fd_ < 0) {
    captured_.append(a);
    captured_.append(b);
    return;
  }
  // One writev per record keeps a record whole.
  iovec iov[2] = {{const_cast<char*>(a.data()), a.size()}, {const_cast<char*>(b.data()), b.size()}};
  if (!write_fully(fd_, iov, 2)) fail_write(errno, "write to", name_);
}

}  // namespace kosa::io
