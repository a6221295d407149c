// Which files and directories the process synced, for the tests of what the
// file writer promises to sync.  Linked into a test executable, this stands
// in for the C library's fsync and fdatasync: each call records the path its
// descriptor names at that moment (so a staged file is recorded under its
// staged name, before its rename) and is passed on.
#pragma once

#include <string>
#include <vector>

namespace kosa::test {

// The paths synced since the last clear_synced_paths(), in order.
std::vector<std::string> synced_paths();
void clear_synced_paths();

}  // namespace kosa::test
