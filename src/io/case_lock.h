// One writer per case name and directory.
//
// A run holds an advisory lock (flock) on the file <case>.lock beside its
// output for as long as it runs, and removes the file when it ends.  A second
// run of the same case in the same directory finds the lock taken and stops
// at once, before it touches anything; a lock file left by a run that was
// killed outright is not held by anyone and is simply taken over.
//
// An output file that is a link to a file elsewhere (a scratch disk) is
// guarded where it leads too: the lock file of the case the file there
// belongs to (<dir>/<name>.lock for <dir>/<name>.ctl), so that two runs
// whose links lead to one pair cannot both write it.
#pragma once

#include <string>
#include <vector>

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
  // One more lock file, `name`, for the file `guarded` a link leads to; held
  // and released with the first.  Throws FatalError as acquire does.
  void also_acquire(const std::string& name, const std::string& guarded);
  // Removes the lock files and lets the locks go; never fails.
  void release() noexcept;
  bool held() const { return !held_.empty(); }

 private:
  struct Held {
    int fd;
    std::string name;
  };
  // Takes one lock file; `conflict` is the message's start when it is held.
  void take(const std::string& name, const std::string& conflict);
  std::vector<Held> held_;
};

}  // namespace kosa::io
