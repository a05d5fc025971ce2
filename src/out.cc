// Standard output's buffer:
//   - bytes gather in one static buffer of sys_out_size bytes and leave in
//     writes of the full buffer; a text longer than the room left fills it
//     and goes on after the write;
//   - the first failed write is kept with its error, and later output is
//     dropped until out_finish reports it.

#include "out.h"

#include <cstring>

#include "error.h"
#include "sys.h"

namespace {

char buffer[sys_out_size];
std::size_t length;  // bytes in buffer
bool wrote;          // a write to standard output was tried
bool failed;         // a write failed: drop further output
int failure;         // the error of the failed write
// Where the buffer goes.
int target = sys_stdout;

void flush() {
  if (target != sys_stdout) {
    int ignored;
    if (length > 0) sys_write(target, buffer, length, &ignored);
    length = 0;
    return;
  }
  if (length > 0 && !failed) {
    wrote = true;
    failed = !sys_write(sys_stdout, buffer, length, &failure);
  }
  length = 0;
}

void put_bytes(const char *s, std::size_t n) {
  while (n > sys_out_size - length) {
    std::size_t room = sys_out_size - length;
    std::memcpy(buffer + length, s, room);
    length = sys_out_size;
    flush();
    s += room;
    n -= room;
  }
  std::memcpy(buffer + length, s, n);
  length += n;
}

}  // namespace

void out_bytes(const char *s, std::size_t n) { put_bytes(s, n); }

void out_json(const char *s, std::size_t n) {
  const char hex[] = "0123456789abcdef";
  put_bytes("\"", 1);
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char u = static_cast<unsigned char>(s[i]);
    if (u >= 32 && u < 127 && u != '"' && u != '\\') {
      put_bytes(s + i, 1);
      continue;
    }
    char escaped[] = {'\\', 'u', '0', '0', hex[u >> 4], hex[u & 15]};
    if (u == '"' || u == '\\') escaped[1] = static_cast<char>(u);
    put_bytes(escaped, u == '"' || u == '\\' ? 2 : sizeof escaped);
  }
  put_bytes("\"", 1);
}

void out_use(int handle) {
  flush();
  target = handle;
}

void out_newline() { put_bytes("\r\n", 2); }

void out_line(const char *s, std::size_t n) {
  if (n + 2 > sys_out_size - length) {
    put_bytes(s, n);
    put_bytes("\r\n", 2);
    return;
  }
  std::memcpy(buffer + length, s, n);
  buffer[length + n] = '\r';
  buffer[length + n + 1] = '\n';
  length += n + 2;
}

int out_finish() {
  flush();
  if (!failed) return 0;
  failed = false;
  report_error("write error", failure);
  return -1;
}

int out_close() {
  int err;
  if (sys_close(sys_stdout, &err) || (!wrote && sys_not_open(err))) return 0;
  report_error("write error", err);
  return -1;
}
