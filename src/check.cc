// The check.
//
// Key files: each line is read as the listing reads it (its first
// key_line_keep bytes, CRs dropped) and parsed by parse_key_line, and gets
// at most one finding, the first that applies:
//   - a CR alone inside it with a key line after it, which the listing
//     reads as part of this line
//   - a key line behind leading whitespace, NULs or no-break spaces,
//     however long
//   - starts with a digit but keys nothing ("12 T", "12.", "1000. T")
//   - would key an item with letters typed for digits ("l6. F", "lO. T")
//   - a heading, the first line with text, naming another scale only
//   - keys an item and then a second ("12. T 13. F", "12. 13. F")
//   - keys item 0
//   - an answer other than T or F, or a second answer ("12. T, F")
//   - keys an item a second time, with another answer or the same
// Besides it come the key of an item from 400 to 999 (see below) and the
// Ctrl-Z that ends the text.  The check keeps, per listed item, the answer
// and the line that keyed it last; a file read whole leaves those answers
// in its column of answer_table, and one that keys items 1 to
// report_item_count just as an earlier one does is told as a likely copy.
// Keys of items 400 to 999 come in blocks in the key files of a longer
// form: such a key is told on its line unless the key line before it keys
// such an item too or, when the line has no finding of its own, the next
// line that keys or has a finding does; the others are counted and told
// once for the file.  A file that keys no item from 1 to 399 is told.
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
//     continuation, which the listing drops; a page header ("- 3 -",
//     "Page 6", "Page 3 of 12") is a note.
//   - An item line behind whitespace, a NUL or a no-break space, with
//     letters for digits, or after a CR alone inside a line.
//
// Every file: the lines that a Ctrl-Z hides (read on past it, once), and
// line ends of CR alone (a text of one line with CRs inside it).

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

// Whether the file is a key file (else "TEST.TXT").
bool checking_keys;

// The line being read: where its last piece ended (-1: none yet), whether
// its text so far is digits only, and whether text after a CR inside it
// reads as a key line (an item line in "TEST.TXT"), as where a CR alone
// ends a line; the first bytes of the text after the last such CR, while
// they are gathered.  Whether the first line is still being read, and
// whether CRs stood inside it, as in a file whose lines end with CR alone.
sys_offset piece_end;
bool line_digits;
bool glued;
char after_cr[key_line_keep];
std::size_t after_cr_length;
bool gathering;
bool first_line;
bool cr_inside;

// Whether the LEN bytes at S start a key line (KEYS) or an item line:
// digits and a ".".
bool starts_line(const char *s, std::size_t len, bool keys) {
  unsigned item;
  std::size_t at;
  if (keys) return parse_key_line(s, len, &item, &at) == key_line::keyed;
  std::size_t i = 0;
  while (i < len && is_digit(static_cast<unsigned char>(s[i]))) ++i;
  return i > 0 && i < len && s[i] == '.';
}

// Ends the gathering of the text after a CR, judging it.
void end_gathering() {
  if (gathering && starts_line(after_cr, after_cr_length, checking_keys)) glued = true;
  gathering = false;
}

// text_read, watching the line: a piece that does not start where the one
// before it ended follows dropped CRs.  The text after them, up to the next
// CR, is gathered when what stood before them was more than digits.
text_status read_piece(const char **bytes, std::size_t *len) {
  text_status got = text_read(bytes, len);
  if (got != text_status::more) {
    end_gathering();
    first_line = false;
    piece_end = -1;
    line_digits = true;
    return got;
  }
  if (piece_end >= 0 && text_offset(*bytes) != piece_end) {
    if (first_line) cr_inside = true;
    end_gathering();
    gathering = !line_digits && !glued;
    after_cr_length = 0;
  }
  if (gathering) {
    std::size_t n =
        *len < key_line_keep - after_cr_length ? *len : key_line_keep - after_cr_length;
    std::memcpy(after_cr + after_cr_length, *bytes, n);
    after_cr_length += n;
  }
  for (std::size_t i = 0; line_digits && i < *len; ++i)
    line_digits = is_digit(static_cast<unsigned char>((*bytes)[i]));
  piece_end = text_offset(*bytes + *len);
  return got;
}

// text_skip_line, reading the line through read_piece.
text_status skip_line() {
  const char *bytes;
  std::size_t len;
  text_status got;
  while ((got = read_piece(&bytes, &len)) == text_status::more) {
  }
  return got;
}

// How serious a finding is.
enum class severity { error, warning, note };

// Whether an error or a warning was written.
bool serious;

// The key file being checked: for each listed item the answer of the line
// that keyed it last, and that line's number (0: none yet); whether a
// line keyed an item, and whether one keyed a listed item.
constexpr int listed_rows = report_item_count + 1;
char keyed_answer[listed_rows];
sys_count keyed_line[listed_rows];
bool keyed_any;
bool keyed_listed;

// The key file's scale, and whether no line with text came yet: the next
// may be a heading.  The key files' names as found, by scale.
int scale;
char key_names[scale_count][key_name_size];
bool heading_due;

// Its keys of items 400 to 999: whether the last key line keyed one; the
// line and item of one whose next key line decides whether it is told on
// its own (line 0: none); and the count and the least and greatest item of
// those told once for the file.
bool last_key_high;
sys_count high_line;
unsigned high_item;
sys_count block_count;
unsigned block_least, block_most;

// A finding's text, gathered whole, and how much of it there is.
char finding[320];
std::size_t finding_length;

void put(const char *s, std::size_t n) {
  if (n > sizeof finding - finding_length) n = sizeof finding - finding_length;
  std::memcpy(finding + finding_length, s, n);
  finding_length += n;
}

void put(const char *s) { put(s, std::strlen(s)); }

// Writes N in decimal at the end of DIGITS (decimal_size bytes).  Returns
// the count of digits.
constexpr std::size_t decimal_size = 20;
std::size_t decimal(sys_count n, char *digits) {
  std::size_t count = decimal_size;
  do {
    digits[--count] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  return decimal_size - count;
}

// Puts N in decimal.
void put_number(sys_count n) {
  char digits[decimal_size];
  std::size_t count = decimal(n, digits);
  put(digits + decimal_size - count, count);
}

// What a byte from 128 to 255 is in Windows text (code page 1252) and in
// DOS text (code page 437): byte ranges, each up to its last byte, with
// their words.
struct byte_range {
  unsigned char last;
  const char *words;
};
const byte_range windows_bytes[] = {
    {0x80, "a euro sign"},
    {0x81, "no character"},
    {0x82, "a quote"},
    {0x83, "a symbol"},
    {0x84, "a quote"},
    {0x85, "an ellipsis"},
    {0x89, "a symbol"},
    {0x8a, "a letter"},
    {0x8b, "a quote"},
    {0x8c, "a letter"},
    {0x8d, "no character"},
    {0x8e, "a letter"},
    {0x90, "no character"},
    {0x94, "a curly quote"},
    {0x95, "a bullet"},
    {0x97, "a dash"},
    {0x99, "a symbol"},
    {0x9a, "a letter"},
    {0x9b, "a quote"},
    {0x9c, "a letter"},
    {0x9d, "no character"},
    {0x9f, "a letter"},
    {0xa0, "a no-break space"},
    {0xbf, "a symbol"},
    {0xff, "an accented letter"},
};
const byte_range dos_bytes[] = {
    {0x9a, "an accented letter"},
    {0x9f, "a symbol"},
    {0xa5, "an accented letter"},
    {0xaf, "a symbol"},
    {0xdf, "a line-drawing character"},
    {0xef, "a Greek letter"},
    {0xfe, "a symbol"},
    {0xff, "a no-break space"},
};

// Puts the words of byte U, 128 or more, from RANGES.
void put_byte_words(const byte_range *ranges, unsigned char u) {
  while (ranges->last < u) ++ranges;
  put(ranges->words);
}

// Puts the byte C quoted, as it stands when it is printable ASCII, else as
// \xNN; a byte from 128 on with what it is in Windows and in DOS text.
void put_quoted(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  char shown[6] = {'"'};
  std::size_t n = 1 + show_byte(u, shown + 1);
  shown[n++] = '"';
  put(shown, n);
  if (u < 128) return;
  put(" (");
  put_byte_words(windows_bytes, u);
  put(" in Windows text, ");
  put_byte_words(dos_bytes, u);
  put(" in DOS text)");
}

void tell_high_line();

// Starts a finding of severity LEVEL about line LINE of the current file,
// or about the whole file when LINE is 0, after the key of an item past
// the listed ones that waits to be told; the put calls then give its
// message.
void begin(sys_count line, severity level) {
  if (high_line > 0) tell_high_line();
  finding_length = 0;
  put(file_name);
  if (line > 0) {
    put(":");
    put_number(line);
  }
  const char *const names[] = {": error: ", ": warning: ", ": note: "};
  put(names[static_cast<int>(level)]);
  if (level != severity::note) serious = true;
}

// Ends the finding begun and writes it.
void finish() {
  put(sys_message_end);
  out_bytes(finding, finding_length);
}

// Writes the finding of severity LEVEL about line LINE (0: the whole file)
// whose message is TEXT.
void say(sys_count line, severity level, const char *text) {
  begin(line, level);
  put(text);
  finish();
}

// Whether line 1 glued a line on, which is told once a second line shows
// that the file's line ends are not all CR alone.
bool glued_first;

// Tells that a CR alone glued a key or item line onto line LINE.
void say_glued(sys_count line) {
  begin(line, severity::error);
  put(checking_keys ? "a CR alone ends a line here, so the key line after it is not read"
                    : "a CR alone ends a line here, so the item line after it is not listed");
  put("; save the file with CR LF line ends");
  finish();
}

// Tells that the line just read glued a line on; on line 1 only once a
// second line comes (tell_glued_first).
void tell_glued() {
  if (line_number == 1)
    glued_first = true;
  else
    say_glued(line_number);
}

// Tells what tell_glued kept back for line 1.
void tell_glued_first() {
  if (glued_first) say_glued(1);
  glued_first = false;
}

// Puts the end of a finding about item ITEM, never listed.
void put_not_listed(unsigned item) {
  put("item ");
  put_number(item);
  put(" is not listed (the listing covers items 1 to ");
  put_number(report_item_count);
  put(")");
}

// Tells the key of an item past the listed ones that waits, on its line.
void tell_high_line() {
  sys_count line = high_line;
  high_line = 0;
  begin(line, severity::warning);
  put_not_listed(high_item);
  finish();
}

// Counts the key of ITEM, past the listed ones, among those told once for
// the file.
void count_block_key(unsigned item) {
  if (block_count == 0 || item < block_least) block_least = item;
  if (block_count == 0 || item > block_most) block_most = item;
  ++block_count;
}

// The digit that a letter typed for one most likely is, or 0: "l" and
// "I" for 1, "O" and "o" for 0.
char digit_for(char c) { return c == 'l' || c == 'I' ? '1' : c == 'O' || c == 'o' ? '0' : 0; }

// What stands before a line's text, which the listing reads as text: none,
// whitespace, or among it a NUL or a no-break space (A0, or C2 A0 in
// UTF-8), which look like nothing; the last in this order that does.
enum class lead { none, space, nul, no_break };

// Whether byte U can lead a line before its text; if so, *KIND is raised
// to what U is.
bool take_lead(unsigned char u, lead *kind) {
  lead k = u == 0xa0 || u == 0xc2 ? lead::no_break : u == 0 ? lead::nul : lead::space;
  if (k == lead::space && !is_space(u)) return false;
  if (k > *kind) *kind = k;
  return true;
}

// Puts how a line led by KIND starts: "starts with whitespace", ...
void put_lead(lead kind) {
  put(kind == lead::no_break ? "starts with a no-break space"
      : kind == lead::nul    ? "starts with a NUL byte"
                             : "starts with whitespace");
}

// Reads the next line of the open file as the listing reads a key line,
// into LINE (key_line_keep bytes), *LEN the count stored.  A line led by
// whitespace, a NUL or a no-break space is read past them, however many,
// and *INDENTED set to what led it: LINE then holds what follows them.
// Returns read_line's result.
text_status read_judged_line(char *line, std::size_t *len, lead *indented) {
  *len = 0;
  *indented = lead::none;
  bool first = true;
  for (;;) {
    const char *bytes;
    std::size_t n;
    text_status got = read_piece(&bytes, &n);
    if (got != text_status::more) return got;
    if (first) {
      take_lead(static_cast<unsigned char>(*bytes), indented);
      // A line led by a byte that starts no key, no digit typed as a
      // letter and no heading gets no finding: its first byte will do.
      if (!heading_due && *indented == lead::none &&
          !is_digit(static_cast<unsigned char>(*bytes)) && digit_for(*bytes) == 0) {
        *line = *bytes;
        *len = 1;
        return skip_line();
      }
    }
    first = false;
    for (; *indented != lead::none && *len == 0 && n > 0 &&
           take_lead(static_cast<unsigned char>(*bytes), indented);
         --n)
      ++bytes;
    if (n > key_line_keep - *len) n = key_line_keep - *len;
    std::memcpy(line + *len, bytes, n);
    *len += n;
    if (*len == key_line_keep) return skip_line();
  }
}

// Whether the LEN bytes at LINE start with digits and letters typed for
// digits (at least one letter) that would make a key line (KEYS) or an
// item line's number before a "." (not KEYS) if the letters were digits.
// Letters alone make only a key of a listed item with T or F standing
// alone after them ("lO. T", not "I. Items" or "Oo. T"), and no item
// line's number.  Sets *LETTER to the first such letter.
bool has_letter_for_digit(const char *line, std::size_t len, bool keys, char *letter) {
  char fixed[key_line_keep];
  if (len > sizeof fixed) len = sizeof fixed;
  std::memcpy(fixed, line, len);
  std::size_t i = 0;
  bool digit = false;
  *letter = 0;
  for (; i < len; ++i) {
    char d = digit_for(fixed[i]);
    if (d != 0 && *letter == 0) *letter = fixed[i];
    if (d != 0) fixed[i] = d;
    if (!is_digit(static_cast<unsigned char>(fixed[i]))) break;
    digit = digit || d == 0;
  }
  if (*letter == 0) return false;
  if (!keys) return digit && i < len && fixed[i] == '.';
  unsigned item;
  std::size_t at;
  if (parse_key_line(fixed, len, &item, &at) != key_line::keyed) return false;
  return digit || (item >= 1 && item <= static_cast<unsigned>(report_item_count) &&
                   (fixed[at] == 'T' || fixed[at] == 'F') &&
                   (at + 1 == len || is_space(static_cast<unsigned char>(fixed[at + 1]))));
}

// Puts the advice for LETTER, typed for a digit.
void put_letter_for_digit(char letter) {
  put("the letter ");
  put_quoted(letter);
  put(" stands where a digit belongs, so the line is not read");
  put(digit_for(letter) == '1' ? "; type the digit 1" : "; type the digit 0");
}

// Whether WORD stands in LINE just before offset AT.
bool word_before(const char *line, std::size_t at, const char *word) {
  std::size_t n = std::strlen(word);
  return at >= n && std::memcmp(line + at - n, word, n) == 0;
}
// Whether WORD stands in the LEN bytes at LINE from offset AT.
bool word_at(const char *line, std::size_t len, std::size_t at, const char *word) {
  std::size_t n = std::strlen(word);
  return len - at >= n && std::memcmp(line + at, word, n) == 0;
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Whether the LEN bytes at LINE name scale S as a heading does: its name a
// word of its own in "Scale Hy", "Hy scale" or "KEY.Hy" ("Scale", "scale"
// or "SCALE"; "KEY." or "key.").
bool names_scale(const char *line, std::size_t len, int s) {
  const char *name = scale_names[s];
  std::size_t n = std::strlen(name);
  for (std::size_t at = 0; at + n <= len; ++at) {
    std::size_t end = at + n;
    if (std::memcmp(line + at, name, n) != 0 || (end < len && is_letter(line[end]))) continue;
    if (word_before(line, at, "Scale ") || word_before(line, at, "scale ") ||
        word_before(line, at, "SCALE ") || word_before(line, at, "KEY.") ||
        word_before(line, at, "key."))
      return true;
    std::size_t after = end + sizeof " scale" - 1;
    if ((at == 0 || !is_letter(line[at - 1])) &&
        (word_at(line, len, end, " scale") || word_at(line, len, end, " Scale") ||
         word_at(line, len, end, " SCALE")) &&
        (after == len || !is_letter(line[after])))
      return true;
  }
  return false;
}

// Tells that the second key on the line, for item SECOND, is not read,
// after the key of ITEM with ANSWER: when that is a digit, the second
// key's first.
void say_second_key(unsigned second, unsigned item, char answer) {
  begin(line_number, severity::error);
  put("a second key, for item ");
  put_number(second);
  put(", is not read");
  if (is_digit(static_cast<unsigned char>(answer))) {
    put(", and item ");
    put_number(item);
    put(" gets the answer ");
    put_quoted(answer);
  }
  put("; put it on a line of its own");
  finish();
}

// Judges a key file's line, the LEN bytes at LINE as read_judged_line
// read them.
void check_key_line(const char *line, std::size_t len, lead indented) {
  unsigned item;
  std::size_t at;
  key_line got = parse_key_line(line, len, &item, &at);
  // A line that glued a key line on gets that finding alone.
  bool told = glued;
  glued = false;
  if (indented != lead::none) {
    if (len > 0) heading_due = false;
    if (told) tell_glued();
    if (got != key_line::keyed || told) return;
    begin(line_number, severity::error);
    put_lead(indented);
    put(", so it is not read as a key line");
    if (indented != lead::space) put("; delete it");
    finish();
    return;
  }
  bool heading = heading_due && len > 0;
  if (len > 0) heading_due = false;
  if (told && got != key_line::keyed) {
    tell_glued();
    return;
  }
  char letter;
  if ((got == key_line::not_key || got == key_line::no_dot) &&
      has_letter_for_digit(line, len, true, &letter)) {
    begin(line_number, severity::error);
    put_letter_for_digit(letter);
    finish();
    return;
  }
  switch (got) {
    case key_line::not_key:
      for (int other = 1; heading && other < scale_count; ++other) {
        if (other == scale || !names_scale(line, len, other)) continue;
        if (names_scale(line, len, scale)) break;
        begin(line_number, severity::warning);
        put("the heading names scale ");
        put(scale_names[other]);
        put(", not ");
        put(scale_names[scale]);
        put("; is the file misnamed?");
        finish();
        break;
      }
      return;
    case key_line::no_dot:
      say(line_number, severity::error, "no \".\" after the item number; the line is not read");
      return;
    case key_line::over_999:
      say(line_number, severity::error, "item number over 999; the line is not read");
      return;
    case key_line::no_answer:
      begin(line_number, severity::error);
      put("no answer after \"");
      put_number(item);
      put(".\"; the line is not read");
      finish();
      return;
    case key_line::keyed:
      break;
  }
  keyed_any = true;
  if (item >= 1 && item <= static_cast<unsigned>(report_item_count)) keyed_listed = true;
  char answer = line[at];
  // What follows the answer, past whitespace and a "," ";" or "/": a second
  // key, or a second answer alone.  A digit for an answer starts the second
  // key.
  std::size_t rest = is_digit(static_cast<unsigned char>(answer)) ? at : at + 1;
  while (rest < len && (is_space(static_cast<unsigned char>(line[rest])) || line[rest] == ',' ||
                        line[rest] == ';' || line[rest] == '/'))
    ++rest;
  unsigned second_item;
  std::size_t second_at;
  bool second_key =
      parse_key_line(line + rest, len - rest, &second_item, &second_at) == key_line::keyed;
  bool high = item > static_cast<unsigned>(report_item_count);
  if (high_line > 0 && high) {
    count_block_key(high_item);
    high_line = 0;
  } else if (high_line > 0) {
    tell_high_line();
  }
  bool high_before = last_key_high;
  last_key_high = high;
  if (high) {
    if (high_before) {
      count_block_key(item);
    } else {
      high_line = line_number;
      high_item = item;
    }
    if (told)
      tell_glued();
    else if (second_key)
      say_second_key(second_item, item, answer);
    return;
  }
  char before = keyed_answer[item];
  sys_count before_line = keyed_line[item];
  keyed_answer[item] = answer;
  keyed_line[item] = line_number;
  char second = rest < len ? line[rest] : ' ';
  bool second_answer = (second == 'T' || second == 'F') &&
                       (rest + 1 == len || is_space(static_cast<unsigned char>(line[rest + 1])));
  if (told) {
    tell_glued();
  } else if (second_key) {
    say_second_key(second_item, item, answer);
  } else if (item == 0) {
    begin(line_number, severity::warning);
    put_not_listed(0);
    finish();
  } else if (answer != 'T' && answer != 'F') {
    begin(line_number, severity::warning);
    put("answer ");
    put_quoted(answer);
    put(" for item ");
    put_number(item);
    put(" is neither T nor F");
    finish();
  } else if (second_answer) {
    begin(line_number, severity::warning);
    put("a second answer, ");
    put_quoted(second);
    put(", after ");
    put_quoted(answer);
    put(" for item ");
    put_number(item);
    put("; only the first is read");
    finish();
  } else if (before_line > 0) {
    begin(line_number, before == answer ? severity::note : severity::warning);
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

// Tells that the file's line ends are CR alone.
void say_cr_only() {
  say(0, severity::error,
      "line ends are CR alone, so the file reads as one line; save it with CR LF");
}

// Checks the open key file to its end.  Returns false after a failed read
// (reported).
bool check_key_file() {
  std::memset(keyed_answer, ' ', sizeof keyed_answer);
  std::memset(keyed_line, 0, sizeof keyed_line);
  keyed_any = false;
  keyed_listed = false;
  heading_due = true;
  last_key_high = false;
  high_line = 0;
  block_count = 0;
  char line[key_line_keep];
  std::size_t len;
  lead indented;
  text_status got;
  while ((got = read_judged_line(line, &len, &indented)) == text_status::line_end) {
    ++line_number;
    tell_glued_first();
    check_key_line(line, len, indented);
  }
  return got != text_status::error;
}

// Whether scales A and B key items 1 to report_item_count alike in
// answer_table, and at least one of them.
bool same_listed_keys(int a, int b) {
  bool any = false;
  for (int item = 1; item < listed_rows; ++item) {
    char answer = answer_table[item][a];
    if (answer != answer_table[item][b]) return false;
    any = any || answer != ' ';
  }
  return any;
}

// Ends the check of a key file read whole, whose line ends are CR alone
// if CR_ONLY.
void end_key_file(bool cr_only) {
  if (high_line > 0) tell_high_line();
  if (block_count > 0) {
    begin(0, severity::note);
    put_number(block_count);
    if (block_least == block_most) {
      put(block_count == 1 ? " key of item " : " keys of item ");
    } else {
      put(" keys of items ");
      put_number(block_least);
      put(" to ");
    }
    put_number(block_most);
    put(" not listed (the listing covers items 1 to ");
    put_number(report_item_count);
    put("), as in a longer form's key file");
    finish();
  }
  if (cr_only)
    say_cr_only();
  else if (!keyed_any)
    say(0, severity::error, "no key lines; the scale keys no item");
  else if (!keyed_listed)
    say(0, severity::error, "no key of a listed item; the scale keys no item");
  for (int item = 1; item < listed_rows; ++item) answer_table[item][scale] = keyed_answer[item];
  for (int earlier = 1; earlier < scale; ++earlier) {
    if (!same_listed_keys(earlier, scale)) continue;
    begin(0, severity::warning);
    put("keys items 1 to ");
    put_number(report_item_count);
    put(" just as ");
    put(key_names[earlier]);
    put(" does; is it a copy?");
    finish();
    break;
  }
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

// In the gap since the last item line: its first line with text that is no
// page header, and its first page header (0: none).  They are told once an
// item follows.
sys_count loose_line;
sys_count header_line;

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
  char digits[decimal_size];
  std::size_t count = decimal(n, digits);
  return !a.long_number && a.length == count &&
         std::memcmp(a.digits, digits + decimal_size - count, count) == 0;
}

void tell_header() {
  say(header_line, severity::note, "a page header, which the listing leaves out");
  header_line = 0;
}

void tell_loose() {
  begin(loose_line, severity::error);
  put("not an item line, so it is not listed; if it goes on from item ");
  put_number(static_cast<sys_count>(items));
  if (!equals(last_number, static_cast<sys_count>(items))) {
    put(" (the line numbered \"");
    put(last_number.shown);
    put("\")");
  }
  put(", join the two lines");
  finish();
  loose_line = 0;
}

// Tells the lines of the gap that are told, in their order.
void tell_gap() {
  if (header_line > 0 && (loose_line == 0 || header_line < loose_line)) tell_header();
  if (loose_line > 0) tell_loose();
  if (header_line > 0) tell_header();
}

// The most bytes of a line that is no item line that can make a page
// header.
constexpr std::size_t header_keep = 40;

// Whether the LEN bytes at S, a whole line, are a page header: a number
// with "-" before and after it, or after "Page", as in "- 3 -" or
// "Page 6", maybe with "of" and the count after it ("Page 3 of 12"), with
// any whitespace around.
bool is_page_header(const char *s, std::size_t len) {
  std::size_t i = 0;
  auto blanks = [&] {
    while (i < len && is_space(static_cast<unsigned char>(s[i]))) ++i;
  };
  auto next = [&](const char *word) {
    std::size_t n = std::strlen(word);
    if (len - i < n || std::memcmp(s + i, word, n) != 0) return false;
    i += n;
    blanks();
    return true;
  };
  auto number = [&] {
    std::size_t digits = i;
    while (i < len && is_digit(static_cast<unsigned char>(s[i]))) ++i;
    blanks();
    return i > digits;
  };
  blanks();
  bool dash = next("-");
  bool page = next("Page") || next("page") || next("PAGE");
  if (!number()) return false;
  if ((next("of") || next("OF")) && !number()) return false;
  bool dashes = dash && next("-");
  return i == len && (page || dashes);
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
      got = read_piece(&bytes, &len);
  }
  std::memcpy(number.shown + shown, cut ? "..." : "", cut ? sizeof "..." : 1);
  if (number.length == 0) number.digits[number.length++] = '0';
  ++items;
  if (!equals(number, static_cast<sys_count>(items)) && !follows(number, last_number)) {
    begin(line_number, severity::error);
    put("item ");
    put_number(static_cast<sys_count>(items));
    put(" begins with \"");
    put(number.shown);
    put("\"; items are counted by position, so it gets the keys of item ");
    put_number(static_cast<sys_count>(items));
    finish();
  }
  last_number = number;
  return got == text_status::more ? skip_line() : got;
}

// Checks "TEST.TXT", open, up to its last listed item line.  Returns false
// after a failed read (reported).
bool check_item_file() {
  items = 0;
  last_number.digits[0] = '0';
  last_number.length = 1;
  last_number.long_number = false;
  loose_line = 0;
  header_line = 0;
  while (items < report_item_count) {
    const char *bytes;
    std::size_t len;
    glued = false;
    text_status got = read_piece(&bytes, &len);
    if (got == text_status::end) break;
    if (got == text_status::error) return false;
    ++line_number;
    tell_glued_first();
    if (got == text_status::line_end) continue;
    if (is_digit(static_cast<unsigned char>(*bytes))) {
      tell_gap();
      got = check_item_line(bytes, len);
      if (glued) tell_glued();
    } else {
      // The line's first bytes after what leads it.
      char head[header_keep];
      std::size_t kept = 0;
      lead indented = lead::none;
      bool longer = false;
      while (got == text_status::more && !longer) {
        for (; kept == 0 && len > 0 && take_lead(static_cast<unsigned char>(*bytes), &indented);
             --len)
          ++bytes;
        std::size_t n = len < header_keep - kept ? len : header_keep - kept;
        std::memcpy(head + kept, bytes, n);
        kept += n;
        longer = n < len;
        if (!longer) got = read_piece(&bytes, &len);
      }
      if (got == text_status::more) got = skip_line();
      std::size_t digits = 0;
      while (digits < kept && is_digit(static_cast<unsigned char>(head[digits]))) ++digits;
      char letter;
      if (glued) {
        tell_gap();
        tell_glued();
      } else if (indented != lead::none && digits > 0 && digits < kept && head[digits] == '.') {
        tell_gap();
        begin(line_number, severity::error);
        put_lead(indented);
        put(", so it is not read as an item");
        put(indented == lead::space ? "; delete the spaces" : "; delete it");
        finish();
      } else if (indented == lead::none && has_letter_for_digit(head, kept, false, &letter)) {
        tell_gap();
        begin(line_number, severity::error);
        put_letter_for_digit(letter);
        finish();
      } else if (kept == 0 || items == 0) {
      } else if (!longer && is_page_header(head, kept)) {
        if (header_line == 0) header_line = line_number;
      } else if (loose_line == 0) {
        loose_line = line_number;
      }
    }
    if (got == text_status::error) return false;
  }
  return true;
}

// Ends the check of "TEST.TXT" read, whose line ends are CR alone if
// CR_ONLY.
void end_item_file(bool cr_only) {
  if (cr_only) {
    say_cr_only();
  } else if (items < report_item_count) {
    begin(0, severity::error);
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
}

// What the text of the open file, read to its end, hides: the line of a
// Ctrl-Z that ends it (0: none), and how many lines after it would key
// (KEYS) or be item lines.
struct hidden_text {
  sys_count ctrl_z_line;
  sys_count lines_after;
  bool in_line;  // the text ends after text of its last line, with no LF
};

// Reads the open file past the Ctrl-Z that ended its text, if one did.
// Returns false after a failed read (reported).
bool read_hidden(bool keys, hidden_text *hidden) {
  hidden->ctrl_z_line = 0;
  hidden->lines_after = 0;
  char line[key_line_keep];  // a line after the Ctrl-Z, CRs dropped
  std::size_t len = 0;
  auto count_line = [&] {
    unsigned item;
    std::size_t at;
    if (keys ? parse_key_line(line, len, &item, &at) == key_line::keyed
             : len > 0 && is_digit(static_cast<unsigned char>(line[0])))
      ++hidden->lines_after;
    len = 0;
  };
  const char *bytes;
  std::size_t n;
  bool in_line;
  text_status got;
  while ((got = text_after_ctrl_z(&bytes, &n, &in_line)) == text_status::more) {
    hidden->ctrl_z_line = in_line || line_number == 0 ? line_number : line_number + 1;
    if (hidden->ctrl_z_line == 0) hidden->ctrl_z_line = 1;
    for (std::size_t i = 0; i < n; ++i) {
      if (bytes[i] == '\n')
        count_line();
      else if (bytes[i] != '\r' && len < sizeof line)
        line[len++] = bytes[i];
    }
  }
  if (len > 0) count_line();
  hidden->in_line = in_line;
  return got != text_status::error;
}

// Checks the file NAME, a key file if KEYS, else "TEST.TXT".  Returns false
// when it could not be opened, read or closed (reported).
bool check_file(char *name, bool keys) {
  if (!text_open(name)) return false;
  file_name = name;
  line_number = 0;
  checking_keys = keys;
  first_line = true;
  cr_inside = false;
  piece_end = -1;
  line_digits = true;
  glued = false;
  gathering = false;
  glued_first = false;
  bool read = keys ? check_key_file() : check_item_file();
  hidden_text hidden = {0, 0, false};
  if (read && (keys || items < report_item_count)) read = read_hidden(keys, &hidden);
  // A text of one line, with CRs inside it and no LF.
  bool cr_only = line_number == 1 && cr_inside && hidden.in_line;
  if (!text_close() || !read) {
    high_line = 0;
    return false;
  }
  if (!cr_only) tell_glued_first();
  if (hidden.lines_after > 0) {
    begin(hidden.ctrl_z_line, severity::error);
    put("a Ctrl-Z byte ends the text here, so the ");
    bool one = hidden.lines_after == 1;
    if (!one) {
      put_number(hidden.lines_after);
      put(" ");
    }
    put(keys ? "key line" : "item line");
    put(one ? " after it is not read" : "s after it are not read");
    put("; delete it");
    finish();
  }
  if (keys)
    end_key_file(cr_only);
  else
    end_item_file(cr_only);
  return true;
}

}  // namespace

int check_files() {
  serious = false;
  bool trouble = false;
  std::memset(answer_table, ' ', sizeof answer_table);
  for (scale = 1; scale < scale_count; ++scale) {
    key_file_name(scale, key_names[scale]);
    if (!check_file(key_names[scale], true)) trouble = true;
  }
  char name[] = "TEST.TXT";
  if (!check_file(name, false)) trouble = true;
  return trouble ? check_trouble : serious ? check_findings : check_clean;
}
