// The check's reader.  The DOS-text reader drops CRs; a piece of a line
// that does not start where the one before it ended follows dropped CRs.
// The text after them, up to the next CR, is gathered and judged by
// starts_line when what stood before them was more than digits.

#include "check_lines.h"

#include <cstring>

namespace {

void end_gathering(line_watch *w) {
  if (w->gathering && w->starts_line(w->after_cr, w->after_cr_len)) w->glued = true;
  w->gathering = false;
}

// text_read, watching the line for dropped CRs.
text_status read_piece(line_watch *w, const char **bytes, std::size_t *len) {
  text_status got = text_read(bytes, len);
  if (got != text_status::more) {
    end_gathering(w);
    w->piece_end = -1;
    w->digits_only = true;
    return got;
  }
  if (w->piece_end >= 0 && text_offset(*bytes) != w->piece_end) {
    if (w->number == 1) w->crs_in_first = true;
    end_gathering(w);
    w->gathering = !w->digits_only && !w->glued;
    w->after_cr_len = 0;
  }
  if (w->gathering) {
    std::size_t room = key_line_keep - w->after_cr_len;
    std::size_t n = *len < room ? *len : room;
    std::memcpy(w->after_cr + w->after_cr_len, *bytes, n);
    w->after_cr_len += n;
  }
  for (std::size_t i = 0; w->digits_only && i < *len; ++i)
    w->digits_only = is_digit(static_cast<unsigned char>((*bytes)[i]));
  w->piece_end = text_offset(*bytes + *len);
  return got;
}

// Whole words at a time (the two's-complement tricks of "hasless" and
// "hasbetween"): the top bit of each byte of the word X that is a LF, a CR,
// or from "." to "9", exact up to the first.
std::size_t stops_in(std::size_t x) {
  constexpr std::size_t ones = ~std::size_t{0} / 255, low = ones * 127, high = ones * 128;
  std::size_t lf = x ^ (ones * '\n'), cr = x ^ (ones * '\r');
  std::size_t mark = (ones * (127 + ':') - (x & low)) & ~x & ((x & low) + ones * (127 - '-'));
  return (((lf - ones) & ~lf) | ((cr - ones) & ~cr) | mark) & high;
}

// The offset of the first LF, CR or byte from "." to "9" in the N bytes at
// S, or N.
std::size_t first_stop(const char *s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t x; i + sizeof x <= n; i += sizeof x) {
    std::memcpy(&x, s + i, sizeof x);
    std::size_t stops = stops_in(x);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if constexpr (sizeof stops > sizeof(unsigned)) {
      if (stops != 0) return i + static_cast<std::size_t>(__builtin_ctzll(stops) / 8);
    } else {
      if (stops != 0) return i + static_cast<std::size_t>(__builtin_ctz(stops) / 8);
    }
#else
    if (stops != 0) break;
#endif
  }
  while (i < n && s[i] != '\n' && s[i] != '\r' && static_cast<unsigned char>(s[i] - '.') >= 12)
    ++i;
  return i;
}

// Takes the next line in place when the block holds it whole, with no CR
// but one before its LF.  Returns whether it did.
bool take_in_place(line_watch *w, text_status *got) {
  const char *t;
  std::size_t n;
  if ((*got = text_block(&t, &n)) != text_status::more) return false;
  std::size_t len = first_stop(t, n), body = len;
  if (len < n && t[len] == '\r' && t[len + 1] == '\n' && len + 1 < n) ++len;
  w->marks = len == n || t[len] != '\n';
  if (w->marks) {
    len = static_cast<std::size_t>(static_cast<const char *>(std::memchr(t, '\n', n + 1)) - t);
    body = len > 0 && t[len - 1] == '\r' ? len - 1 : len;
    if (len == n || std::memchr(t, '\r', body) != nullptr) return false;
  }
  ++w->number;
  w->text = t;
  w->len = body < key_line_keep ? body : key_line_keep;
  w->longer = body > key_line_keep;
  w->rest_digits = w->glued = false;
  for (std::size_t i = w->len; i < body && !w->rest_digits; ++i)
    w->rest_digits = is_digit(static_cast<unsigned char>(t[i]));
  text_skip(len + 1);
  // The line that ends the block's text is kept, as the next block takes
  // its place; the last line of the file stays in hand so.
  if (len + 1 == n) {
    std::memcpy(w->kept, t, w->len);
    w->text = w->kept;
  }
  *got = text_status::line_end;
  return true;
}

}  // namespace

void watch_start(line_watch *w, bool (*starts_line)(const char *, std::size_t)) {
  std::memset(w, 0, sizeof *w);
  w->starts_line = starts_line;
  w->text = w->kept;
  w->piece_end = -1;
  w->digits_only = true;
}

text_status watch_line(line_watch *w) {
  text_status got;
  if (take_in_place(w, &got) || got != text_status::more) return got;
  const char *bytes;
  std::size_t n;
  got = read_piece(w, &bytes, &n);
  if (got == text_status::end || got == text_status::error) return got;
  w->text = w->kept;
  w->len = 0;
  w->longer = w->rest_digits = w->glued = false;
  w->marks = true;
  ++w->number;
  for (; got == text_status::more; got = read_piece(w, &bytes, &n)) {
    std::size_t k = n < key_line_keep - w->len ? n : key_line_keep - w->len;
    std::memcpy(w->kept + w->len, bytes, k);
    w->len += k;
    w->longer = w->longer || k < n;
    for (; k < n && !w->rest_digits; ++k)
      w->rest_digits = is_digit(static_cast<unsigned char>(bytes[k]));
  }
  if (w->number == 1 && w->glued) {
    w->first_glued = true;
    std::memcpy(w->first, w->text, w->len);
    w->first_len = w->len;
  }
  return got;
}

bool read_hidden(const line_watch *w, bool (*counts)(const char *, std::size_t),
                 hidden_text *hidden) {
  *hidden = {};
  char line[key_line_keep];  // a line after the Ctrl-Z, CRs dropped
  std::size_t len = 0;
  bool first = true;
  const char *bytes;
  std::size_t n;
  text_status got;
  while ((got = text_after_ctrl_z(&bytes, &n, &hidden->in_line)) == text_status::more) {
    sys_count at = hidden->in_line || w->number == 0 ? w->number : w->number + 1;
    hidden->ctrl_z_line = at == 0 ? 1 : at;
    for (std::size_t i = 0; i < n; ++i) {
      if (bytes[i] == '\n') {
        if (first && hidden->in_line && len > 0) hidden->rest_of_line = true;
        if (counts(line, len)) ++hidden->lines_after;
        len = 0;
        first = false;
      } else if (bytes[i] != '\r' && len < sizeof line) {
        line[len++] = bytes[i];
      }
    }
  }
  if (first && hidden->in_line && len > 0) hidden->rest_of_line = true;
  if (len > 0 && counts(line, len)) ++hidden->lines_after;
  return got != text_status::error;
}
