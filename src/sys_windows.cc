// The system layer on Windows, through the C runtime's low-level I/O in
// binary mode, so that the tool sees every CR and Ctrl-Z itself and its
// CR LF line ends are not doubled.  Windows finds a name whatever its case
// by itself.

#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "sys.h"
#include "sys_libc.h"

namespace {

// The most one CRT call reads or writes.
constexpr std::size_t chunk = INT_MAX / 2 + 1;

}  // namespace

void sys_start() {
  _setmode(sys_stdout, _O_BINARY);
  _setmode(sys_stderr, _O_BINARY);
}

void sys_folder_argument(char *arg) {
  std::size_t n = std::strlen(arg);
  if (n > 0 && arg[n - 1] == '"') arg[n - 1] = '\\';
}

int sys_open(char *name, int *err) {
  int fd = _open(name, _O_RDONLY | _O_BINARY);
  if (fd < 0) *err = errno;
  return fd;
}

bool sys_list_folder(const char *name, bool (*see)(const char *entry, void *data), void *data) {
  char pattern[MAX_PATH + 2];
  std::size_t n = std::strlen(name);
  while (n > 0 && name[n - 1] != '\\' && name[n - 1] != '/' && name[n - 1] != ':') --n;
  if (n + 2 > MAX_PATH) return false;
  std::memcpy(pattern, name, n);
  std::memcpy(pattern + n, "*", 2);
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA(pattern, &found);
  if (h == INVALID_HANDLE_VALUE) return false;
  do {
    if (see(found.cFileName, data)) break;
  } while (FindNextFileA(h, &found));
  FindClose(h);
  return true;
}

bool sys_no_file(int err) { return err == ENOENT; }

bool sys_is_folder(const char *path, int *err) {
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD why = GetLastError();
    *err = why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND ||
                   why == ERROR_INVALID_NAME || why == ERROR_BAD_NETPATH ||
                   why == ERROR_INVALID_DRIVE
               ? ENOENT
           : why == ERROR_ACCESS_DENIED ? EACCES
                                        : EIO;
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
  *err = ENOTDIR;
  return false;
}

std::ptrdiff_t sys_read(int h, char *buf, std::size_t n, int *err) {
  return read_fully(
      [h](char *b, std::size_t m) {
        return _read(h, b, static_cast<unsigned>(m < chunk ? m : chunk));
      },
      buf, n, err);
}

bool sys_seek(int h, sys_offset offset, int *err) {
  // Only a file's bytes are the same when read again.
  struct _stati64 st;
  if (_fstati64(h, &st) != 0) {
    *err = errno;
    return false;
  }
  if ((st.st_mode & _S_IFMT) != _S_IFREG) {
    *err = sys_no_seek;
    return false;
  }
  if (_lseeki64(h, offset, SEEK_SET) >= 0) return true;
  *err = errno == ESPIPE ? sys_no_seek : errno;
  return false;
}

// A write to a pipe whose reading end was closed fails with ERROR_NO_DATA
// ("the pipe is being closed"; wine gives ERROR_PIPE_NOT_CONNECTED), which
// the C runtime reports as EINVAL: it is told as EPIPE, "Broken pipe", as on
// the other systems.
bool sys_write(int h, const char *buf, std::size_t n, int *err) {
  if (write_fully(
          [h](const char *b, std::size_t m) {
            return _write(h, b, static_cast<unsigned>(m < chunk ? m : chunk));
          },
          buf, n, err))
    return true;
  unsigned long why = _doserrno;
  if (*err == EINVAL && (why == ERROR_NO_DATA || why == ERROR_PIPE_NOT_CONNECTED) &&
      GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(h))) == FILE_TYPE_PIPE)
    *err = EPIPE;
  return false;
}

bool sys_close(int h, int *err) {
  if (_close(h) == 0) return true;
  *err = errno;
  return false;
}
