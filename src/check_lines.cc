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

}  // namespace

void watch_start(line_watch *w, bool (*starts_line)(const char *, std::size_t)) {
  std::memset(w, 0, sizeof *w);
  w->starts_line = starts_line;
  w->piece_end = -1;
  w->digits_only = true;
}

text_status watch_line(line_watch *w, tail_taker take, void *context) {
  const char *bytes;
  std::size_t n;
  text_status got = read_piece(w, &bytes, &n);
  if (got == text_status::end || got == text_status::error) return got;
  w->len = 0;
  w->longer = false;
  w->glued = false;
  ++w->number;
  char window[tail_overlap + key_line_keep];
  std::size_t kept = 0, fresh = 0;
  for (; got == text_status::more; got = read_piece(w, &bytes, &n)) {
    std::size_t k = n < key_line_keep - w->len ? n : key_line_keep - w->len;
    std::memcpy(w->text + w->len, bytes, k);
    w->len += k;
    if (k == n) continue;
    if (!w->longer && take != nullptr) {
      kept = w->len < tail_overlap ? w->len : tail_overlap;
      std::memcpy(window, w->text + w->len - kept, kept);
    }
    w->longer = true;
    for (bytes += k, n -= k; n > 0 && take != nullptr; bytes += k, n -= k) {
      k = n < sizeof window - kept ? n : sizeof window - kept;
      std::memcpy(window + kept, bytes, k);
      kept += k;
      fresh += k;
      if (kept < sizeof window) continue;
      if (take(context, window, kept)) take = nullptr;
      std::memmove(window, window + kept - tail_overlap, tail_overlap);
      kept = tail_overlap;
      fresh = 0;
    }
  }
  if (take != nullptr && fresh > 0) take(context, window, kept);
  if (w->number == 1 && w->glued) {
    w->first_glued = true;
    std::memcpy(w->first, w->text, w->len);
    w->first_len = w->len;
  }
  return got;
}

bool read_hidden(const line_watch &w, bool (*counts)(const char *, std::size_t),
                 hidden_text *hidden) {
  *hidden = {};
  char line[key_line_keep];  // a line after the Ctrl-Z, CRs dropped
  std::size_t len = 0;
  bool first = true;
  const char *bytes;
  std::size_t n;
  text_status got;
  while ((got = text_after_ctrl_z(&bytes, &n, &hidden->in_line)) == text_status::more) {
    sys_count at = hidden->in_line || w.number == 0 ? w.number : w.number + 1;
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
