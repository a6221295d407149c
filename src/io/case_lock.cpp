#include "io/case_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "io/stop.h"

namespace kosa::io {

namespace {

// The holder's process id as it wrote it, or empty.
std::string holder_of(int fd) {
  char buffer[32];
  const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
  if (n <= 0) return {};
  std::string text(buffer, static_cast<std::size_t>(n));
  const std::size_t end = text.find_first_not_of("0123456789");
  return text.substr(0, end);
}

bool same_file(int fd, const std::string& name) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && ::stat(name.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace

void CaseLock::acquire(const std::string& name, const std::string& guarded) {
  release();
  take(name, "another run is writing " + guarded + " here");
}

void CaseLock::also_acquire(const std::string& name, const std::string& guarded) {
  // A lock file this run holds already, under whatever name (a second open
  // of it would conflict with our own lock).
  for (const Held& h : held_) {
    if (same_file(h.fd, name)) return;
  }
  take(name, "another run is writing " + guarded);
}

void CaseLock::take(const std::string& name, const std::string& conflict) {
  int held = -1;
  // The holder removes the file when it ends: a lock won on a file that has
  // just been removed guards nothing, so it is tried again on the new one.
  for (;;) {
    // O_NONBLOCK: a FIFO put in its place must not block the run.
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0666);
    if (fd < 0) fail_io("create the lock file", name, errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      throw FatalError("cannot lock " + name + ": it is not a regular file");
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      const std::string holder = holder_of(fd);
      ::close(fd);
      if (error == EWOULDBLOCK) {
        throw FatalError(conflict + ": " + name + " is held by" +
                         (holder.empty() ? std::string(" another process") : " process " + holder));
      }
      fail_io("lock", name, error);
    }
    if (same_file(fd, name)) {
      held = fd;
      break;
    }
    ::close(fd);
  }
  held_.push_back({held, name});
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(held, 0) != 0 || ::pwrite(held, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    const int error = errno;
    release();
    fail_io("write", name, error);
  }
}

void CaseLock::release() noexcept {
  // Removed while still held, so that no other run can take the old file
  // after us and believe it holds the lock.
  for (const Held& h : held_) {
    ::unlink(h.name.c_str());
    ::close(h.fd);
  }
  held_.clear();
}

}  // namespace kosa::io
