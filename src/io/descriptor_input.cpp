/*
 * Refills one fixed buffer from the descriptor once its bytes are used up.
 */
#include "io/descriptor_input.h"

#include <unistd.h>

#include <cerrno>

#include "io/stop.h"

namespace kosa::io {

DescriptorInput::int_type DescriptorInput::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.data(), buffer_.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) fail_io("read", name_, errno);
  // The get area stays used up here, so a later call reads again.
  if (n == 0) return traits_type::eof();
  setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
  return traits_type::to_int_type(*gptr());
}

}  // namespace kosa::io
