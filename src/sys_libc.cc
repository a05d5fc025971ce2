// The parts of the system layer that the POSIX and Windows builds share:
// error texts from the C library, and EBADF for a handle that was never
// open.

#include <cerrno>
#include <cstring>

#include "sys.h"

bool sys_not_open(int err) { return err == EBADF; }

const char *sys_error_text(int err) {
  if (err == sys_ambiguous) return "several files match ignoring case";
  if (err == sys_no_seek) return "Illegal seek";
  return std::strerror(err);
}
