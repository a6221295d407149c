// A small disk for a test: a tmpfs of a few kilobytes, so that a run meets
// a full disk (ENOSPC) where it really writes, with no write error faked.
#pragma once

#include <string>

namespace kosa::test {

// Mounts a tmpfs of `kib` KiB on `dir`, seen by this test process and the
// runs it starts only (the process takes a mount namespace of its own, so
// the disk goes when the test ends).  Returns an empty text, or why no disk
// could be made (a machine that does not allow it: the test then skips).
std::string mount_small_disk(const std::string& dir, int kib);

// Fills the disk holding `dir` with a file `name` until `free_kib` KiB stay free.
void fill_disk(const std::string& dir, const std::string& name, long free_kib);

}  // namespace kosa::test
