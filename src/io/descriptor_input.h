// Standard input read straight from its descriptor, so that a failed read
// (standard input is a directory, or open for writing only) ends the run with
// the system's reason instead of looking like the end of the namelist.
#pragma once

#include <array>
#include <streambuf>
#include <string>

namespace kosa::io {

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
  std::array<char, 65536> buffer_{};
};

}  // namespace kosa::io
