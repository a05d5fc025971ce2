// Messages on standard error:
//   - gathered whole in a fixed buffer and written in one call, so that
//     they cannot be interleaved;
//   - a failed write is ignored: there is nowhere left to tell it.
#include "error.h"

#include <cstddef>
#include <cstring>

#include "sys.h"

namespace {

constexpr std::size_t message_size = 512;

// Appends the text S to BUF, which holds *LEN bytes, as far as it fits
// before the room kept for the line end.
void append(char *buf, std::size_t *len, const char *s) {
  std::size_t room = message_size - (sizeof sys_message_end - 1) - *len;
  std::size_t n = std::strlen(s);
  if (n > room) n = room;
  std::memcpy(buf + *len, s, n);
  *len += n;
}

}  // namespace

void report_failure(const char *what, const char *reason) {
  char buf[message_size];
  std::size_t len = 0;
  append(buf, &len, "itemkeys: ");
  append(buf, &len, what);
  if (reason != nullptr) {
    append(buf, &len, ": ");
    append(buf, &len, reason);
  }
  std::memcpy(buf + len, sys_message_end, sizeof sys_message_end - 1);
  int err;
  sys_write(sys_stderr, buf, len + sizeof sys_message_end - 1, &err);
}

void report_error(const char *what, int err) { report_failure(what, sys_error_text(err)); }
