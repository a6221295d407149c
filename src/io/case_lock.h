// One writer per case name and directory.
//
// A run holds an advisory lock (flock) on the file <case>.lock beside its
// output for as long as it runs, and removes the file when it ends.  A second
// run of the same case in the same directory finds the lock taken and stops
// at once, before it touches anything; a lock file left by a run that was
// killed outright is not held by anyone and is simply taken over.
#pragma once

#include <string>

namespace kosa::io {

class CaseLock {
 public:
  CaseLock() = default;
  CaseLock(const CaseLock&) = delete;
  CaseLock& operator=(const CaseLock&) = delete;
  ~CaseLock() { release(); }

  // Takes the lock file `name`, creating it if needed, and writes this
  // process's id into it.  Throws FatalError when another run holds it (the
  // message names the file, the output files it guards and the holder's
  // process id) or when the file cannot be made.
  void acquire(const std::string& name, const std::string& guarded);
  // Removes the lock file and lets the lock go; never fails.
  void release() noexcept;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  std::string name_;
};

}  // namespace kosa::io
