// The system layer on POSIX systems: open, read, seek, write and close, and
// a search of a file's folder for its name in the case MS-DOS ignored.
//
// A test build (ITEMKEYS_FAULTS) sends these calls through a fault plan
// (sys_fault.h), so that every failure the layer must handle can be made
// to happen.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sys.h"
#include "sys_libc.h"

#ifdef ITEMKEYS_FAULTS
#include "sys_fault.h"
#endif

namespace {

#ifdef ITEMKEYS_FAULTS
int io_open(const char *name, int flags) { return fault_open(name, flags); }
ssize_t io_read(int fd, void *buf, size_t n) { return fault_read(fd, buf, n); }
off_t io_seek(int fd, off_t offset) { return fault_seek(fd, offset); }
ssize_t io_write(int fd, const void *buf, size_t n) { return fault_write(fd, buf, n); }
int io_close(int fd) { return fault_close(fd); }
DIR *io_opendir(const char *name) { return static_cast<DIR *>(fault_opendir(name)); }
#else
int io_open(const char *name, int flags) { return open(name, flags); }
ssize_t io_read(int fd, void *buf, size_t n) { return read(fd, buf, n); }
off_t io_seek(int fd, off_t offset) { return lseek(fd, offset, SEEK_SET); }
ssize_t io_write(int fd, const void *buf, size_t n) { return write(fd, buf, n); }
int io_close(int fd) { return close(fd); }
DIR *io_opendir(const char *name) { return opendir(name); }
#endif

constexpr int open_flags = O_RDONLY | O_NOCTTY | O_CLOEXEC;

// Opens NAME for reading, retrying when a signal interrupts.
int open_input(const char *name) {
  int fd;
  while ((fd = io_open(name, open_flags)) < 0 && errno == EINTR) {
  }
  return fd;
}

// Whether the entry NAME of the folder DIR leads to something: a symbolic
// link to no file does not.
bool exists(DIR *dir, const char *name) {
  struct stat st;
  return fstatat(dirfd(dir), name, &st, 0) == 0 || errno != ENOENT;
}

// Opens the folder of the path NAME: the current directory when it has no
// "/".
DIR *open_folder(const char *name) {
  const char *slash = std::strrchr(name, '/');
  if (slash == nullptr) return io_opendir(".");
  if (slash == name) return io_opendir("/");
  char folder[4096];
  std::size_t n = static_cast<std::size_t>(slash - name);
  if (n >= sizeof folder) return nullptr;
  std::memcpy(folder, name, n);
  folder[n] = '\0';
  return io_opendir(folder);
}

// Looks in the folder of the path NAME for the entries whose names equal
// NAME's last part ignoring ASCII case and that lead to something.
// Returns how many there are; when it is one and REWRITE is set, rewrites
// that part of NAME to the entry's spelling.
int find_ignoring_case(char *name, bool rewrite) {
  char *slash = std::strrchr(name, '/');
  char *base = slash != nullptr ? slash + 1 : name;
  DIR *dir = open_folder(name);
  if (dir == nullptr) return 0;
  int matches = 0;
  while (dirent *entry = readdir(dir)) {
    if (!sys_same_ignoring_case(entry->d_name, std::strlen(entry->d_name), base) ||
        !exists(dir, entry->d_name))
      continue;
    if (rewrite) {
      std::memcpy(base, entry->d_name, std::strlen(base));
      break;
    }
    ++matches;
  }
  closedir(dir);
  return matches;
}

}  // namespace

void sys_start() {}

int sys_open(char *name, int *err) {
  int fd = open_input(name);
  if (fd >= 0) return fd;
  *err = errno;
  if (*err != ENOENT) return -1;
  int matches = find_ignoring_case(name, false);
  if (matches > 1) *err = sys_ambiguous;
  if (matches != 1) return -1;
  find_ignoring_case(name, true);
  fd = open_input(name);
  if (fd < 0) *err = errno;
  return fd;
}

bool sys_list_folder(const char *name, bool (*see)(const char *entry, void *data), void *data) {
  DIR *dir = open_folder(name);
  if (dir == nullptr) return false;
  while (dirent *entry = readdir(dir))
    if (exists(dir, entry->d_name) && see(entry->d_name, data)) break;
  closedir(dir);
  return true;
}

bool sys_no_file(int err) { return err == ENOENT; }

bool sys_is_folder(const char *path, int *err) {
  int fd;
  while ((fd = io_open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0 && errno == EINTR) {
  }
  if (fd >= 0 && (io_close(fd) == 0 || errno == EINTR)) return true;
  *err = errno;
  return false;
}

std::ptrdiff_t sys_read(int h, char *buf, std::size_t n, int *err) {
  return read_fully([h](char *b, std::size_t m) { return io_read(h, b, m); }, buf, n, err);
}

bool sys_seek(int h, sys_offset offset, int *err) {
  // Only a file's bytes are the same when read again: a device may seek and
  // give others.
  struct stat st;
  if (fstat(h, &st) != 0) {
    *err = errno;
    return false;
  }
  if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
    *err = sys_no_seek;
    return false;
  }
  off_t got;
  while ((got = io_seek(h, static_cast<off_t>(offset))) < 0 && errno == EINTR) {
  }
  if (got >= 0) return true;
  *err = errno == ESPIPE ? sys_no_seek : errno;
  return false;
}

bool sys_write(int h, const char *buf, std::size_t n, int *err) {
  return write_fully([h](const char *b, std::size_t m) { return io_write(h, b, m); }, buf, n, err);
}

bool sys_close(int h, int *err) {
  // After EINTR the descriptor is gone all the same; closing again could
  // close another.
  if (io_close(h) == 0 || errno == EINTR) return true;
  *err = errno;
  return false;
}
