// The fault plan of the test build's system layer.  ITEMKEYS_FAULT, if set,
// holds faults "CALL N EFFECT", separated by ";": the N-th call (counted
// from 1) of CALL (open, read, seek, write, close, or list, the opening of
// a folder to list it) has EFFECT
// instead of its own:
//
//   eio, eacces, enospc, epipe   fails with that error
//   espipe                       fails as on a pipe, which cannot seek
//   eintr                        fails with EINTR, as if a signal came (a
//                                close so failed has closed all the same)
//   short                        reads or writes at most 7 bytes
//
// Writes are counted on standard output only, so that messages always get
// out.  fault_finish writes the count of each call to the file that
// ITEMKEYS_FAULT_COUNTS names, one "CALL N" a line.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "sys_fault.h"

namespace {

struct fault {
  std::string call;
  long n = 0;
  std::string effect;
};

const std::vector<fault> &the_plan() {
  static const std::vector<fault> plan = [] {
    std::vector<fault> faults;
    const char *faults_wanted = std::getenv("ITEMKEYS_FAULT");
    std::istringstream in(faults_wanted != nullptr ? faults_wanted : "");
    for (std::string item; std::getline(in, item, ';');) {
      fault f;
      if (std::istringstream(item) >> f.call >> f.n >> f.effect) faults.push_back(f);
    }
    return faults;
  }();
  return plan;
}

enum call { call_open, call_read, call_seek, call_write, call_close, call_list, calls };
long counts[calls];
const char *const call_names[calls] = {"open", "read", "seek", "write", "close", "list"};

// Counts a call of kind K and returns the effect planned for it, or "".
std::string planned(int k) {
  long n = ++counts[k];
  for (const fault &f : the_plan())
    if (f.call == call_names[k] && f.n == n) return f.effect;
  return "";
}

// Sets errno for a failing EFFECT and returns true, or returns false.
bool fails(const std::string &effect) {
  if (effect == "eio")
    errno = EIO;
  else if (effect == "eacces")
    errno = EACCES;
  else if (effect == "enospc")
    errno = ENOSPC;
  else if (effect == "epipe")
    errno = EPIPE;
  else if (effect == "espipe")
    errno = ESPIPE;
  else if (effect == "eintr")
    errno = EINTR;
  else
    return false;
  return true;
}

}  // namespace

int fault_open(const char *name, int flags) {
  if (fails(planned(call_open))) return -1;
  return open(name, flags);
}

std::ptrdiff_t fault_read(int fd, void *buf, std::size_t n) {
  std::string effect = planned(call_read);
  if (fails(effect)) return -1;
  return read(fd, buf, effect == "short" && n > 7 ? 7 : n);
}

long long fault_seek(int fd, long long offset) {
  if (fails(planned(call_seek))) return -1;
  return lseek(fd, static_cast<off_t>(offset), SEEK_SET);
}

std::ptrdiff_t fault_write(int fd, const void *buf, std::size_t n) {
  if (fd != 1) return write(fd, buf, n);
  std::string effect = planned(call_write);
  if (fails(effect)) return -1;
  return write(fd, buf, effect == "short" && n > 7 ? 7 : n);
}

int fault_close(int fd) {
  std::string effect = planned(call_close);
  int closed = close(fd);
  if (closed == 0 && fails(effect)) return -1;
  return closed;
}

void *fault_opendir(const char *name) {
  if (fails(planned(call_list))) return nullptr;
  return opendir(name);
}

void fault_finish() {
  const char *path = std::getenv("ITEMKEYS_FAULT_COUNTS");
  if (path == nullptr) return;
  if (std::FILE *f = std::fopen(path, "w")) {
    for (int k = 0; k < calls; ++k) std::fprintf(f, "%s %ld\n", call_names[k], counts[k]);
    std::fclose(f);
  }
}
