// The check of "TEST.TXT".  Items are counted by position, so an item line
// lost, added, split or joined moves every later item onto other keys.
//   - An item line whose number is not its position is told, once for each
//     run off by the same amount: unless its number is its position or one
//     more than the last item line's.  Numbers are compared as digit
//     strings, exactly up to number_keep significant digits.
//   - An item line that holds the next item's number and a "." after its
//     own text, with text after it, is told as two items joined.
//   - Item lines numbered from 1 again after item lines numbered from 1 in
//     order are told as numbered instructions, at the first of them.
//   - An item line whose number has OCR's sign for its dot, after one with
//     a dot, or a letter for a digit, is told.
//   - A line that is no item line but would be one without what stands
//     before its number, or with digits for its letters, is told.
//   - Item lines of UTF-8 text beside item lines of other text with bytes
//     from 128 on are told once, with the first line of each.
//   - Between items, the first line of each gap with text is told, a page
//     header as a note; after the last listed item, to the next item line,
//     as an error when one follows, else as a note.

#include "check_items.h"

#include <cstring>

#include "findings.h"
#include "line_scan.h"

namespace {

// The most digits of an item line's number shown, and compared.
constexpr std::size_t shown_digits = 20;
constexpr std::size_t number_keep = 64;

// An item line's number: its first digits as shown (then "..."), and its
// significant digits ("0" for none), up to number_keep, or long when more.
struct item_number {
  char shown[shown_digits + sizeof "..."];
  char digits[number_keep];
  std::size_t length;
  bool long_number;
};

struct item_check {
  line_watch *w;
  const char *name;
  int items;            // the item lines read
  item_number last;     // the number of the last one
  sys_count last_line;  // its line
  bool gap_told;        // a line of the gap since it was told
  bool header_told;     // a page header of the gap was told
  bool done;            // the next item line after the last listed one came
  sys_count held_line;  // the first line with text after the last listed item
  char *held;           // its text (tables.check.kept[0])
  std::size_t held_len;
  bool in_order;         // every item line so far is numbered as its position
  bool dotted;           // an item line's number had a dot after it
  sys_count first_line;  // the first item line, and its text (tables.check.kept[1])
  char *first;
  std::size_t first_len;
  sys_count text_lines[2];  // the first item line of UTF-8 text, and of other
  // A loose line among item lines that may be instructions, told before
  // the next finding unless they are, and its text (tables.check.kept[2]).
  sys_count pending_line, pending_items;
  char *pending;
  std::size_t pending_len;
};
item_check check;

void tell_pending(item_check *c) {
  finding_values v = {{c->pending_items}};
  if (c->pending_line > 0)
    report({c->name, c->pending_line, c->pending, c->pending_len}, rule::loose, v);
  c->pending_line = 0;
}

void tell(item_check *c, sys_count line, rule r, const finding_values &v) {
  const line_watch *w = c->w;
  tell_pending(c);
  finding_place at = {c->name, line, "", 0};
  if (line == w->number) at = {c->name, line, w->text, w->len};
  if (line == c->held_line && line != w->number) at = {c->name, line, c->held, c->held_len};
  if (line == 1 && w->number > 1) at = {c->name, line, w->first, w->first_len};
  if (line == c->first_line && line != w->number) at = {c->name, line, c->first, c->first_len};
  report(at, r, v);
}

// Reads the number at the start of the LEN bytes at S into N.  Returns
// the count of its digits.
std::size_t read_number(const char *s, std::size_t len, item_number *n) {
  std::size_t i = 0, shown = 0;
  n->length = 0;
  n->long_number = false;
  for (; i < len && is_digit(static_cast<unsigned char>(s[i])); ++i) {
    if (shown < shown_digits) n->shown[shown++] = s[i];
    if (n->length == 0 && s[i] == '0') continue;
    if (n->length < number_keep)
      n->digits[n->length++] = s[i];
    else
      n->long_number = true;
  }
  std::memcpy(n->shown + shown, i > shown_digits ? "..." : "", i > shown_digits ? 4 : 1);
  if (n->length == 0) n->digits[n->length++] = '0';
  return i;
}

// Whether A is B plus one.
bool follows(const item_number &a, const item_number &b) {
  if (a.long_number || b.long_number) return false;
  char next[number_keep + 1];
  std::size_t n = b.length;
  std::memcpy(next + 1, b.digits, n);
  next[0] = '0';
  std::size_t i = n;
  while (next[i] == '9') next[i--] = '0';
  ++next[i];
  std::size_t skip = next[0] == '0' ? 1 : 0;
  return a.length == n + 1 - skip && std::memcmp(a.digits, next + skip, a.length) == 0;
}

// A's value when it has at most three digits, else 0.
unsigned small_value(const item_number &a) {
  unsigned v = 0;
  for (std::size_t i = 0; !a.long_number && a.length <= 3 && i < a.length; ++i)
    v = v * 10 + static_cast<unsigned>(a.digits[i] - '0');
  return v;
}

// Whether the LEN bytes at S, from FROM, hold item ITEM's number and a "."
// with text after it.
bool holds_item(const char *s, std::size_t len, std::size_t from, unsigned item) {
  key_part part;
  for (; find_key_part(s, len, from, part_mode::item, &part); from = part.end)
    if (part.item == item && part.letter == 0 && part.answer_at < len &&
        part.form != key_form::item_mark)
      return true;
  return false;
}

// The number after the line's own, or 0.
unsigned next_number(const line_watch *w) {
  item_number n;
  read_number(w->text, w->len, &n);
  unsigned v = small_value(n);
  return v > 0 && v < item_rows ? v + 1 : 0;
}

// Notes whether the item line in hand holds UTF-8 text (bytes from 128 on
// that all form UTF-8 sequences) or other text with bytes from 128 on.
void note_text_kind(item_check *c) {
  const line_watch *w = c->w;
  const unsigned char *s = reinterpret_cast<const unsigned char *>(w->text);
  int kind = -1;
  for (std::size_t i = 0; i < w->len && kind != 1; ++i) {
    if (s[i] < 128) continue;
    std::size_t n = s[i] >= 0xc2 && s[i] <= 0xdf   ? 1
                    : s[i] >= 0xe0 && s[i] <= 0xf4 ? 2 + (s[i] >= 0xf0)
                                                   : 0;
    std::size_t k = 0;
    while (k < n && i + 1 + k < w->len && (s[i + 1 + k] & 0xc0) == 0x80) ++k;
    bool cut = w->longer && i + 1 + k == w->len;
    kind = n > 0 && (k == n || cut) ? 0 : 1;
    i += k;
  }
  if (kind >= 0 && c->text_lines[kind] == 0) c->text_lines[kind] = w->number;
}

void check_item_line(item_check *c) {
  const line_watch *w = c->w;
  if (c->items == report_item_count) {
    c->done = true;
    if (c->held_line > 0) tell(c, c->held_line, rule::loose, {{static_cast<sys_count>(c->items)}});
    return;
  }
  sys_count items = static_cast<sys_count>(++c->items);
  if (items == 1) {
    c->first_line = w->number;
    std::memcpy(c->first, w->text, w->len);
    c->first_len = w->len;
  }
  note_text_kind(c);
  item_number n;
  std::size_t end = read_number(w->text, w->len, &n);
  char position[8];
  key_part part;
  bool found = find_key_part(w->text, w->len, 0, part_mode::item, &part) && part.start == 0;
  if (found && part.letter != 0) {
    // A letter typed for a digit: the number as meant.
    tell(c, w->number, rule::item_letter,
         {{static_cast<sys_count>(digit_for(part.letter) - '0')},
          {static_cast<unsigned char>(part.letter)}});
    read_number(position, write_decimal(part.item, position), &n);
    end = part.end;
  } else {
    std::size_t len = write_decimal(items, position);
    bool at_position = n.length == len && std::memcmp(n.digits, position, len) == 0;
    std::size_t rest = end < w->len && w->text[end] == '.' ? end + 1 : end;
    while (rest < w->len && is_space(static_cast<unsigned char>(w->text[rest]))) ++rest;
    bool moved = !at_position && !follows(n, c->last);
    bool restart = moved && c->in_order && items > 1 && n.length == 1 && n.digits[0] == '1';
    if (restart) c->pending_line = 0;
    if (restart)
      tell(c, c->first_line, rule::instructions, {{items - 1}});
    else if (moved)
      tell(c, w->number, rule::position, {{items}, {}, {n.shown}});
    else if (rest == w->len && !w->longer)
      tell(c, w->number, rule::empty_item, {{items}});
    else if (found && part.form == key_form::item_mark && c->dotted)
      tell(c, w->number, rule::item_mark, {{}, {static_cast<unsigned char>(part.sep)}});
    c->in_order = c->in_order && at_position;
    c->dotted = c->dotted || (end < w->len && w->text[end] == '.');
  }
  c->last = n;
  c->last_line = w->number;
  c->gap_told = c->header_told = false;
  unsigned next = next_number(w);
  bool joined = next > 0 && holds_item(w->text, w->len, end, next);
  if (w->glued && w->number > 1)
    tell(c, w->number, rule::glued, {{}, {}, {"item"}});
  else if (joined && !w->glued)
    tell(c, w->number, rule::joined, {{next}});
  // The next item line follows the joined one.
  if (joined) read_number(position, write_decimal(next, position), &c->last);
}

// Whether the LEN bytes at S hold a letter or a digit, or a byte from 128
// on but a no-break space.
bool holds_text(const char *s, std::size_t len) {
  for (std::size_t i = 0; i < len; ++i) {
    unsigned char u = static_cast<unsigned char>(s[i]);
    if (is_digit(u) || is_letter(u) || (u >= 128 && u != 0xa0 && u != 0xc2)) return true;
  }
  return false;
}

void check_line(item_check *c) {
  const line_watch *w = c->w;
  const char *s = w->text;
  if (w->len > 0 && is_digit(static_cast<unsigned char>(s[0]))) return check_item_line(c);
  if (w->glued) {
    if (w->number > 1) tell(c, w->number, rule::glued, {{}, {}, {"item"}});
    return;
  }
  if (!holds_text(s, w->len)) return;
  key_part part;
  if (c->items < report_item_count && find_key_part(s, w->len, 0, part_mode::item, &part) &&
      (part.form == key_form::lead || part.form == key_form::retype ||
       (part.form == key_form::keyed && part.letter != 0))) {
    sys_count digit = static_cast<sys_count>(digit_for(part.letter) - '0');
    finding_values v = {{part.start == 0 ? digit : part.item},
                        {static_cast<unsigned char>(part.letter)},
                        {},
                        s,
                        part.start};
    rule r = part.start == 0                 ? rule::letter_for_digit
             : part.form == key_form::retype ? rule::retype
                                             : rule::lead;
    return tell(c, w->number, r, v);
  }
  if (c->items == 0) return;
  if (is_page_header(s, w->len)) {
    if (!c->header_told) tell(c, w->number, rule::page_header, {});
    c->header_told = true;
    return;
  }
  if (c->items == report_item_count) {
    if (c->held_line > 0) return;
    c->held_line = w->number;
    std::memcpy(c->held, s, w->len);
    c->held_len = w->len;
  } else if (!c->gap_told) {
    c->gap_told = true;
    bool plain = small_value(c->last) == static_cast<unsigned>(c->items);
    if (c->in_order && c->items < 10 && c->pending_line == 0) {
      c->pending_line = w->number;
      c->pending_items = static_cast<sys_count>(c->items);
      std::memcpy(c->pending, s, w->len);
      c->pending_len = w->len;
      return;
    }
    tell(c, w->number, plain ? rule::loose : rule::loose_numbered,
         {{static_cast<sys_count>(c->items)}, {}, {c->last.shown}});
  }
}

// The file's findings once it has been read to its end.
void end_file(item_check *c, const hidden_text &hidden, bool cr_only) {
  const line_watch *w = c->w;
  if (w->number == 1 && w->first_glued && !cr_only) tell(c, 1, rule::glued, {{}, {}, {"item"}});
  if (c->held_line > 0) tell(c, c->held_line, rule::after_last, {});
  sys_count items = static_cast<sys_count>(c->items);
  if (hidden.lines_after > 0 && c->items < report_item_count)
    tell(c, hidden.ctrl_z_line, rule::ctrl_z, {{hidden.lines_after}, {}, {"item"}});
  else if (hidden.rest_of_line && hidden.ctrl_z_line == c->last_line)
    tell(c, hidden.ctrl_z_line, rule::ctrl_z_cut, {{items}});
  if (cr_only)
    tell(c, 0, rule::cr_only, {});
  else if (c->items == 0)
    tell(c, 0, rule::no_items, {});
  else if (c->items < report_item_count)
    tell(c, 0, rule::few_items, {{items, items + 1, report_item_count - items}});
}

// The finding of the whole file that its last listed item line ends.
void tell_text_kinds(item_check *c) {
  if (c->text_lines[0] > 0 && c->text_lines[1] > 0)
    tell(c, 0, rule::mixed_text, {{c->text_lines[0], c->text_lines[1]}});
}

bool is_item_start(const char *s, std::size_t len) {
  std::size_t i = 0;
  while (i < len && is_digit(static_cast<unsigned char>(s[i]))) ++i;
  return i > 0 && i < len && s[i] == '.';
}

bool is_item_line(const char *s, std::size_t len) {
  return len > 0 && is_digit(static_cast<unsigned char>(s[0]));
}

}  // namespace

bool check_item_file(char *name, line_watch *w) {
  if (!text_open(name)) return false;
  item_check *c = &check;
  std::memset(c, 0, sizeof *c);
  c->w = w;
  c->name = name;
  c->last.digits[0] = '0';
  c->last.length = 1;
  c->in_order = true;
  c->held = tables.check.kept[0];
  c->pending = tables.check.kept[2];
  c->first = tables.check.kept[1];
  watch_start(w, is_item_start);
  text_status got;
  while (!c->done && (got = watch_line(w)) == text_status::line_end) {
    if (w->number == 2 && w->first_glued) tell(c, 1, rule::glued, {{}, {}, {"item"}});
    check_line(c);
  }
  hidden_text hidden = {};
  bool read = c->done || (got != text_status::error && read_hidden(w, is_item_line, &hidden));
  if (!text_close() || !read) return false;
  if (!c->done) end_file(c, hidden, w->number == 1 && w->crs_in_first && hidden.in_line);
  tell_text_kinds(c);
  tell_pending(c);
  return true;
}
