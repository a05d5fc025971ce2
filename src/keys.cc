// Answer-key loading.
//
// A key file is scanned a block at a time, in place and in one pass: a line
// that starts with a digit is matched against "%d. %c" as its bytes go by,
// and a match with an item number below item_rows sets one cell in the
// file's own column; any other line is skipped to its LF with memchr.  The
// commonest line, three digits, ". ", the answer and CR LF, is checked as
// one 8-byte word.
//
// The scan leaves a line to read_line and parse_key_line, which judge any
// line exactly, wherever its bytes could mean more than the scan follows: a
// CR before the answer (the reader drops every CR, so "12\r. T" keys item
// 12), whitespace other than spaces and tabs after the dot, an answer past
// the first key_line_keep characters, and a line that goes on into the next
// block or ends the text without a LF.  Both paths must agree on every line;
// the tests and a fuzzer compare them.
//
// Item numbers are accumulated with saturation, so a number of any length
// costs nothing and cannot overflow.

#include "keys.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "run.h"

namespace {

constexpr unsigned item_limit = 1000;

// The commonest key line, "123. T" and CR LF, is tested as one 8-byte word:
// where common_mask has 0xff the line must hold common_bytes' byte, and
// where common_digits has 0x80 a digit.  Words are read in the machine's own
// byte order, these patterns as well, so the test does not depend on it.
constexpr std::ptrdiff_t common_size = 8;
constexpr unsigned char common_mask[common_size] = {0, 0, 0, 0xff, 0xff, 0, 0xff, 0xff};
constexpr unsigned char common_bytes[common_size] = {0, 0, 0, '.', ' ', 0, '\r', '\n'};
constexpr unsigned char common_digits[common_size] = {0x80, 0x80, 0x80, 0, 0, 0, 0, 0};

unsigned add_digit(unsigned number, unsigned char digit);
std::uint64_t load_word(const unsigned char *p);
bool common_line(const unsigned char *p, unsigned *item, unsigned char *answer);
std::size_t scan_block(const unsigned char *text, std::size_t len);
bool read_exact_line(text_file *f, int *got);

// The answers of the key file being read, by item number; they go into the
// file's column of answer_table once the whole file is read.
char file_answers[item_rows];

unsigned add_digit(unsigned number, unsigned char digit) {
  number = number * 10 + static_cast<unsigned>(digit - '0');
  return number > item_limit ? item_limit : number;
}

// The eight bytes at P as one number, in the machine's byte order.
std::uint64_t load_word(const unsigned char *p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Whether the eight bytes at P are a common key line, and if so its item and
// answer.  The answer must lie above the space; rarer answers take the
// longer way.
bool common_line(const unsigned char *p, unsigned *item, unsigned char *answer) {
  std::uint64_t w = load_word(p);
  if ((w & load_word(common_mask)) != load_word(common_bytes) || p[5] <= ' ') return false;
  // Every byte at once: the XOR makes a digit 0 to 9, and adding 118 to a
  // byte's low seven bits sets its top bit unless it was.  No carry crosses
  // a byte.
  std::uint64_t x = w ^ 0x3030303030303030;
  std::uint64_t non_digits = (((x & 0x7f7f7f7f7f7f7f7f) + 0x7676767676767676) | x) & 0x8080808080808080;
  if ((non_digits & load_word(common_digits)) != 0) return false;
  *item = static_cast<unsigned>(p[0] - '0') * 100 + static_cast<unsigned>(p[1] - '0') * 10 +
          static_cast<unsigned>(p[2] - '0');
  *answer = p[5];
  return true;
}

// Sets the keys of the lines in the LEN bytes at TEXT, as peek_text shows
// them, in file_answers.  Returns the offset of the first line left to the
// exact path, or LEN when every line was judged.
std::size_t scan_block(const unsigned char *text, std::size_t len) {
  const unsigned char *p = text;
  const unsigned char *end = text + len;
  for (;;) {
    // Runs of common lines go two at a time, so that the loop's own cost is
    // paid once for two lines, then one at a time.
    unsigned item, item2;
    unsigned char answer, answer2;
    while (end - p >= 2 * common_size && common_line(p, &item, &answer) &&
           common_line(p + common_size, &item2, &answer2)) {
      file_answers[item] = static_cast<char>(answer);
      file_answers[item2] = static_cast<char>(answer2);
      p += 2 * common_size;
    }
    while (end - p >= common_size && common_line(p, &item, &answer)) {
      file_answers[item] = static_cast<char>(answer);
      p += common_size;
    }
    if (p >= end) break;
    const unsigned char *s = p;
    if (is_digit(*s)) {
      for (item = 0; is_digit(*s); ++s) item = add_digit(item, *s);
      if (*s == '.') {
        for (++s; *s == ' ' || *s == '\t'; ++s) {
        }
        if (is_space(*s) || static_cast<std::size_t>(s - p) >= key_line_keep) break;
        const void *lf = std::memchr(s + 1, '\n', static_cast<std::size_t>(end - s));
        if (lf == end) break;
        if (item < item_rows) file_answers[item] = static_cast<char>(*s);
        p = static_cast<const unsigned char *>(lf) + 1;
        continue;
      }
    }
    // Not a key line, unless a CR here hides what follows.
    if (*s == '\r') break;
    const void *lf = std::memchr(s, '\n', static_cast<std::size_t>(end - s) + 1);
    if (lf == end) break;
    p = static_cast<const unsigned char *>(lf) + 1;
  }
  return static_cast<std::size_t>(p - text);
}

// Reads one line of F with read_line and sets its key in file_answers.
// Returns false at the end of the text or after a failed read, with
// read_line's result in *GOT.
bool read_exact_line(text_file *f, int *got) {
  const char *line;
  std::size_t len;
  *got = read_line(f, &line, &len, key_line_keep);
  if (*got <= 0) return false;
  unsigned item;
  char answer;
  if (parse_key_line(line, len, &item, &answer) && item < item_rows)
    file_answers[item] = answer;
  return true;
}

}  // namespace

bool parse_key_line(const char *line, std::size_t len, unsigned *item, char *answer) {
  const unsigned char *s = reinterpret_cast<const unsigned char *>(line);
  std::size_t i = 0;
  if (len == 0 || !is_digit(s[0])) return false;
  unsigned number = 0;
  for (; i < len && is_digit(s[i]); ++i) number = add_digit(number, s[i]);
  if (i == len || s[i] != '.') return false;
  for (++i; i < len && is_space(s[i]); ++i) {
  }
  if (i == len) return false;
  *item = number;
  *answer = line[i];
  return true;
}

bool load_answer_keys() {
  for (int scale = 1; scale < scale_count; ++scale) {
    char name[16];
    std::snprintf(name, sizeof name, "KEY.%s", scale_names[scale]);
    text_file *f = open_text(name);
    if (f == nullptr) return false;
    for (int item = 0; item < item_rows; ++item) file_answers[item] = answer_table[item][scale];
    const char *text;
    std::size_t len;
    int got;
    while ((got = peek_text(f, &text, &len)) > 0) {
      std::size_t done = scan_block(reinterpret_cast<const unsigned char *>(text), len);
      skip_text(f, done);
      if (done < len && !read_exact_line(f, &got)) break;
    }
    close_text(f);
    for (int item = 0; item < item_rows; ++item) answer_table[item][scale] = file_answers[item];
    if (got < 0) return false;
  }
  return true;
}
