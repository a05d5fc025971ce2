// The fault plan of the test build's system layer.  ITEMKEYS_FAULT, if set,
// reads "CALL N EFFECT": the N-th call (counted from 1) of CALL (open, read,
// write or close) has EFFECT instead of its own:
//
//   eio, eacces, enospc, epipe   fails with that error
//   eintr                        fails with EINTR, as if a signal came
//   short                        reads or writes at most 7 bytes
//
// Writes are counted on standard output only, so that messages always get
// out.  fault_finish writes the count of each call to the file that
// ITEMKEYS_FAULT_COUNTS names, as "open N\nread N\nwrite N\nclose N\n".
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sys_fault.h"

namespace {

struct plan {
  std::string call;
  long n = 0;
  std::string effect;
};

const plan &the_plan() {
  static const plan p = [] {
    plan q;
    if (const char *spec = std::getenv("ITEMKEYS_FAULT")) {
      char call[16], effect[16];
      if (std::sscanf(spec, "%15s %ld %15s", call, &q.n, effect) == 3) {
        q.call = call;
        q.effect = effect;
      }
    }
    return q;
  }();
  return p;
}

long counts[4];
const char *const call_names[4] = {"open", "read", "write", "close"};

// Counts a call of kind K and returns the effect planned for it, or "".
std::string planned(int k) {
  long n = ++counts[k];
  const plan &p = the_plan();
  return p.call == call_names[k] && p.n == n ? p.effect : "";
}

// Sets errno for a failing EFFECT and returns true, or returns false.
bool fails(const std::string &effect) {
  if (effect == "eio") errno = EIO;
  else if (effect == "eacces") errno = EACCES;
  else if (effect == "enospc") errno = ENOSPC;
  else if (effect == "epipe") errno = EPIPE;
  else if (effect == "eintr") errno = EINTR;
  else return false;
  return true;
}

}  // namespace

int fault_open(const char *name, int flags) {
  if (fails(planned(0))) return -1;
  return open(name, flags);
}

ssize_t fault_read(int fd, void *buf, size_t n) {
  std::string effect = planned(1);
  if (fails(effect)) return -1;
  return read(fd, buf, effect == "short" && n > 7 ? 7 : n);
}

ssize_t fault_write(int fd, const void *buf, size_t n) {
  if (fd != 1) return write(fd, buf, n);
  std::string effect = planned(2);
  if (fails(effect)) return -1;
  return write(fd, buf, effect == "short" && n > 7 ? 7 : n);
}

int fault_close(int fd) {
  std::string effect = planned(3);
  if (effect == "eio") {
    close(fd);
    errno = EIO;
    return -1;
  }
  return close(fd);
}

void fault_finish() {
  const char *path = std::getenv("ITEMKEYS_FAULT_COUNTS");
  if (path == nullptr) return;
  if (std::FILE *f = std::fopen(path, "w")) {
    for (int k = 0; k < 4; ++k) std::fprintf(f, "%s %ld\n", call_names[k], counts[k]);
    std::fclose(f);
  }
}
