// The one way a run puts a whole file in place: write beside, sync, rename,
// sync the directory.
//
// The new file is made beside the one it replaces, under a name no other
// file has (<target>.<process id>[.<n>].tmp, opened with O_EXCL and
// O_NOFOLLOW, so that it never follows a link or opens a FIFO or a device
// someone left there), with the permissions of the file it replaces.  Once
// it is complete it is synced, renamed over the target in one step, and the
// directory is synced where the run ends (sync_directory_of), so that a
// reader, a kill or a crash of the machine finds the old file or the new
// one, never a part.  A staged file never put in place is removed (also when
// the run fails on the way), so nothing is left behind on a disk that is
// already full.
#pragma once

#include <string>
#include <string_view>

namespace kosa::io {

class StagedFile {
 public:
  StagedFile() = default;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile() { discard(); }

  // A new, empty file beside `target` (the path it is to replace, links
  // already followed), open for writing; `name` names it in messages.  A
  // file staged before and not yet put in place is discarded first.
  void create(const std::string& target, const std::string& name);
  // For a library that writes the file itself by its path: create(), then
  // the descriptor is closed and the library opens the new file by path().
  void create_for_library(const std::string& target, const std::string& name);
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  const std::string& target() const { return target_; }
  bool staged() const { return !path_.empty(); }

  // Appends `bytes` (FatalError, or an interrupted stop, on failure).
  void write(std::string_view bytes);
  // Keeps room on the disk for `bytes` in the staged file, so that a text
  // of that length can be written into it later whatever else fills the
  // disk (FatalError when there is no room now; the room kept before stays).
  void reserve(std::size_t bytes);
  // Replaces what the staged file holds by `text`, within its reserved room.
  void rewrite(std::string_view text);
  // The whole file written: synced (unless `synced` is false) and closed,
  // ready to be put in place.  A file that replaces one of its name at every
  // output time (the control file, the metadata) is renamed unsynced in
  // mid-run: a rename over an existing file is atomic for every reader and
  // every kill, and ext4, XFS and btrfs write such a file out before the
  // rename, so a crash of the machine leaves the old text or the new; a
  // sync for each would cost a run several milliseconds per output time on
  // a busy disk.  Its first and its last version are synced.
  void finish(bool synced = true);
  // Renames the finished file over the target.  On failure the staged file
  // is removed and FatalError thrown.
  void commit();
  // For a file that goes on growing in place (the data file): the file as
  // written so far is synced and renamed over the target, and the
  // descriptor, still open for appending, handed over.
  int commit_keeping_open();
  // Removes a staged file not yet put in place; never fails.
  void discard() noexcept;

 private:
  void rename_into_place();
  int fd_ = -1;
  std::string path_;    // the new file while it is not in place
  std::string target_;  // the path it takes
  std::string name_;    // for messages
};

// create(), write(text), finish(synced), commit() in one.
void write_file_whole(const std::string& target, const std::string& name, std::string_view text, bool synced = true);

// Removes what a run killed outright (SIGKILL, a crash) left of its staged
// files beside `target`: <target>.<process id>[.<n>].tmp.  Only for the
// holder of the case's lock, who alone stages files there.
void remove_stale_staged_files(const std::string& target);

// Puts the file `from` in the place of `target` in one step, as rename(2)
// does: a reader of `target` finds the old file or the new one, never neither.
// Returns 0, or the errno of the failure (then `from` is still there).
int replace_file(const std::string& from, const std::string& target);

// Syncs the directory that holds `path`, so that the renames there survive a
// crash of the machine (at the end of a run).  Returns 0 or the errno of the failure.
int sync_directory_of(const std::string& path);

}  // namespace kosa::io
