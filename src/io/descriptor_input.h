// Standard input (or a namelist file) read straight from its descriptor, so
// that a failed read (standard input is a directory, or open for writing
// only) ends the run with the system's reason instead of looking like the end
// of the namelist.  Input beyond kMaxNamelistBytes is refused: no namelist is
// that long, and a source without end (/dev/zero behind a pipe) would
// otherwise be read forever.
#pragma once

#include <array>
#include <streambuf>
#include <string>

namespace kosa::io {

inline constexpr long long kMaxNamelistBytes = 16ll << 20;

class DescriptorInput : public std::streambuf {
 public:
  // `name` appears in failure messages ("standard input").
  DescriptorInput(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  int fd() const { return fd_; }

 protected:
  // Throws FatalError when the system refuses the read.
  int_type underflow() override;

 private:
  int fd_;
  std::string name_;
  long long read_ = 0;  // bytes read so far
  std::array<char, 65536> buffer_{};
};

}  // namespace kosa::io
