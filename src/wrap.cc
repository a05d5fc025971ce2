// Line wrapping, streamed: an item's text arrives in pieces of any size and
// leaves in lines of at most wrap_width characters.
//
// The window holds the current output line's bytes, at most wrap_width of
// them.  Whether it is the last line is known only when a further byte of
// the text arrives: then the line is cut at the window's last whitespace
// at positions 1 to wrap_width - 1 (keeping it), or after wrap_width bytes
// when there is none, and what follows the cut starts the next window.
// While the window is empty and a piece holds more than wrap_width bytes,
// lines are cut straight from the piece, without copying.  Memory is the
// window, whatever the length of the text.

#include <cstring>

#include "wrap.h"

#include "out.h"
#include "tables.h"

namespace {

// The current line's bytes, and their count.
char window[wrap_width];
std::size_t window_length;

// The length of the line cut from a full window at TEXT that the text goes
// on after.
std::size_t cut_length(const char *text) {
  for (std::size_t b = wrap_width - 1; b >= 1; --b)
    if (is_space(static_cast<unsigned char>(text[b]))) return b + 1;
  return wrap_width;
}

}  // namespace

void print_wrapped(const char *text, std::size_t len) {
  while (len > 0) {
    if (window_length == wrap_width) {
      std::size_t n = cut_length(window);
      out_line(window, n);
      window_length = wrap_width - n;
      std::memmove(window, window + n, window_length);
    }
    while (window_length == 0 && len > wrap_width) {
      std::size_t n = cut_length(text);
      out_line(text, n);
      text += n;
      len -= n;
    }
    std::size_t n = wrap_width - window_length;
    if (n > len) n = len;
    std::memcpy(window + window_length, text, n);
    window_length += n;
    text += n;
    len -= n;
  }
}

void print_wrapped_end() {
  out_line(window, window_length);
  window_length = 0;
}
