/*
 * Refills a stream buffer from a descriptor in blocks of up to 64 KiB and keeps a failed read
 * apart from end of input.
 */
#include "io/descriptor_input.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "io/stop.h"

namespace kosa::io {

DescriptorInput::int_type DescriptorInput::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.data(), buffer_.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) fail_io("read", name_, errno);
  if (n == 0) return traits_type::eof();
  read_ += n;
  // The total runs over all refills: exactly 16 MiB still passes, one byte more throws.
  if (read_ > kMaxNamelistBytes) {
    throw FatalError("cannot read " + name_ + ": more than " + std::to_string(kMaxNamelistBytes >> 20) +
                     " MiB, longer than any namelist");
  }
  setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
  return traits_type::to_int_type(*gptr());
}

}  // namespace kosa::io
