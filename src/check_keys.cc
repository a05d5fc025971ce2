// The check of a key file.  Each line is read as the listing reads it (its
// first key_line_keep bytes, CRs dropped) and keys what it says, is plain
// text, or is told, with at most one finding, the first that applies:
//   - a CR alone in it glues a key line on, which the listing does not read
//   - a key line that keys an item and then more (line_scan.h's grammar)
//   - item 0; an invisible byte or an answer other than T or F; a second
//     answer; an item again
//   - no key line, but a key-like part: by its form (what stands before
//     it, a letter typed for a digit, or what the number lacks)
//   - plain text that names another scale as a heading does
// Besides, for the file:
//   - the Ctrl-Z that ends the text
//   - a key of an item past the listed ones: at its line when a key of a
//     listed item follows it, else counted into one note
//   - a second key after blanks: at its line, unless every key line but one
//     (the last of an odd count) has one, then once, as two columns
//   - key-like lines all a spreadsheet's, with one separator
// A file with a key past the listed ones or a second key is read twice: the
// first time to count, writing only the findings of the lines before the
// first such line.

#include "check_keys.h"

#include <cstring>

#include "findings.h"
#include "line_scan.h"

namespace {

struct key_check {
  int scale;
  const char *name;
  line_watch *w;
  bool heading_due;  // no line with text yet
  bool keyed_any, keyed_listed;
  bool second_pass;
  bool columns;           // every key line but one holds two keys, from the first pass
  sys_count held;         // the first line whose finding waits for the second pass
  sys_count last_listed;  // the line of the last key of a listed item
  // Keys past the listed items after the last listed key: their count, and
  // the least and greatest item.
  sys_count run;
  unsigned run_least, run_most;
  sys_count key_lines, column_lines;  // key lines, and those with a second key after blanks
  // Key-like lines that are not key lines: a spreadsheet's, with their first
  // separator, item and answer, and others.
  sys_count sheet_lines, other_lines;
  char sheet_sep;
  bool sheet_mixed;
  unsigned sheet_item;
  unsigned char sheet_answer;
};
key_check check;

// Writes the finding of rule R at LINE (0: the whole file) in the reading
// that writes it: the first writes the lines before the held one (all when
// none is held), the second the rest.
void tell(key_check *k, sys_count line, rule r, const finding_values &v) {
  bool shown =
      k->second_pass ? line == 0 || line >= k->held : k->held == 0 || (line > 0 && line < k->held);
  if (!shown) return;
  const line_watch *w = k->w;
  finding_place at = {k->name, line, "", 0};
  if (line == w->number) at = {k->name, line, w->text, w->len};
  if (line == 1 && w->number > 1) at = {k->name, line, w->first, w->first_len};
  report(at, r, v);
}

// Notes the key of ITEM, past the listed ones, on line LINE.
void high_key(key_check *k, unsigned item, sys_count line) {
  if (k->held == 0) k->held = line;
  if (!k->second_pass || line < k->last_listed) return tell(k, line, rule::not_listed, {{item}});
  if (k->run == 0 || item < k->run_least) k->run_least = item;
  if (k->run == 0 || item > k->run_most) k->run_most = item;
  ++k->run;
}

// Judges the line in hand, which keys ITEM with the answer at AT.
void check_keyed(key_check *k, unsigned item, std::size_t at) {
  const line_watch *w = k->w;
  const char *s = w->text;
  sys_count line = w->number;
  char answer = s[at];
  unsigned char shown = static_cast<unsigned char>(answer);
  k->keyed_any = true;
  k->heading_due = false;
  ++k->key_lines;
  char before = ' ';
  sys_count before_line = 0;
  if (item > static_cast<unsigned>(report_item_count)) {
    high_key(k, item, line);
  } else {
    if (item > 0) k->keyed_listed = true;
    if (item > 0 && !k->second_pass) k->last_listed = line;
    before = tables.check.answers[item][k->scale];
    before_line = tables.check.keyed_at[item];
    tables.check.answers[item][k->scale] = answer;
    tables.check.keyed_at[item] = line;
  }
  // The keys after the key; a digit for an answer starts one.
  key_part part, more;
  sys_count keys = 0;
  bool digit = is_digit(shown);
  for (std::size_t from = digit ? at : at + 1;
       find_key_part(s, w->len, from, part_mode::second, keys == 0 ? &part : &more); ++keys)
    from = (keys == 0 ? part : more).end;
  bool column = keys == 1 && !digit && part.form == key_form::column;
  if (column) ++k->column_lines;
  if (column && k->held == 0) k->held = line;
  std::size_t hidden = invisible_length(s + at, w->len - at);
  std::size_t second_answer = second_answer_at(s, w->len, at);
  if (w->glued) {
    if (line > 1) tell(k, line, rule::glued, {{}, {}, {"key"}});
  } else if (keys > 0 && digit) {
    tell(k, line, rule::key_as_answer, {{part.item, item}, {shown}});
  } else if (keys > 0 && !(column && k->columns)) {
    tell(k, line, rule::second_key, {{part.item, keys}});
  } else if (w->rest_digits) {
    tell(k, line, rule::long_key, {});
  } else if (item > static_cast<unsigned>(report_item_count)) {
  } else if (item == 0) {
    tell(k, line, rule::not_listed, {{0}});
  } else if (hidden > 0) {
    tell(k, line, rule::hidden_answer, {{item}, {shown}, {}, s + at, hidden});
  } else if (answer != 'T' && answer != 'F') {
    tell(k, line, rule::odd_answer, {{item}, {shown}});
  } else if (second_answer > 0) {
    tell(k, line, rule::second_answer,
         {{item}, {static_cast<unsigned char>(s[second_answer]), shown}});
  } else if (before_line > 0) {
    tell(k, line, before == answer ? rule::same_again : rule::again,
         {{item, before_line}, {shown, static_cast<unsigned char>(before)}});
  }
}

// The rule of each key form of a line that keys nothing, in key_form's
// order.
const rule form_rules[] = {rule::over_999, rule::no_answer, rule::space_dot, rule::inside_key,
                           rule::no_dot,   rule::no_dot,    rule::no_dot,    rule::lead,
                           rule::note_key, rule::retype,    rule::key_row};

// Judges the key-like PART of the LEN bytes at S, the line in hand, which
// keys nothing.
void check_key_like(key_check *k, const char *s, std::size_t len, const key_part &part) {
  const line_watch *w = k->w;
  char a = part.answer_at < len ? s[part.answer_at] : ' ';
  // "make it" gives a lone answer as T or F.
  if ((a | 0x20) == 't' || (a | 0x20) == 'f') a = static_cast<char>(a & ~0x20);
  unsigned char answer = static_cast<unsigned char>(a);
  finding_values v = {{part.item, a == 'T' || a == 'F' ? 1u : 0u}, {answer}, {}, s, part.start};
  if (part.form == key_form::sheet) {
    if (k->sheet_lines++ == 0) {
      k->sheet_sep = part.sep;
      k->sheet_item = part.item;
      k->sheet_answer = answer;
    }
    k->sheet_mixed = k->sheet_mixed || part.sep != k->sheet_sep;
  } else {
    ++k->other_lines;
  }
  rule r = form_rules[static_cast<int>(part.form)];
  bool lead =
      part.form == key_form::lead || part.form == key_form::note || part.form == key_form::retype;
  if (!lead && part.letter != 0) {
    v.n[0] = static_cast<sys_count>(digit_for(part.letter) - '0');
    v.b[0] = static_cast<unsigned char>(part.letter);
    r = rule::letter_for_digit;
  } else if (part.item >= item_rows) {
    r = rule::over_999;
  } else if (part.form == key_form::row) {
    sys_count keys = 0;
    for (std::size_t i = part.start; i < len; ++i)
      keys += is_digit(static_cast<unsigned char>(s[i])) &&
              !is_digit(static_cast<unsigned char>(s[i - 1]));
    v.n[0] = keys;
    v.n[1] = part.item;
    v.lead = s + part.answer_at;
    v.lead_len = part.start - part.answer_at;
  } else if (part.form == key_form::inside) {
    v.lead = s + part.end;
    v.lead_len = static_cast<std::size_t>(
        static_cast<const char *>(std::memchr(s + part.end, '.', len - part.end)) - v.lead);
  }
  tell(k, w->number, r, v);
}

// Judges the line in hand, which keys nothing.
void check_unkeyed(key_check *k) {
  const line_watch *w = k->w;
  bool heading = k->heading_due;
  if (w->len > 0) k->heading_due = false;
  if (w->glued) {
    if (w->number > 1) tell(k, w->number, rule::glued, {{}, {}, {"key"}});
    return;
  }
  const char *s = w->text;
  std::size_t len = w->len;
  key_part part;
  bool may_key = w->marks || ends_in_answer(s, len);
  if (may_key && find_key_part(s, len, 0, part_mode::key, &part))
    return check_key_like(k, s, len, part);
  // A later heading names the scale in its first two words.
  unsigned named = scales_named(w->text, heading ? w->len : heading_words(w->text, w->len));
  if (named == 0 || (named & (1u << k->scale)) != 0) return;
  int other = 1;
  while ((named & (1u << other)) == 0) ++other;
  tell(k, w->number, heading ? rule::heading : rule::pasted,
       {{}, {}, {scale_names[other], scale_names[k->scale]}});
}

// The file's findings once it has been read whole, its line ends CR alone
// if CR_ONLY.
void end_file(key_check *k, const hidden_text &hidden, bool cr_only) {
  const line_watch *w = k->w;
  if (w->number == 1 && w->first_glued && !cr_only) tell(k, 1, rule::glued, {{}, {}, {"key"}});
  if (hidden.lines_after > 0)
    tell(k, hidden.ctrl_z_line, rule::ctrl_z, {{hidden.lines_after}, {}, {"key"}});
  if (k->run > 0) tell(k, 0, rule::longer_form, {{k->run, k->run_least, k->run_most}});
  if (k->columns) tell(k, 0, rule::two_columns, {});
  const char *sep = k->sheet_sep == ',' ? "\",\"" : k->sheet_sep == ';' ? "\";\"" : "a tab";
  if (cr_only)
    tell(k, 0, rule::cr_only, {});
  else if (!k->keyed_any && k->sheet_lines > 0 && k->other_lines == 0 && !k->sheet_mixed)
    tell(k, 0, rule::spreadsheet, {{k->sheet_item}, {k->sheet_answer}, {sep}});
  else if (!k->keyed_any)
    tell(k, 0, rule::no_keys, {});
  else if (!k->keyed_listed)
    tell(k, 0, rule::no_listed_keys, {});
}

// Reads the file once.  Returns false after a failure (reported).
bool read_file(key_check *k, char *name) {
  if (!text_open(name)) return false;
  for (int item = 0; item < listed_rows; ++item) tables.check.answers[item][k->scale] = ' ';
  std::memset(tables.check.keyed_at, 0, sizeof tables.check.keyed_at);
  k->heading_due = true;
  k->keyed_any = k->keyed_listed = false;
  k->run = 0;
  k->key_lines = k->column_lines = k->sheet_lines = k->other_lines = 0;
  k->sheet_mixed = false;
  line_watch *w = k->w;
  watch_start(w, is_key_line);
  text_status got;
  while ((got = watch_line(w)) == text_status::line_end) {
    if (w->number == 2 && w->first_glued) tell(k, 1, rule::glued, {{}, {}, {"key"}});
    unsigned item;
    std::size_t at;
    if (parse_key_line(w->text, w->len, &item, &at) == key_line::keyed)
      check_keyed(k, item, at);
    else
      check_unkeyed(k);
  }
  hidden_text hidden = {};
  bool read = got != text_status::error && read_hidden(w, is_key_line, &hidden);
  if (!text_close() || !read) return false;
  end_file(k, hidden, w->number == 1 && w->crs_in_first && hidden.in_line);
  return true;
}

}  // namespace

bool is_key_line(const char *s, std::size_t len) {
  unsigned item;
  std::size_t at;
  return parse_key_line(s, len, &item, &at) == key_line::keyed;
}

bool check_key_file(int scale, char (*names)[key_name_size], line_watch *w) {
  key_check *k = &check;
  k->scale = scale;
  k->name = names[scale];
  k->w = w;
  k->second_pass = k->columns = false;
  k->held = k->last_listed = 0;
  bool read = read_file(k, names[scale]);
  k->second_pass = k->held > 0;
  k->columns = k->column_lines >= 2 && k->column_lines + 1 >= k->key_lines;
  if (read && k->second_pass) read = read_file(k, names[scale]);
  if (!read) {
    // A file not read whole is no one's copy.
    for (int item = 0; item < listed_rows; ++item) tables.check.answers[item][scale] = ' ';
    return false;
  }
  for (int earlier = 1; k->keyed_listed && earlier < scale; ++earlier) {
    int item = 1;
    while (item < listed_rows &&
           tables.check.answers[item][earlier] == tables.check.answers[item][scale])
      ++item;
    if (item < listed_rows) continue;
    tell(k, 0, rule::copy, {{}, {}, {names[earlier]}});
    break;
  }
  return true;
}
