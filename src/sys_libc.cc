// The parts of the system layer that the POSIX and Windows builds share:
// error texts from the C library, EBADF for a handle that was never open,
// and memory from realloc (through the fault plan in a test build).

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "sys.h"

#ifdef ITEMKEYS_FAULTS
#include "sys_fault.h"
#endif

bool sys_not_open(int err) { return err == EBADF; }

void *sys_grow(void *p, std::size_t n) {
#ifdef ITEMKEYS_FAULTS
  return fault_grow(p, n);
#else
  return std::realloc(p, n);
#endif
}

const char *sys_error_text(int err) {
  if (err == sys_ambiguous) return "several files match ignoring case";
  if (err == sys_no_seek) return "Illegal seek";
  return std::strerror(err);
}
