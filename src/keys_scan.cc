// The fast path of key loading: a key file scanned a block at a time, in
// place and in one pass.  A line that starts with a digit is matched against
// "%d. %c" as its bytes go by, and a match with an item number below
// item_rows sets one entry of the file's column; any other line is skipped
// to its LF with memchr.  Where the build has it (keys.h), the SSE2 scan of
// keys_scan_sse2.cc judges 64 bytes of lines at a time, and the lines it
// leaves come here.
//
// A line is left to read_line and parse_key_line, which judge any line
// exactly, wherever its bytes could mean more than the scan follows:
//   - a CR before the answer (the reader drops every CR: "12\r. T" keys 12)
//   - an answer past the first key_line_keep characters
//   - a line that goes on into the next block, or ends the text without a LF
// read_key_lines is the reference: the tests and a fuzzer check that every
// scan keys what it keys on every input.

#include <cstddef>
#include <cstring>

#include "keys.h"
#include "tables.h"
#include "text.h"

namespace {

// P is the start of a line in the text of a block, shown as text_block shows
// it, whose end is END.  Judges that one line as read_key_line would and sets
// its key in COLUMN.  Returns the start of the next line, or nullptr when the
// line must be left to read_key_line.
const unsigned char *scan_key_line(char *column, const unsigned char *p,
                                   const unsigned char *end) {
  const unsigned char *s = p;
  if (is_digit(*s)) {
    unsigned item = 0;
    for (; is_digit(*s); ++s) item = add_item_digit(item, *s);
    if (*s == '.') {
      // Whitespace after the dot is skipped, a CR as well, which the reader
      // would drop; a LF ends the line with no answer.
      for (++s; is_space(*s) && *s != '\n'; ++s) {
      }
      if (s == end || static_cast<std::size_t>(s - p) >= key_line_keep) return nullptr;
      if (*s == '\n') return s + 1;
      const unsigned char *lf = s + 1 + (s[1] == '\r');
      if (*lf != '\n')
        lf = static_cast<const unsigned char *>(
            std::memchr(lf, '\n', static_cast<std::size_t>(end - lf) + 1));
      if (lf == end) return nullptr;
      if (item < item_rows) column[item] = static_cast<char>(*s);
      return lf + 1;
    }
  } else if (*s == '\r') {
    // An empty line with CR LF; a CR before any other byte may hide a key.
    if (end - s < 2 || s[1] != '\n') return nullptr;
    return s + 2;
  }
  // Not a key line, unless a CR here hides what follows.
  if (*s == '\r') return nullptr;
  const void *lf = std::memchr(s, '\n', static_cast<std::size_t>(end - s) + 1);
  if (lf == end) return nullptr;
  return static_cast<const unsigned char *>(lf) + 1;
}

// The block scans: each keys the lines of the LEN bytes at TEXT, shown as
// text_block shows them, in COLUMN, and returns the length of the lines
// judged, LEN or the offset of the first line left to read_key_line.

// Every line by scan_key_line: the portable scan.
std::size_t scan_lines(char *column, const unsigned char *text, std::size_t len) {
  const unsigned char *p = text;
  const unsigned char *end = text + len;
  while (p < end) {
    const unsigned char *next = scan_key_line(column, p, end);
    if (next == nullptr) break;
    p = next;
  }
  return static_cast<std::size_t>(p - text);
}

#ifdef ITEMKEYS_SCAN_SSE2
// 64 bytes at a time by key_chunk_sse2, and the lines it leaves, those of
// the first 4 bytes and the last 64 included, by scan_key_line.
std::size_t scan_chunks(char *column, const unsigned char *text, std::size_t len) {
  const unsigned char *p = text;
  const unsigned char *end = text + len;
  while (end - p >= 64) {
    std::size_t judged = p - text >= 4 ? key_chunk_sse2(column, p) : 0;
    if (judged > 0) {
      p += judged;
      continue;
    }
    const unsigned char *next = scan_key_line(column, p, end);
    if (next == nullptr) return static_cast<std::size_t>(p - text);
    p = next;
  }
  return static_cast<std::size_t>(p - text) +
         scan_lines(column, p, static_cast<std::size_t>(end - p));
}
#endif

// Reads the open file to its end with the block scan SCAN, leaving to
// read_key_line every line that SCAN leaves.
text_status scan_with(char *column,
                      std::size_t (*scan)(char *, const unsigned char *, std::size_t)) {
  const char *text;
  std::size_t len;
  text_status got;
  while ((got = text_block(&text, &len)) == text_status::more) {
    std::size_t done = scan(column, reinterpret_cast<const unsigned char *>(text), len);
    text_skip(done);
    if (done == len) continue;
    got = read_key_line(column);
    if (got != text_status::line_end) return got;
  }
  return got;
}

}  // namespace

text_status scan_key_lines_portable(char *column) { return scan_with(column, scan_lines); }

#ifdef ITEMKEYS_SCAN_SSE2
text_status scan_key_lines(char *column) { return scan_with(column, scan_chunks); }
#else
text_status scan_key_lines(char *column) { return scan_with(column, scan_lines); }
#endif
