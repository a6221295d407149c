/*
 * Turns an errno into the message of a FatalError and throws it.
 */
#include "io/stop.h"

#include <cstring>
#include <string>

namespace kosa {

void fail_io(std::string_view operation, std::string_view name, int errnum) {
  std::string msg = "cannot ";
  msg += operation;
  msg += ' ';
  msg += name;
  msg += ": ";
  msg += std::strerror(errnum);
  throw FatalError(msg);
}

}  // namespace kosa
