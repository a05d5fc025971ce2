// The parts of the system layer that the POSIX and Windows builds share:
// error texts from the C library, EBADF for a handle that was never open,
// and memory from realloc.

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "sys.h"

bool sys_not_open(int err) { return err == EBADF; }

void *sys_grow(void *p, std::size_t n) { return std::realloc(p, n); }

const char *sys_error_text(int err) {
  if (err == sys_ambiguous) return "several files match ignoring case";
  return std::strerror(err);
}
