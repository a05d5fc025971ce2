// The POSIX system layer's calls to the kernel, as a test build routes
// them: through a fault plan that can fail any of them on command
// (tests/fault.cc).  Each behaves as the POSIX call of its name unless the
// plan says otherwise.
#ifndef ITEMKEYS_SYS_FAULT_H_
#define ITEMKEYS_SYS_FAULT_H_

#include <sys/types.h>

int fault_open(const char *name, int flags);
ssize_t fault_read(int fd, void *buf, size_t n);
ssize_t fault_write(int fd, const void *buf, size_t n);
int fault_close(int fd);

#endif  // ITEMKEYS_SYS_FAULT_H_
