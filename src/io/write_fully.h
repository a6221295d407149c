// The one write loop of the program: all of the bytes, across partial writes
// and interrupted calls.
//
// A call that a signal interrupts (EINTR) is tried again, unless a run has
// noted an interrupt (io/interrupt_flag.h): then the write gives up with
// errno EINTR, so that a run blocked on a reader that never reads (a full
// pipe, a FIFO) ends when it is asked to, and the caller says so.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <string_view>

namespace kosa::io {

// Writes the `count` pieces of `pieces` in order, as few calls as it takes
// (one writev when nothing is short, so a console record stays whole).
// Returns true, or false with errno set; the pieces are used up as written.
bool write_fully(int fd, iovec* pieces, int count);

// One piece.
bool write_fully(int fd, std::string_view bytes);

// The end of a run after a write failed with `error`: a noted interrupt
// (EINTR) ends it as interrupted, anything else with FatalError "cannot
// <operation> <name>: <reason>".
[[noreturn]] void fail_write(int error, std::string_view operation, std::string_view name);

// write_fully, and on failure: a noted interrupt ends the run as interrupted
// (io/interrupt_flag.h), anything else with FatalError "cannot <operation>
// <name>: <reason>".
void write_or_fail(int fd, std::string_view bytes, std::string_view operation, std::string_view name);

}  // namespace kosa::io
