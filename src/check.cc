// The check.
//
// Key files: each line is read as the listing reads it (its first
// key_line_keep bytes, CRs dropped) and parsed by parse_key_line, and gets
// at most one finding, the first that applies:
//   - starts with a digit but keys nothing ("12 T", "12.", "1000. T")
//   - keys an item the listing never shows (0, 400 and up)
//   - an answer other than T or F
//   - keys an item a second time
//   - a key line behind leading whitespace, however long
// The check keeps, per item, the answer and the line that keyed it last.
//
// "TEST.TXT": items are counted by position, so an item line lost, added
// or split moves every later item onto other keys.
//   - An item line whose number is not its position is told, once for each
//     run of item lines off by the same amount: a line is told unless its
//     number is its position or one more than the last item line's.
//     Numbers are compared as digit strings, exactly up to number_keep
//     significant digits; a longer one is told each time.
//   - A line with text that is no item line, between two item lines, is
//     told too (the first of each such gap), as most likely a statement's
//     continuation, which the listing drops.

#include "check.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "error.h"
#include "keys.h"
#include "out.h"
#include "sys.h"
#include "tables.h"
#include "text.h"

namespace {

// The most digits of an item line's number shown in a finding.
constexpr std::size_t shown_digits = 20;

// The most significant digits of an item line's number that are compared.
constexpr std::size_t number_keep = 64;

// The file being checked: its name as found, and the number of the line
// being judged.
const char *file_name;
sys_count line_number;

// Whether a finding was written.
bool found;

// The key file being checked: the answer of the line that keyed each item
// last, and that line's number (0: none yet).
char keyed_answer[item_rows];
sys_count keyed_line[item_rows];
bool keyed_any;

// A finding's text, gathered whole, and how much of it there is.
char finding[320];
std::size_t finding_length;

void put(const char *s, std::size_t n) {
  if (n > sizeof finding - finding_length) n = sizeof finding - finding_length;
  std::memcpy(finding + finding_length, s, n);
  finding_length += n;
}

void put(const char *s) { put(s, std::strlen(s)); }

// Puts N in decimal.
void put_number(sys_count n) {
  char digits[20];
  std::size_t count = sizeof digits;
  do {
    digits[--count] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  put(digits + count, sizeof digits - count);
}

// Puts the byte C quoted, as it stands when it is printable ASCII, else as
// \xNN.
void put_quoted(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  char shown[6] = {'"', c, '"'};
  std::size_t n = 3;
  if (u < 33 || u > 126) {
    const char hex[] = "0123456789abcdef";
    shown[1] = '\\';
    shown[2] = 'x';
    shown[3] = hex[u >> 4];
    shown[4] = hex[u & 15];
    shown[5] = '"';
    n = 6;
  }
  put(shown, n);
}

// Starts a finding about line LINE of the current file, or about the
// whole file when LINE is 0; the put calls then give its message.
void begin(sys_count line) {
  finding_length = 0;
  put(file_name);
  if (line > 0) {
    put(":");
    put_number(line);
  }
  put(": ");
}

// Ends the finding begun and writes it.
void finish() {
  put(sys_message_end);
  out_bytes(finding, finding_length);
  found = true;
}

// Reads the next line of the open file as the listing reads a key line,
// into LINE (key_line_keep bytes), *LEN the count stored.  A line that
// starts with whitespace is read past it, however long, and *INDENTED set:
// LINE then holds what follows the whitespace.  Returns read_line's result.
text_status read_judged_line(char *line, std::size_t *len, bool *indented) {
  *len = 0;
  *indented = false;
  bool first = true;
  for (;;) {
    const char *bytes;
    std::size_t n;
    text_status got = text_read(&bytes, &n);
    if (got != text_status::more) return got;
    if (first) *indented = is_space(static_cast<unsigned char>(*bytes));
    first = false;
    for (; *indented && *len == 0 && n > 0 && is_space(static_cast<unsigned char>(*bytes)); --n)
      ++bytes;
    if (n > key_line_keep - *len) n = key_line_keep - *len;
    std::memcpy(line + *len, bytes, n);
    *len += n;
    if (*len == key_line_keep) return text_skip_line();
  }
}

// Judges a key file's line, the LEN bytes at LINE as read_judged_line
// read them.
void check_key_line(const char *line, std::size_t len, bool indented) {
  unsigned item;
  std::size_t at;
  key_line got = parse_key_line(line, len, &item, &at);
  if (indented) {
    if (got == key_line::keyed) {
      begin(line_number);
      put("starts with whitespace, so it is not read as a key line");
      finish();
    }
    return;
  }
  switch (got) {
    case key_line::not_key:
      return;
    case key_line::no_dot:
      begin(line_number);
      put("no \".\" after the item number; the line is not read");
      finish();
      return;
    case key_line::over_999:
      begin(line_number);
      put("item number over 999; the line is not read");
      finish();
      return;
    case key_line::no_answer:
      begin(line_number);
      put("no answer after \"");
      put_number(item);
      put(".\"; the line is not read");
      finish();
      return;
    case key_line::keyed:
      break;
  }
  char answer = line[at];
  char before = keyed_answer[item];
  sys_count before_line = keyed_line[item];
  keyed_answer[item] = answer;
  keyed_line[item] = line_number;
  keyed_any = true;
  if (item == 0 || item > static_cast<unsigned>(report_item_count)) {
    begin(line_number);
    put("item ");
    put_number(item);
    put(" is not listed (the listing covers items 1 to ");
    put_number(report_item_count);
    put(")");
    finish();
  } else if (answer != 'T' && answer != 'F') {
    begin(line_number);
    put("answer ");
    put_quoted(answer);
    put(" for item ");
    put_number(item);
    put(" is neither T nor F");
    finish();
  } else if (before_line > 0) {
    begin(line_number);
    put("item ");
    put_number(item);
    if (before == answer) {
      put(" again, as on line ");
    } else {
      put(" again: answer ");
      put_quoted(answer);
      put(" replaces ");
      put_quoted(before);
      put(" from line ");
    }
    put_number(before_line);
    finish();
  }
}

// Checks the open key file to its end.  Returns false after a failed read
// (reported).
bool check_key_file() {
  std::memset(keyed_answer, ' ', sizeof keyed_answer);
  std::memset(keyed_line, 0, sizeof keyed_line);
  keyed_any = false;
  char line[key_line_keep];
  std::size_t len;
  bool indented;
  text_status got;
  while ((got = read_judged_line(line, &len, &indented)) == text_status::line_end) {
    ++line_number;
    check_key_line(line, len, indented);
  }
  if (got == text_status::error) return false;
  if (!keyed_any) {
    begin(0);
    put("no key lines; the scale keys no item");
    finish();
  }
  return true;
}

// An item line's number: its first digits (up to shown_digits, then "...")
// as a finding shows them, and its significant digits (no leading zeros;
// "0" for none), up to number_keep of them, or long when there are more.
struct item_number {
  char shown[shown_digits + sizeof "..."];
  char digits[number_keep];
  std::size_t length;
  bool long_number;
};

// The number of the last item line read, or "0" before the first.
item_number last_number;

// The item lines of "TEST.TXT" read so far.
int items;

// Whether number A is that of B plus one, with B of at most number_keep
// digits.
bool follows(const item_number &a, const item_number &b) {
  if (a.long_number || b.long_number) return false;
  char next[number_keep + 1];
  std::size_t n = b.length;
  std::memcpy(next + 1, b.digits, n);
  next[0] = '0';
  std::size_t i = n;
  while (next[i] == '9') next[i--] = '0';
  ++next[i];
  const char *from = next[0] == '0' ? next + 1 : next;
  std::size_t length = next[0] == '0' ? n : n + 1;
  return a.length == length && std::memcmp(a.digits, from, length) == 0;
}

// Whether number A is N.
bool equals(const item_number &a, sys_count n) {
  char digits[20];
  std::size_t count = sizeof digits;
  do {
    digits[--count] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  return !a.long_number && a.length == sizeof digits - count &&
         std::memcmp(a.digits, digits + count, a.length) == 0;
}

// Reads an item line whose first piece is the LEN bytes at BYTES, to its
// end, and judges its number.  Returns text_status::line_end or
// text_status::error.
text_status check_item_line(const char *bytes, std::size_t len) {
  item_number number;
  std::size_t shown = 0;
  number.length = 0;
  number.long_number = false;
  bool cut = false;
  text_status got = text_status::more;
  for (bool in_number = true; got == text_status::more && in_number;) {
    std::size_t i = 0;
    for (; i < len && is_digit(static_cast<unsigned char>(bytes[i])); ++i) {
      if (shown < shown_digits)
        number.shown[shown++] = bytes[i];
      else
        cut = true;
      if (number.length == 0 && bytes[i] == '0') continue;
      if (number.length < number_keep)
        number.digits[number.length++] = bytes[i];
      else
        number.long_number = true;
    }
    if (i < len)
      in_number = false;
    else
      got = text_read(&bytes, &len);
  }
  std::memcpy(number.shown + shown, cut ? "..." : "", cut ? sizeof "..." : 1);
  if (number.length == 0) number.digits[number.length++] = '0';
  ++items;
  if (!equals(number, static_cast<sys_count>(items)) && !follows(number, last_number)) {
    begin(line_number);
    put("item ");
    put_number(static_cast<sys_count>(items));
    put(" begins with \"");
    put(number.shown);
    put("\"; items are counted by position, so it gets the keys of item ");
    put_number(static_cast<sys_count>(items));
    finish();
  }
  last_number = number;
  return got == text_status::more ? text_skip_line() : got;
}

// Checks "TEST.TXT", open, up to its last listed item line.  Returns false
// after a failed read (reported).
bool check_item_file() {
  items = 0;
  last_number.digits[0] = '0';
  last_number.length = 1;
  last_number.long_number = false;
  sys_count loose_line = 0;  // a line with text since the last item line
  while (items < report_item_count) {
    const char *bytes;
    std::size_t len;
    text_status got = text_read(&bytes, &len);
    if (got == text_status::end) break;
    if (got == text_status::error) return false;
    ++line_number;
    if (got == text_status::line_end) continue;
    if (is_digit(static_cast<unsigned char>(*bytes))) {
      if (loose_line > 0) {
        begin(loose_line);
        put("not an item line, so it is not listed; if it goes on from item ");
        put_number(static_cast<sys_count>(items));
        put(", join the two lines");
        finish();
        loose_line = 0;
      }
      got = check_item_line(bytes, len);
    } else {
      bool text = false;
      while (got == text_status::more && !text) {
        for (std::size_t i = 0; i < len && !text; ++i)
          text = !is_space(static_cast<unsigned char>(bytes[i]));
        if (!text) got = text_read(&bytes, &len);
      }
      if (text && items > 0 && loose_line == 0) loose_line = line_number;
      if (got == text_status::more) got = text_skip_line();
    }
    if (got == text_status::error) return false;
  }
  if (items < report_item_count) {
    begin(0);
    if (items == 0) {
      put("no item lines; no item is listed");
    } else {
      put("only ");
      put_number(static_cast<sys_count>(items));
      put(items == 1 ? " item line; " : " item lines; ");
      if (items + 1 < report_item_count) {
        put("items ");
        put_number(static_cast<sys_count>(items + 1));
        put(" to ");
      } else {
        put("item ");
      }
      put_number(report_item_count);
      put(items + 1 < report_item_count ? " are not listed" : " is not listed");
    }
    finish();
  }
  return true;
}

// Checks the file NAME with CHECK.  Returns false when it could not be
// opened, read or closed (reported).
bool check_file(char *name, bool (*check)()) {
  if (!text_open(name)) return false;
  file_name = name;
  line_number = 0;
  bool read = check();
  return text_close() && read;
}

}  // namespace

int check_files() {
  found = false;
  bool trouble = false;
  for (int scale = 1; scale < scale_count; ++scale) {
    char name[key_name_size];
    key_file_name(scale, name);
    if (!check_file(name, check_key_file)) trouble = true;
  }
  char name[] = "TEST.TXT";
  if (!check_file(name, check_item_file)) trouble = true;
  return trouble ? check_trouble : found ? check_findings : check_clean;
}
