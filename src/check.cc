// The check.
//
// Key files.  Every line is judged as the listing judges it, by its first
// key_line_keep characters once its CRs are dropped, and what the listing
// does with it is said when that is likely not what its writer meant: a
// line that starts with a digit but is no key line ("12 T", "12."), an item
// number the listing never shows, an answer other than T and F, a second
// line for an item, and a key line hidden behind leading whitespace.  A
// line gives at most one finding, the first of those in that order.  The
// check remembers, per item, the answer and the line that keyed it last.
//
// "TEST.TXT".  Items are counted by position, so an item line lost, added
// or split moves every later item onto other keys: an item line whose
// number is not its position is told, once for each run of item lines
// that are off by the same amount, so that one lost line gives one finding.
// A line with text that is no item line, between two item lines, is told
// too (the first of each such gap), as it is most likely a statement's
// continuation, which the listing drops.
//
// Lines are read through the DOS-text reader, so every CR is dropped
// wherever it stands and a line is numbered by the LFs before it.  Key
// lines held whole in a block with no CR but one before their LF are
// judged in place; any other goes through read_line.  Memory is the
// reader's block, answer_table, filled as the listing would fill it, and
// a table of item_rows line numbers.

#include "check.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "error.h"
#include "out.h"
#include "sys.h"
#include "tables.h"
#include "text.h"

namespace {

// The most digits of an item line's number shown in a finding.
constexpr std::size_t shown_digits = 20;

// The file being checked: its name as found, and the number of the line
// being judged.
const char *file_name;
sys_count line_number;

// Whether a finding was written.
bool found;

// The scale whose key file is being checked: its column of answer_table
// holds, as the listing's would, the answer of the line that keyed each
// item last, and keyed_line that line's number (0: none yet).
int scale;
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

// Writes a finding about line LINE of the current file, or about the whole
// file when LINE is 0: MESSAGE, with each "%n" in it replaced by the next
// of NUMBERS in decimal, each "%c" by the next of CHARS quoted, and "%s" by
// TEXT.
void say(sys_count line, const char *message, const sys_count *numbers = nullptr,
         const char *chars = nullptr, const char *text = nullptr) {
  finding_length = 0;
  put(file_name);
  if (line > 0) {
    put(":");
    put_number(line);
  }
  put(": ");
  for (const char *m = message; *m != '\0'; ++m) {
    if (*m != '%') {
      std::size_t n = std::strlen(m);
      const char *next = static_cast<const char *>(std::memchr(m, '%', n));
      if (next != nullptr) n = static_cast<std::size_t>(next - m);
      put(m, n);
      m += n - 1;
    } else if (*++m == 'n') {
      put_number(*numbers++);
    } else if (*m == 'c') {
      put_quoted(*chars++);
    } else {
      put(text);
    }
  }
  put(sys_message_end);
  out_bytes(finding, finding_length);
  found = true;
}

// Why a key line keys nothing, or what it keys that its writer may not
// have meant; the order is that of precedence.
enum key_fault { no_fault, no_dot, over_999, no_answer, not_listed, odd_answer, again };

// Reads the LEN bytes at S as the start of a key line: digits, "." and an
// answer after optional whitespace.  Returns the first fault of those
// three, setting *ITEM (saturated at item_rows) and, when there is one,
// *ANSWER.
key_fault read_key(const unsigned char *s, std::size_t len, unsigned *item, char *answer) {
  std::size_t i = 0;
  unsigned number = 0;
  for (; i < len && is_digit(s[i]); ++i) number = add_item_digit(number, s[i]);
  *item = number;
  if (i == len || s[i] != '.') return no_dot;
  if (number >= item_rows) return over_999;
  for (++i; i < len && is_space(s[i]); ++i) {
  }
  if (i == len) return no_answer;
  *answer = static_cast<char>(s[i]);
  return no_fault;
}

// Judges a key file's line, the LEN bytes at S without CRs or LF.
void check_key_line(const unsigned char *s, std::size_t len) {
  if (len > key_line_keep) len = key_line_keep;
  if (len == 0) return;
  unsigned item;
  char answer;
  if (!is_digit(s[0])) {
    if (!is_space(s[0])) return;
    std::size_t i = 1;
    while (i < len && is_space(s[i])) ++i;
    if (i == len || !is_digit(s[i]) || read_key(s + i, len - i, &item, &answer) != no_fault)
      return;
    say(line_number, "starts with whitespace, so it is not read as a key line");
    return;
  }
  key_fault fault = read_key(s, len, &item, &answer);
  char before = ' ';
  sys_count before_line = 0;
  if (fault == no_fault && item < item_rows) {
    before = answer_table[item][scale];
    before_line = keyed_line[item];
    answer_table[item][scale] = answer;
    keyed_line[item] = line_number;
    keyed_any = true;
    if (item == 0 || item > static_cast<unsigned>(report_item_count))
      fault = not_listed;
    else if (answer != 'T' && answer != 'F')
      fault = odd_answer;
    else if (before_line > 0)
      fault = again;
  }
  const sys_count numbers[] = {item, before_line};
  const char chars[] = {answer, before};
  switch (fault) {
    case no_fault:
      break;
    case no_dot:
      say(line_number, "no \".\" after the item number; the line is not read");
      break;
    case over_999:
      say(line_number, "item number over 999; the line is not read");
      break;
    case no_answer:
      say(line_number, "no answer after \"%n.\"; the line is not read", numbers);
      break;
    case not_listed:
      say(line_number, "item %n is not listed (the listing covers items 1 to 399)", numbers);
      break;
    case odd_answer:
      say(line_number, "answer %c for item %n is neither T nor F", numbers, chars);
      break;
    case again:
      if (before == answer)
        say(line_number, "item %n again, as on line %n", numbers);
      else
        say(line_number, "item %n again: answer %c replaces %c from line %n", numbers, chars);
      break;
  }
}

// Judges the lines of the block's LEN bytes at TEXT, as text_block shows
// them, that lie whole in it and hold no CR but one before their LF.
// Returns the offset of the first line left to read_line, or LEN.
std::size_t check_key_block(const unsigned char *text, std::size_t len) {
  const unsigned char *p = text;
  const unsigned char *end = text + len;
  while (p < end) {
    const unsigned char *lf = static_cast<const unsigned char *>(
        std::memchr(p, '\n', static_cast<std::size_t>(end - p) + 1));
    if (lf == end) break;
    // A line led by a byte that is neither a digit nor whitespace (CR is
    // whitespace) keys nothing and hides nothing, whatever CRs it holds.
    if (!is_digit(*p) && !is_space(*p)) {
      ++line_number;
      p = lf + 1;
      continue;
    }
    const unsigned char *stop = lf;
    if (stop > p && stop[-1] == '\r') --stop;
    if (std::memchr(p, '\r', static_cast<std::size_t>(stop - p)) != nullptr) break;
    ++line_number;
    check_key_line(p, static_cast<std::size_t>(stop - p));
    p = lf + 1;
  }
  return static_cast<std::size_t>(p - text);
}

// Checks the open key file to its end.  Returns false after a failed read
// (reported).
bool check_key_file() {
  std::memset(keyed_line, 0, sizeof keyed_line);
  keyed_any = false;
  const char *text;
  std::size_t len;
  text_status got;
  while ((got = text_block(&text, &len)) == text_status::more) {
    std::size_t done = check_key_block(reinterpret_cast<const unsigned char *>(text), len);
    text_skip(done);
    if (done == len) continue;
    char line[key_line_keep];
    std::size_t n;
    got = read_line(line, sizeof line, &n);
    if (got != text_status::line_end) break;
    ++line_number;
    check_key_line(reinterpret_cast<const unsigned char *>(line), n);
  }
  if (got == text_status::error) return false;
  if (!keyed_any) say(0, "no key lines; the scale keys no item");
  return true;
}

// The item lines of "TEST.TXT" read so far, and by how much the number of
// the last one differed from its position.
int items;
std::int32_t last_offset;

// Reads an item line whose first piece is the LEN bytes at BYTES, to its
// end, and judges its number.  Returns text_status::line_end or text_status::error.
text_status check_item_line(const char *bytes, std::size_t len) {
  char digits[shown_digits + sizeof "..."];
  std::size_t shown = 0;
  bool cut = false;
  std::int32_t number = 0;
  const std::int32_t most = 1000000000;
  bool in_number = true;
  text_status got = text_status::more;
  while (got == text_status::more && in_number) {
    std::size_t i = 0;
    for (; i < len && is_digit(static_cast<unsigned char>(bytes[i])); ++i) {
      if (shown < shown_digits)
        digits[shown++] = bytes[i];
      else
        cut = true;
      number = number > most / 10 ? most : number * 10 + (bytes[i] - '0');
      if (number > most) number = most;
    }
    if (i < len)
      in_number = false;
    else
      got = text_read(&bytes, &len);
  }
  std::memcpy(digits + shown, cut ? "..." : "", cut ? sizeof "..." : 1);
  ++items;
  std::int32_t offset = number - items;
  if (offset != 0 && offset != last_offset) {
    const sys_count numbers[] = {static_cast<sys_count>(items), static_cast<sys_count>(items)};
    say(line_number,
        "item %n begins with \"%s\"; items are counted by position, so it gets the keys of item "
        "%n",
        numbers, nullptr, digits);
  }
  last_offset = offset;
  return got == text_status::more ? text_skip_line() : got;
}

// Checks "TEST.TXT", open, up to its last listed item line.  Returns false
// after a failed read (reported).
bool check_item_file() {
  items = 0;
  last_offset = 0;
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
        const sys_count numbers[] = {static_cast<sys_count>(items)};
        say(loose_line,
            "not an item line, so it is not listed; if it goes on from item %n, join the two "
            "lines",
            numbers);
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
  const sys_count numbers[] = {static_cast<sys_count>(items), static_cast<sys_count>(items + 1)};
  if (items == 0)
    say(0, "no item lines; no item is listed");
  else if (items == 1)
    say(0, "only 1 item line; items 2 to 399 are not listed");
  else if (items + 1 == report_item_count)
    say(0, "only %n item lines; item 399 is not listed", numbers);
  else if (items < report_item_count)
    say(0, "only %n item lines; items %n to 399 are not listed", numbers);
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
  std::memset(answer_table, ' ', sizeof answer_table);
  found = false;
  bool trouble = false;
  for (scale = 1; scale < scale_count; ++scale) {
    char name[16] = "KEY.";
    std::strcat(name, scale_names[scale]);
    if (!check_file(name, check_key_file)) trouble = true;
  }
  char name[] = "TEST.TXT";
  if (!check_file(name, check_item_file)) trouble = true;
  return trouble ? check_trouble : found ? check_findings : check_clean;
}
