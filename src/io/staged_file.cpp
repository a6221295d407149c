#include "io/staged_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "io/output_path.h"
#include "io/stop.h"
#include "io/write_fully.h"

namespace kosa::io {

void StagedFile::create(const std::string& target, const std::string& name) {
  discard();
  struct stat old;
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  const std::string stem = target + "." + std::to_string(::getpid());
  for (int n = 0;; ++n) {
    const std::string path = stem + (n == 0 ? std::string() : "." + std::to_string(n)) + ".tmp";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (replacing) ::fchmod(fd, old.st_mode & 07777);  // at worst the usual permissions
      fd_ = fd;
      path_ = path;
      target_ = target;
      name_ = name;
      return;
    }
    // Whatever holds a name already (a file of a killed run, a link, a
    // FIFO) is left alone: the next name is tried.
    if (errno != EEXIST || n == 100) fail_io("create a new file for", name, errno);
  }
}

void StagedFile::create_for_library(const std::string& target, const std::string& name) {
  create(target, name);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) {
    const int error = errno;
    discard();
    fail_io("create a new file for", name, error);
  }
}

void StagedFile::write(std::string_view bytes) {
  if (write_fully(fd_, bytes)) return;
  const int error = errno;
  discard();
  fail_write(error, "write", name_);
}

void StagedFile::reserve(std::size_t bytes) {
  // On failure the room kept so far stays: it may still hold what is to come.
  if (const int error = ::posix_fallocate(fd_, 0, static_cast<off_t>(bytes)); error != 0)
    fail_io("write", name_, error);
}

void StagedFile::rewrite(std::string_view text) {
  if (::lseek(fd_, 0, SEEK_SET) != 0) {
    const int error = errno;
    discard();
    fail_io("write", name_, error);
  }
  write(text);
  if (::ftruncate(fd_, static_cast<off_t>(text.size())) != 0) {
    const int error = errno;
    discard();
    fail_io("write", name_, error);
  }
}

void StagedFile::finish(bool synced) {
  if (fd_ < 0) {
    // Written by a library, which has closed it: opened again to sync it.
    fd_ = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) {
      const int error = errno;
      discard();
      fail_io("sync", name_, error);
    }
  }
  const int fd = fd_;
  fd_ = -1;
  const int sync_status = synced ? ::fsync(fd) : 0;
  const int sync_error = errno;
  const int closed = ::close(fd);
  const int close_error = errno;
  if (sync_status != 0 || (closed != 0 && close_error != EINTR)) {
    discard();
    fail_io("write", name_, sync_status != 0 ? sync_error : close_error);
  }
}

void StagedFile::commit() {
  if (path_.empty()) return;
  if (fd_ >= 0) finish();
  rename_into_place();
}

int StagedFile::commit_keeping_open() {
  if (::fdatasync(fd_) != 0) {
    const int error = errno;
    discard();
    fail_io("write", name_, error);
  }
  rename_into_place();
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void StagedFile::rename_into_place() {
  if (const int error = replace_file(path_, target_); error != 0) {
    discard();
    fail_io("replace", name_, error);
  }
  path_.clear();
  // The directory is synced where the run ends (sync_directory_of), not
  // here: after a crash a name that stays holds the old complete file or the
  // new one, and a new name that is lost leaves the directory as it was.
}

void StagedFile::discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

void write_file_whole(const std::string& target, const std::string& name, std::string_view text, bool synced) {
  StagedFile f;
  f.create(target, name);
  f.write(text);
  f.finish(synced);
  f.commit();
}

void remove_stale_staged_files(const std::string& target) {
  const std::string dir = directory_of(target);
  const std::size_t slash = target.rfind('/');
  const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + ".";
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (!name.starts_with(prefix) || !name.ends_with(".tmp")) continue;
    // <target>.<process id>[.<n>].tmp, nothing else.
    const std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    const std::size_t dot = middle.find('.');
    const auto digits = [](std::string_view t) {
      return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!digits(middle.substr(0, dot)) || (dot != std::string_view::npos && !digits(middle.substr(dot + 1)))) continue;
    ::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
}

int replace_file(const std::string& from, const std::string& target) {
  // A plain rename, on purpose.  Renamed over an existing file, ext4 starts
  // writing the new file out at once (auto_da_alloc), so that a crash of the
  // machine soon after leaves the old file or the new one, not an empty one.
  return ::rename(from.c_str(), target.c_str()) == 0 ? 0 : errno;
}

int sync_directory_of(const std::string& path) {
  const int fd = ::open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int synced = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  // A directory that takes no sync (some network file systems) is no failure.
  return synced == 0 || error == EINVAL || error == EROFS ? 0 : error;
}

}  // namespace kosa::io
