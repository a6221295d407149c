// Where an output file really goes, and whether the run may write there.
//
// An output name may be a symbolic link (users link their output to a scratch
// disk): the file written is the one at the end of the link, and a new file
// is made beside it so that the link stays.  Anything there that is not a
// regular file (a FIFO, a directory, a device) is refused before the run
// touches anything: opening a FIFO would block the run, and a device or
// directory can hold no output.
#pragma once

#include <sys/types.h>

#include <string>

namespace kosa::io {

// The path at the end of `name`'s chain of symbolic links (`name` itself when
// it is no link); the file there need not exist.  Throws FatalError for a
// chain that does not end.
std::string resolve_output_path(const std::string& name);

// Throws FatalError naming `name` when what `target` (its resolved path)
// holds is not a regular file, or is a file this process may not write, or
// when no file can be made in target's directory.
void check_output_path(const std::string& name, const std::string& target);

// "a FIFO", "a directory", "a character device", ... for a file that is no
// regular file.
const char* kind_of(mode_t mode);

// The directory part of a path ("." for a bare name).
std::string directory_of(const std::string& path);

}  // namespace kosa::io
