/*
 * Defines fsync and fdatasync for the whole executable: each call logs its descriptor's path under
 * a mutex, then goes on to the next definition of the same name.
 */
#include "support/sync_log.h"

#include <dlfcn.h>
#include <unistd.h>

#include <mutex>

namespace kosa::test {
namespace {

std::mutex& log_mutex() {
  static std::mutex m;
  return m;
}

std::vector<std::string>& log() {
  static std::vector<std::string> paths;
  return paths;
}

void record(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  char path[4096];
  // readlink adds no terminating zero, so the text is built from the returned length.
  const ssize_t n = ::readlink(link.c_str(), path, sizeof path);
  std::lock_guard<std::mutex> lock(log_mutex());
  // A failed lookup still adds an entry, an empty one, so entries match calls.
  log().emplace_back(n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string());
}

using SyncCall = int (*)(int);

// RTLD_NEXT skips this executable's own definition, which would otherwise call itself forever.
SyncCall next_definition(const char* name) { return reinterpret_cast<SyncCall>(::dlsym(RTLD_NEXT, name)); }

}  // namespace

std::vector<std::string> synced_paths() {
  std::lock_guard<std::mutex> lock(log_mutex());
  return log();
}

void clear_synced_paths() {
  std::lock_guard<std::mutex> lock(log_mutex());
  log().clear();
}

}  // namespace kosa::test

extern "C" int fsync(int fd) {
  static const kosa::test::SyncCall real = kosa::test::next_definition("fsync");
  kosa::test::record(fd);
  return real(fd);
}

extern "C" int fdatasync(int fd) {
  static const kosa::test::SyncCall real = kosa::test::next_definition("fdatasync");
  kosa::test::record(fd);
  return real(fd);
}
