/*
 * Finds where an output name leads and refuses places that cannot take the file.
 * resolve_output_path() follows the links one at a time, since the last target may not exist yet;
 * check_output_path() takes the resulting path and tests the file, if there is one, and then its
 * directory. Nothing on disk is changed, so the answers describe only the moment of the call.
 */
#include "io/output_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "io/stop.h"

namespace kosa::io {

namespace {

// The same bound on a chain of links as the system's own.
constexpr int kMaxLinks = 40;

}  // namespace

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::string directory_of(const std::string& path) {
  // "a/b/c" gives "a/b", "/x" gives "/" and "x" gives ".".
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string resolve_output_path(const std::string& name) {
  std::string path = name;
  for (int n = 0; n < kMaxLinks; ++n) {
    struct stat st;
    // A failed lstat() also ends the chain: a link to a file not yet made yields that file's path.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    // readlink() adds no terminator, so its returned length bounds the string below.
    std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) fail_io("follow the link", name, errno);
    const std::string target(buffer.data(), static_cast<std::size_t>(length));
    if (target.empty()) fail_io("follow the link", name, ENOENT);
    // A relative link is relative to the directory holding the link.
    path = target.front() == '/' || path.find('/') == std::string::npos ? target : directory_of(path) + "/" + target;
  }
  fail_io("follow the link", name, ELOOP);
}

void check_output_path(const std::string& name, const std::string& target) {
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      throw FatalError("cannot write " + name + ": it is " + kind_of(st.st_mode) + ", not a regular file");
    }
    // The later rename needs rights on the directory only, so without this test a write-protected
    // file could be replaced.
    if (::access(target.c_str(), W_OK) != 0) fail_io("open", name, errno);
  } else if (errno != ENOENT) {
    fail_io("open", name, errno);
  }
  // The new file is made beside the old one and then takes its name.
  const std::string dir = directory_of(target);
  if (::access(dir.c_str(), W_OK | X_OK) != 0)
    fail_io("create a file in", dir == "." ? "the working directory" : dir, errno);
}

}  // namespace kosa::io
