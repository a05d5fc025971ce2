// Line wrapping, streamed: an item's text arrives in pieces of any size.
//   - The window holds the current line, at most wrap_width bytes.
//   - When it is full and a further byte arrives, the line is cut
//     (cut_length) and written, and the rest of the window starts the next.
//   - While the window is empty, a piece longer than wrap_width has its
//     lines cut straight from it, without copying.

#include <cstring>

#include "wrap.h"

#include "out.h"
#include "tables.h"

namespace {

// The current line's bytes, and their count.
struct wrap_window {
  char bytes[wrap_width];
  std::size_t length;
};
wrap_window window;

// The length of the line to cut from the wrap_width bytes at TEXT, which
// the text goes on after.
std::size_t cut_length(const char *text) {
  for (std::size_t b = wrap_width - 1; b >= 1; --b)
    if (is_space(static_cast<unsigned char>(text[b]))) return b + 1;
  return wrap_width;
}

}  // namespace

void print_wrapped(const char *text, std::size_t len) {
  while (len > 0) {
    if (window.length == wrap_width) {
      std::size_t n = cut_length(window.bytes);
      out_line(window.bytes, n);
      window.length = wrap_width - n;
      std::memmove(window.bytes, window.bytes + n, window.length);
    }
    while (window.length == 0 && len > wrap_width) {
      std::size_t n = cut_length(text);
      out_line(text, n);
      text += n;
      len -= n;
    }
    std::size_t n = wrap_width - window.length;
    if (n > len) n = len;
    std::memcpy(window.bytes + window.length, text, n);
    window.length += n;
    text += n;
    len -= n;
  }
}

void print_wrapped_end() {
  out_line(window.bytes, window.length);
  window.length = 0;
}
