// The fast path of key loading: a key file scanned a block at a time, in
// place and in one pass.  A line that starts with a digit is matched
// against "%d. %c" as its bytes go by, and a match with an item number
// below item_rows sets one entry of the file's column; any other line is
// skipped to its LF with memchr.  The commonest lines, three digits, ". ",
// the answer and CR LF or LF, are checked as one 8-byte word.
//
// The scan leaves a line to read_line and parse_key_line, which judge any
// line exactly, wherever its bytes could mean more than the scan follows: a
// CR before the answer (the reader drops every CR, so "12\r. T" keys item
// 12), whitespace other than spaces and tabs after the dot, an answer past
// the first key_line_keep characters, and a line that goes on into the next
// block or ends the text without a LF.  read_key_lines is the reference:
// the tests and a fuzzer check that both key the same on every input.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "keys.h"
#include "tables.h"
#include "text.h"

namespace {

// A build for a machine whose words are narrower than eight bytes and whose
// code must stay small (DOS) has no word tests (ITEMKEYS_NO_WORD_TESTS):
// every line goes to scan_key_line.
#ifndef ITEMKEYS_NO_WORD_TESTS

// The commonest key lines, "123. T" and CR LF or LF alone, are tested as
// one 8-byte word: where a shape's mask has 0xff the line must hold its
// bytes' byte, and where common_digits has 0x80 a digit.  Words are read in
// the machine's own byte order, these patterns as well, so the test does
// not depend on it.
constexpr std::ptrdiff_t word_size = 8;
constexpr unsigned char crlf_mask[word_size] = {0, 0, 0, 0xff, 0xff, 0, 0xff, 0xff};
constexpr unsigned char crlf_bytes[word_size] = {0, 0, 0, '.', ' ', 0, '\r', '\n'};
constexpr unsigned char lf_mask[word_size] = {0, 0, 0, 0xff, 0xff, 0, 0xff, 0};
constexpr unsigned char lf_bytes[word_size] = {0, 0, 0, '.', ' ', 0, '\n', 0};
constexpr unsigned char common_digits[word_size] = {0x80, 0x80, 0x80, 0, 0, 0, 0, 0};

// The eight bytes at P as one number, in the machine's byte order.
std::uint64_t load_word(const unsigned char *p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// The index of the lowest byte of M, not 0, that has a bit set.
inline unsigned first_byte(std::uint64_t m) {
  return static_cast<unsigned>(__builtin_ctzll(m)) >> 3;
}

// Whether the eight bytes at P hold a common key line of the shape of MASK
// and BYTES, and if so its item and answer.  The answer must lie above the
// space; rarer answers take the longer way.
inline bool common_line(const unsigned char *p, const unsigned char *mask,
                        const unsigned char *bytes, unsigned *item, unsigned char *answer) {
  std::uint64_t w = load_word(p);
  if ((w & load_word(mask)) != load_word(bytes) || p[5] <= ' ') return false;
  // Every byte at once: the XOR makes a digit 0 to 9, and adding 118 to a
  // byte's low seven bits sets its top bit unless it was.  No carry crosses
  // a byte.
  std::uint64_t x = w ^ 0x3030303030303030;
  std::uint64_t non_digits =
      (((x & 0x7f7f7f7f7f7f7f7f) + 0x7676767676767676) | x) & 0x8080808080808080;
  if ((non_digits & load_word(common_digits)) != 0) return false;
  *item = static_cast<unsigned>(p[0] - '0') * 100 + static_cast<unsigned>(p[1] - '0') * 10 +
          static_cast<unsigned>(p[2] - '0');
  *answer = p[5];
  return true;
}

// The same for one to three digits: whether the word W read at P starts
// with a key line of one to three digits, ". ", an answer above the space
// and CR LF or LF; if so sets its key and returns the start of the next
// line, else nullptr.  One branch, on the outcome.
inline const unsigned char *short_line(char *column, const unsigned char *p, std::uint64_t w) {
  std::uint64_t x = w ^ 0x3030303030303030;
  std::uint64_t non_digits =
      (((x & 0x7f7f7f7f7f7f7f7f) + 0x7676767676767676) | x) & 0x8080808080808080;
  // The first non-digit byte, at 1 to 3 for such a line.
  unsigned digits = first_byte(non_digits | 0x8000000000000000);
  std::uint64_t rest = w >> (8 * (digits & 7));
  unsigned char answer = static_cast<unsigned char>(rest >> 16);
  unsigned char after = static_cast<unsigned char>(rest >> 24);
  bool cr = after == '\r';
  bool ok = digits - 1 <= 2 && (rest & 0xffff) == ('.' | ' ' << 8) && answer > ' ' &&
            (after == '\n' || (cr && static_cast<unsigned char>(rest >> 32) == '\n'));
  if (!ok) return nullptr;
  // The digits' values right-aligned in four bytes, then joined in pairs.
  std::uint32_t v = static_cast<std::uint32_t>(x << (32 - 8 * digits));
  v = v * 10 + (v >> 8);
  column[(v & 0xff) * 100 + ((v >> 16) & 0xff)] = static_cast<char>(answer);
  return p + digits + 4 + cr;
}

// Keys the run of common lines at P, of either line end and one to three
// digits, testing lines that end with LF alone first if LF_FIRST, else
// those with CR LF; returns the end of the run.
template <bool lf_first>
const unsigned char *common_lines(char *column, const unsigned char *p, const unsigned char *end) {
  // One line of any of the shapes; false when the line at P has none.
  // Needs a word's bytes at P.
  auto one = [column, &p]() {
    unsigned item;
    unsigned char answer;
    if (common_line(p, lf_first ? lf_mask : crlf_mask, lf_first ? lf_bytes : crlf_bytes, &item,
                    &answer)) {
      column[item] = static_cast<char>(answer);
      p += word_size - lf_first;
    } else {
      const unsigned char *next = short_line(column, p, load_word(p));
      if (next == nullptr) return false;
      p = next;
    }
    return true;
  };
  // Two lines a time while there is room for two, each at most a word.
  while (end - p >= 2 * word_size && one() && one()) {
  }
  while (end - p >= word_size && one()) {
  }
  return p;
}

#endif  // ITEMKEYS_NO_WORD_TESTS

// The portable block scan: runs of common lines by the word test, and any
// other line by scan_key_line.  Returns the offset of the first line left
// to read_key_line, or LEN when every line was judged.
std::size_t scan_block(char *column, const unsigned char *text, std::size_t len) {
  const unsigned char *p = text;
  const unsigned char *end = text + len;
  while (p < end) {
    p = scan_common_lines(column, p, end);
    if (p >= end) break;
    const unsigned char *next = scan_key_line(column, p, end);
    if (next == nullptr) break;
    p = next;
  }
  return static_cast<std::size_t>(p - text);
}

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

const unsigned char *scan_common_lines(char *column, const unsigned char *p,
                                       const unsigned char *end) {
#ifdef ITEMKEYS_NO_WORD_TESTS
  static_cast<void>(column);
  static_cast<void>(end);
  return p;
#else
  if (end - p < word_size) return p;
  // A file's lines mostly end alike: the run takes first the line end of
  // its first line, if that ends within the word.
  std::uint64_t lf = load_word(p) ^ 0x0a0a0a0a0a0a0a0a;
  std::uint64_t lfs = (lf - 0x0101010101010101) & ~lf & 0x8080808080808080;
  if (lfs != 0) {
    unsigned at = first_byte(lfs);
    if (at > 0 && p[at - 1] != '\r') return common_lines<true>(column, p, end);
  }
  return common_lines<false>(column, p, end);
#endif
}

#ifdef ITEMKEYS_SCAN_SSE2
const unsigned char *scan_common_key_line(char *column, const unsigned char *p) {
  unsigned item;
  unsigned char answer;
  if (common_line(p, crlf_mask, crlf_bytes, &item, &answer)) {
    column[item] = static_cast<char>(answer);
    return p + word_size;
  }
  if (common_line(p, lf_mask, lf_bytes, &item, &answer)) {
    column[item] = static_cast<char>(answer);
    return p + word_size - 1;
  }
  return short_line(column, p, load_word(p));
}
#endif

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
      const void *lf = std::memchr(s + 1, '\n', static_cast<std::size_t>(end - s));
      if (lf == end) return nullptr;
      if (item < item_rows) column[item] = static_cast<char>(*s);
      return static_cast<const unsigned char *>(lf) + 1;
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

text_status scan_key_lines_portable(char *column) { return scan_with(column, scan_block); }

#ifdef ITEMKEYS_SCAN_SSE2
text_status scan_key_lines(char *column) { return scan_with(column, scan_key_block_sse2); }
#else
text_status scan_key_lines(char *column) { return scan_with(column, scan_block); }
#endif
