/*
 * Provides a tmpfs of limited size on a directory and fills it until a chosen amount is free.
 * Mounting returns an empty string on success and otherwise the reason, which a caller can report.
 */
#include "support/small_disk.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

namespace kosa::test {

std::string mount_small_disk(const std::string& dir, int kib) {
  // Kept for the life of the process, so later mounts reuse the namespace entered by the first.
  static bool own_namespace = false;
  if (!own_namespace) {
    if (::unshare(CLONE_NEWNS) != 0) return std::string("no mount namespace: ") + std::strerror(errno);
    // Mounts made here stay out of the machine's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return std::string("cannot make the mounts private: ") + std::strerror(errno);
    own_namespace = true;
  }
  const std::string size = "size=" + std::to_string(kib) + "k";
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, size.c_str()) != 0)
    return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
  return {};
}

void fill_disk(const std::string& dir, const std::string& name, long free_kib) {
  struct statvfs vfs;
  if (::statvfs(dir.c_str(), &vfs) != 0) return;
  const long free_now = static_cast<long>(vfs.f_bavail * vfs.f_frsize / 1024);
  if (free_now <= free_kib) return;
  std::ofstream f(dir + "/" + name, std::ios::binary);
  const std::string block(1024, 'x');
  // With 1024 KiB free and 100 wanted, this writes 924 blocks of 1 KiB.
  for (long n = 0; n < free_now - free_kib; ++n) f << block;
}

}  // namespace kosa::test
