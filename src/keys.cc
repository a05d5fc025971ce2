// Answer-key loading.
//
// Each key file is read a line at a time; a line that starts with a digit is
// matched against "%d. %c" by parse_key_line, and a match with an item
// number below item_rows sets one cell in the file's own column.  Lines that
// do not match are skipped without a word.  Item numbers are accumulated
// with saturation, so a number of any length costs nothing and cannot
// overflow.

#include "keys.h"

#include <cstdio>

#include "run.h"

namespace {

constexpr unsigned item_limit = 1000;

}  // namespace

bool parse_key_line(const char *line, std::size_t len, unsigned *item, char *answer) {
  const unsigned char *s = reinterpret_cast<const unsigned char *>(line);
  std::size_t i = 0;
  if (len == 0 || !is_digit(s[0])) return false;
  unsigned number = 0;
  for (; i < len && is_digit(s[i]); ++i) {
    number = number * 10 + static_cast<unsigned>(s[i] - '0');
    if (number > item_limit) number = item_limit;
  }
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
    const char *line;
    std::size_t len;
    int got;
    while ((got = read_line(f, &line, &len, key_line_keep)) > 0) {
      unsigned item;
      char answer;
      if (parse_key_line(line, len, &item, &answer) && item < item_rows)
        answer_table[item][scale] = answer;
    }
    close_text(f);
    if (got < 0) return false;
  }
  return true;
}
