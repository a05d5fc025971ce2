// Standard output's buffer:
//   - bytes gather in one static buffer of sys_out_size bytes and leave in
//     writes of the full buffer; a text longer than the room left fills it
//     and goes on after the write;
//   - the first failed write is kept with its error, and later output is
//     dropped until out_finish reports it.

#include "out.h"

#include <cstdint>
#include <cstring>

#include "error.h"
#include "sys.h"
#include "tables.h"

namespace {

// The buffer, where it goes, and the first failed write to standard output.
struct out_state {
  char buffer[sys_out_size];
  std::size_t length;  // bytes in buffer
  bool wrote;          // a write to standard output was tried
  bool failed;         // a write failed: drop further output
  int failure;         // the error of the failed write
  bool to_stderr;      // the buffer goes to standard error instead
};
out_state out;

void flush() {
  if (out.to_stderr) {
    int ignored;
    if (out.length > 0) sys_write(sys_stderr, out.buffer, out.length, &ignored);
    out.length = 0;
    return;
  }
  if (out.length > 0 && !out.failed) {
    out.wrote = true;
    out.failed = !sys_write(sys_stdout, out.buffer, out.length, &out.failure);
  }
  out.length = 0;
}

void put_bytes(const char *s, std::size_t n) {
  while (n > sys_out_size - out.length) {
    std::size_t room = sys_out_size - out.length;
    std::memcpy(out.buffer + out.length, s, room);
    out.length = sys_out_size;
    flush();
    s += room;
    n -= room;
  }
  std::memcpy(out.buffer + out.length, s, n);
  out.length += n;
}

}  // namespace

void out_bytes(const char *s, std::size_t n) { put_bytes(s, n); }

namespace {

// The length of the UTF-8 sequence at P, of N bytes left, that is one
// character (no overlong form, surrogate or code past U+10FFFF): 1 for
// ASCII; 0 for none.
std::size_t utf8_length(const unsigned char *p, std::size_t n) {
  unsigned c = p[0];
  if (c < 0x80) return 1;
  std::size_t len = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
  if (c < 0xc2 || c > 0xf4 || len > n) return 0;
  unsigned low = c == 0xe0 ? 0xa0 : c == 0xf0 ? 0x90 : 0x80;
  unsigned high = c == 0xed ? 0x9f : c == 0xf4 ? 0x8f : 0xbf;
  if (p[1] < low || p[1] > high) return 0;
  for (std::size_t k = 2; k < len; ++k)
    if ((p[k] & 0xc0) != 0x80) return 0;
  return len;
}

// The characters of code page 1252 for bytes 0x80 to 0x9F.
const std::uint16_t windows_1252[32] = {
    0x20ac, 0x0081, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008d, 0x017d, 0x008f, 0x0090, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
    0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x009d, 0x017e, 0x0178};

// Writes \uNNNN for the code C (below 0x10000).
void put_escaped(unsigned c) {
  char escaped[] = {'\\',
                    'u',
                    hex_digits[c >> 12],
                    hex_digits[(c >> 8) & 15],
                    hex_digits[(c >> 4) & 15],
                    hex_digits[c & 15]};
  put_bytes(escaped, sizeof escaped);
}

}  // namespace

void out_json_field(const char *name, const char *s, std::size_t n) {
  if (!sys_json) return;
  const unsigned char *u = reinterpret_cast<const unsigned char *>(s);
  bool utf8 = true;
  for (std::size_t i = 0, len = 1; utf8 && i < n; i += len) {
    len = utf8_length(u + i, n - i);
    utf8 = len > 0;
  }
  put_bytes("\"", 1);
  put_bytes(name, std::strlen(name));
  put_bytes("\":\"", 3);
  for (std::size_t i = 0; i < n;) {
    unsigned c = u[i];
    std::size_t len = utf8 ? utf8_length(u + i, n - i) : 1;
    if (len > 1) c &= 0x7fu >> len;
    for (std::size_t k = 1; k < len; ++k) c = c << 6 | (u[i + k] & 0x3fu);
    i += len;
    if (!utf8 && c >= 0x80 && c < 0xa0) c = windows_1252[c - 0x80];
    if (c >= 0x10000) {
      put_escaped(0xd800 + ((c - 0x10000) >> 10));
      c = 0xdc00 + ((c - 0x10000) & 0x3ff);
    }
    if (c == '"' || c == '\\') {
      char escaped[] = {'\\', static_cast<char>(c)};
      put_bytes(escaped, 2);
    } else if (c >= 32 && c < 127) {
      char plain = static_cast<char>(c);
      put_bytes(&plain, 1);
    } else {
      put_escaped(c);
    }
  }
  put_bytes("\"", 1);
  if (utf8) return;
  put_bytes(",\"", 2);
  put_bytes(name, std::strlen(name));
  put_bytes("_hex\":\"", 7);
  for (std::size_t i = 0; i < n; ++i) {
    char pair[] = {hex_digits[u[i] >> 4], hex_digits[u[i] & 15]};
    put_bytes(pair, 2);
  }
  put_bytes("\"", 1);
}

void out_use(int handle) {
  flush();
  out.to_stderr = handle != sys_stdout;
}

void out_newline() { put_bytes("\r\n", 2); }

void out_line(const char *s, std::size_t n) {
  if (n + 2 > sys_out_size - out.length) {
    put_bytes(s, n);
    put_bytes("\r\n", 2);
    return;
  }
  std::memcpy(out.buffer + out.length, s, n);
  out.buffer[out.length + n] = '\r';
  out.buffer[out.length + n + 1] = '\n';
  out.length += n + 2;
}

int out_finish() {
  flush();
  if (!out.failed) return 0;
  out.failed = false;
  report_error("write error", out.failure);
  return -1;
}

int out_close() {
  int err;
  if (sys_close(sys_stdout, &err) || (!out.wrote && sys_not_open(err))) return 0;
  report_error("write error", err);
  return -1;
}
