// What the POSIX and Windows layers share, both over a C library that
// reports errors in errno: whole reads and writes over calls that may be
// interrupted by a signal (EINTR) or move fewer bytes than asked, here, and
// the error texts, EBADF and memory, in sys_libc.cc.  READ_SOME and
// WRITE_SOME move up to N bytes and return the count, or a negative number
// with errno set.
#ifndef ITEMKEYS_SYS_LIBC_H_
#define ITEMKEYS_SYS_LIBC_H_

#include <cerrno>
#include <cstddef>

// Reads into BUF until N bytes are read or the file ends.  Returns the
// count, or -1 with *ERR set.
template <typename ReadSome>
std::ptrdiff_t read_fully(ReadSome read_some, char *buf, std::size_t n, int *err) {
  std::size_t got = 0;
  while (got < n) {
    auto r = read_some(buf + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      *err = errno;
      return -1;
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<std::ptrdiff_t>(got);
}

// Writes the N bytes at BUF.  A write that moves nothing means a full
// device.  Returns true, or false with *ERR set.
template <typename WriteSome>
bool write_fully(WriteSome write_some, const char *buf, std::size_t n, int *err) {
  while (n > 0) {
    auto r = write_some(buf, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      *err = r < 0 ? errno : ENOSPC;
      return false;
    }
    buf += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

#endif  // ITEMKEYS_SYS_LIBC_H_
