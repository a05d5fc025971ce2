// Answer-key loading.
//
// Each key file is read to its end into a blank column of its own, which
// then becomes the scale's column of tables.answers, so that a scale writes
// only its own column; the scan writes a column of adjacent bytes, faster
// than the table's.  The file is read by scan_key_lines (keys_scan.cc);
// read_key_lines, the plain loop that reads a line and then parses it, is
// the reference that the scan must agree with on every input.

#include "keys.h"

#include <cstring>

#include "tables.h"
#include "text.h"

key_line parse_key_line(const char *line, std::size_t len, unsigned *item,
                        std::size_t *answer_at) {
  const unsigned char *s = reinterpret_cast<const unsigned char *>(line);
  if (len == 0 || !is_digit(s[0])) return key_line::not_key;
  std::size_t i = 0;
  unsigned number = 0;
  for (; i < len && is_digit(s[i]); ++i) number = add_item_digit(number, s[i]);
  *item = number;
  if (i == len || s[i] != '.') return key_line::no_dot;
  if (number >= item_rows) return key_line::over_999;
  for (++i; i < len && is_space(s[i]); ++i) {
  }
  if (i == len) return key_line::no_answer;
  *answer_at = i;
  return key_line::keyed;
}

void key_file_name(int scale, char *name) {
  std::memcpy(name, "KEY.", sizeof "KEY.");
  std::strcat(name, scale_names[scale]);
}

text_status read_key_line(char *column) {
  char line[key_line_keep];
  std::size_t len;
  text_status got = read_line(line, sizeof line, &len);
  unsigned item;
  std::size_t at;
  if (got == text_status::line_end && parse_key_line(line, len, &item, &at) == key_line::keyed)
    column[item] = line[at];
  return got;
}

text_status read_key_lines(char *column) {
  text_status got;
  while ((got = read_key_line(column)) == text_status::line_end) {
  }
  return got;
}

bool load_answer_keys() {
  // The answers of the key file being read, by item number.  On the stack:
  // the listing fills the whole of tables.answers, and the stack is there
  // for every mode (on DOS it makes the listing's the deepest use, by about
  // 200 bytes: src/dos.ld).
  char file_answers[item_rows];
  bool loaded = true;
  for (int scale = 1; scale < scale_count; ++scale) {
    char name[key_name_size];
    key_file_name(scale, name);
    if (!text_open(name)) {
      loaded = false;
      continue;
    }
    if (!loaded) {
      text_close();
      continue;
    }
    std::memset(file_answers, ' ', sizeof file_answers);
    text_status got = scan_key_lines(file_answers);
    bool closed = text_close();
    if (got == text_status::error || !closed) {
      loaded = false;
      continue;
    }
    for (int item = 0; item < item_rows; ++item) tables.answers[item][scale] = file_answers[item];
  }
  return loaded;
}
