// The POSIX system layer's calls to the kernel, as a test build routes
// them: through a fault plan that can fail any of them on command
// (tests/fault.cc).  Each behaves as the POSIX call of its name unless the
// plan says otherwise (fault_seek as lseek from the start); counts are
// ptrdiff_t, as ssize_t is where it exists, and offsets long long, as a
// 64-bit off_t is.
#ifndef ITEMKEYS_SYS_FAULT_H_
#define ITEMKEYS_SYS_FAULT_H_

#include <cstddef>

int fault_open(const char *name, int flags);
std::ptrdiff_t fault_read(int fd, void *buf, std::size_t n);
long long fault_seek(int fd, long long offset);
std::ptrdiff_t fault_write(int fd, const void *buf, std::size_t n);
int fault_close(int fd);
// opendir, which the plan names "list"; its DIR as a void pointer.
void *fault_opendir(const char *name);

#endif  // ITEMKEYS_SYS_FAULT_H_
