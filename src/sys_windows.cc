// The system layer on Windows, through the C runtime's low-level I/O in
// binary mode, so that the tool sees every CR and Ctrl-Z itself and its
// CR LF line ends are not doubled.  Windows finds a name whatever its case
// by itself.

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "sys.h"

namespace {

// The most one CRT call reads or writes.
constexpr std::size_t chunk = INT_MAX / 2 + 1;

}  // namespace

void sys_start() {
  _setmode(sys_stdout, _O_BINARY);
  _setmode(sys_stderr, _O_BINARY);
}

int sys_open(char *name, int *err) {
  int fd = _open(name, _O_RDONLY | _O_BINARY);
  if (fd < 0) *err = errno;
  return fd;
}

std::ptrdiff_t sys_read(int h, char *buf, std::size_t n, int *err) {
  std::size_t got = 0;
  while (got < n) {
    std::size_t want = n - got < chunk ? n - got : chunk;
    int r = _read(h, buf + got, static_cast<unsigned>(want));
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

bool sys_write(int h, const char *buf, std::size_t n, int *err) {
  while (n > 0) {
    std::size_t want = n < chunk ? n : chunk;
    int r = _write(h, buf, static_cast<unsigned>(want));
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

bool sys_close(int h, int *err) {
  if (_close(h) == 0) return true;
  *err = errno;
  return false;
}

bool sys_not_open(int err) { return err == EBADF; }

void *sys_grow(void *p, std::size_t n) { return std::realloc(p, n); }

const char *sys_error_text(int err) {
  if (err == sys_ambiguous) return "several files match ignoring case";
  return std::strerror(err);
}
