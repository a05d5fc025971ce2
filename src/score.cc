// The scoring of answer sheets.
//   - The keys: a list of each scale's keyed items with the answer that
//     counts, cut to the items that the sheets have once their count is
//     known; the keys past it count as unanswered on every sheet.
//   - The sheets: read a piece at a time through the DOS-text reader, each
//     byte through a state machine of the sheet's form; a field is kept
//     only up to field_keep bytes, the id up to id_keep, so memory stays
//     fixed.  The first line with text decides the form: kept up to
//     id_keep bytes until a ",", ";" or tab outside quotes (wide, with that
//     separator) or the line's end or id_keep bytes (answer strings); then
//     the kept bytes go through the form's machine as any line's do.
//   - An answer is kept as what it is, by item, and counted in the sheet's
//     totals; at the sheet's end each scale's list is held against them.
//   - At a line's end the sheet is judged: a header (the first line, its
//     answers mostly no codes), a refusal (the first sheet's answers mostly
//     one pair of other codes), or a sheet, whose row is written, with its
//     scores, or empty when it has an error.
//   - Ids are held as fingerprints with their lines in a fixed table, up
//     to three quarters full; later ids are held against those.

#include "score.h"

#include <cstdint>
#include <cstring>

#include "error.h"
#include "findings.h"
#include "keys.h"
#include "out.h"
#include "tables.h"
#include "text.h"

namespace {

enum answer : unsigned char { as_true, as_false, as_none, as_double, as_invalid };
constexpr unsigned char slow_byte = 255;

constexpr std::size_t id_keep = key_line_keep;
constexpr std::size_t field_keep = 24;
constexpr std::size_t shown_keep = 16;

#if defined(ITEMKEYS_DOS)
constexpr int slot_bits = 8;
#elif defined(ITEMKEYS_WASM)
constexpr int slot_bits = 16;
#else
constexpr int slot_bits = 18;
#endif
constexpr std::size_t id_slots = std::size_t{1} << slot_bits;
constexpr sys_count ids_held_max = id_slots / 4 * 3;

// An id's fingerprint (0: a free slot) and the line of its sheet.
struct id_slot {
  sys_count print;
  sys_count line;
};

enum class sheet_form : unsigned char { undecided, wide, strings };

// Where a line's reading stands: wide (field_start to closed) or answer
// strings (lead to answers).
enum class at : unsigned char {
  field_start,  // before a field's first byte that is not whitespace
  plain,        // in an unquoted field
  quoted,       // inside quotes
  quote,        // after a quote inside quotes: a second one, or the close
  closed,       // after the closing quote
  lead,         // blanks before the id
  id,           // in the id
  gap,          // blanks after it
  answers,      // an answer a byte
};

// The counts of the sheet in hand.
struct tally {
  sys_count answers[as_invalid + 1];  // by what they are
  sys_count invalid;
  sys_count bad_item;  // the item of the first answer that is no code
  char bad[shown_keep * 4 + 4];
  unsigned char pair[2];  // the first two single-byte codes that are no answer
  sys_count pair_count;   // the answers that are one of them
  bool content;           // the line holds more than whitespace and separators
  bool open_quote;        // it ends inside quotes
};

struct score_run {
  const char *name;
  bool json;
  sheet_form form;
  char sep;
  answer single[256];  // what a field of one byte is
  // The same for a byte that makes a field alone when the separator
  // follows it, or slow_byte for whitespace, a quote and the separator.
  unsigned char fast[256];
  bool words;  // True and False count (no --codes)
  // The line in hand: where its reading stands, its field (0: the id),
  // and the bytes of the field kept: at buf, up to cap, len counted (to
  // cap + 1), end the length up to its last byte that is no whitespace.
  at state;
  sys_count field_index;
  char *buf;
  std::size_t cap, len, end;
  char field[field_keep];
  char id[id_keep];
  std::size_t id_len;  // the id's length as kept, id_keep + 1 when longer
  tally t;
  // The first line with text, kept while its form is undecided.
  char first[id_keep];
  std::size_t first_len;
  bool first_quotes, first_content;
  bool decided_here;  // the form was decided on the line in hand
  // The file.
  sys_count line;               // the line in hand, from 1
  bool counted;                 // the count of answers is known
  bool header;                  // from a header, on count_line
  sys_count expected;           // the count
  sys_count count_line;         // the line that set it
  unsigned last_keyed;          // the last item any scale keys
  sys_count past[scale_count];  // keyed items past the count, by scale
  // The keys: scale S's from keyed[list_start[S]] up to keyed[list_start[S + 1]], each an
  // item and, in bit 15, the answer that counts (0 T, 1 F).
  std::uint16_t keyed[(scale_count - 1) * item_rows];
  int list_start[scale_count + 1];
  answer item_answer[item_rows];  // the sheet's, by item
  sys_count sheets, with_errors, with_warnings;
  bool refused, done;
  sys_count ids_held;
  bool ids_full_told;
  id_slot ids[id_slots];
};
score_run run;

void tell(score_run *r, sys_count line, rule what, const finding_values &v) {
  report({r->name, line, nullptr, 0}, what, v);
}

// Lists the keys of tables.answers, telling each that is neither T nor F,
// which no answer scores.
void take_keys(score_run *r) {
  int n = 0;
  r->last_keyed = 0;
  for (int s = 1; s < scale_count; ++s) {
    r->list_start[s] = n;
    for (int item = 1; item < item_rows; ++item) {
      char k = tables.answers[item][s];
      if (k == 'T' || k == 'F') {
        r->keyed[n++] = static_cast<std::uint16_t>(item | (k == 'F' ? 0x8000 : 0));
        if (static_cast<unsigned>(item) > r->last_keyed)
          r->last_keyed = static_cast<unsigned>(item);
        continue;
      }
      if (k == ' ') continue;
      char name[key_name_size];
      key_file_name(s, name);
      finding_values v = {{static_cast<sys_count>(item)}, {static_cast<unsigned char>(k)}};
      report({name, 0, nullptr, 0}, rule::odd_answer, v);
    }
  }
  r->list_start[scale_count] = n;
}

// Sets what one byte is: the codes of CODES (or T and F) in either case,
// whitespace, "?" and "-" no answer, "*" two marks, the rest no code.
void take_codes(score_run *r, const char *codes) {
  for (int c = 0; c < 256; ++c)
    r->single[c] = is_space(static_cast<unsigned char>(c)) ? as_none : as_invalid;
  r->single[0x3f] = r->single[0x2d] = as_none;  // "?" and "-"
  r->single[0x2a] = as_double;                  // "*"
  r->words = codes == nullptr;
  const char *tf = codes != nullptr ? codes : "TF";
  for (int k = 0; k < 2; ++k) {
    unsigned char c = static_cast<unsigned char>(tf[k]);
    answer a = k == 0 ? as_true : as_false;
    r->single[c] = a;
    if (is_letter(c)) r->single[c ^ 0x20] = a;
  }
}

// What the field of N bytes at S (trimmed) is.
answer judge(const score_run *r, const char *s, std::size_t n) {
  if (n == 0) return as_none;
  const answer *one = r->single;
  auto code = [one, s](std::size_t i) { return one[static_cast<unsigned char>(s[i])]; };
  if (n == 1) return code(0);
  if (r->words && sys_same_ignoring_case(s, n, "true")) return as_true;
  if (r->words && sys_same_ignoring_case(s, n, "false")) return as_false;
  if ((n == 2 || (n == 3 && s[1] == '|')) && code(0) <= as_false && code(n - 1) <= as_false &&
      code(0) != code(n - 1))
    return as_double;
  return as_invalid;
}

// Notes the first answer that is no code, the N bytes at S, of ITEM, and
// the pair of codes the sheet may be written in.
__attribute__((noinline)) void note_invalid(score_run *r, sys_count item, const char *s,
                                            std::size_t n) {
  tally &t = r->t;
  if (t.invalid++ == 0) {
    t.bad_item = item;
    std::size_t k = 0;
    for (std::size_t i = 0; i < n && i < shown_keep; ++i)
      k += show_byte(static_cast<unsigned char>(s[i]), t.bad + k);
    if (n > shown_keep) {
      std::memcpy(t.bad + k, "...", 3);
      k += 3;
    }
    t.bad[k] = '\0';
  }
  unsigned char c = static_cast<unsigned char>(s[0]);
  if (n != 1 || c < 33 || c > 126) return;
  if (is_letter(c)) c = static_cast<unsigned char>(c & ~0x20);
  for (unsigned char &p : t.pair) {
    if (p == 0) p = c;
    if (p != c) continue;
    ++t.pair_count;
    return;
  }
}

// Counts ITEM's answer A, the N bytes at S, on the sheet in hand.
inline void count(score_run *r, sys_count item, answer a, const char *s, std::size_t n) {
  ++r->t.answers[a];
  if (item < static_cast<sys_count>(item_rows)) r->item_answer[item] = a;
  if (a == as_invalid) note_invalid(r, item, s, n);
}

// Starts a field: the id's, or an answer's.
void start_field(score_run *r) {
  r->buf = r->field_index == 0 ? r->id : r->field;
  r->cap = r->field_index == 0 ? id_keep : field_keep;
  r->len = r->end = 0;
}

// Keeps byte C of the field, whitespace at its start dropped unless KEEP.
void add(score_run *r, char c, bool keep) {
  bool space = !keep && is_space(static_cast<unsigned char>(c));
  if (r->len == 0 && space) return;
  if (r->len < r->cap) r->buf[r->len] = c;
  if (r->len <= r->cap) ++r->len;
  if (!space) r->end = r->len;
  r->t.content = true;
}

void end_field(score_run *r) {
  if (r->field_index == 0) {
    r->id_len = r->end;
  } else {
    std::size_t n = r->end > r->cap ? r->cap : r->end;
    answer a = r->end > r->cap ? as_invalid : judge(r, r->field, n);
    count(r, r->field_index, a, r->field, n);
  }
  ++r->field_index;
  r->state = at::field_start;
  start_field(r);
}

// Reads byte C of a wide line.
void wide_byte(score_run *r, char c) {
  bool sep = c == r->sep;
  switch (r->state) {
    case at::field_start:
      if (sep) return end_field(r);
      if (is_space(static_cast<unsigned char>(c))) return;
      r->t.content = true;
      r->state = c == '"' ? at::quoted : at::plain;
      if (c != '"') add(r, c, false);
      return;
    case at::quoted:
      if (c == '"') {
        r->state = at::quote;
        return;
      }
      return add(r, c, true);
    case at::quote:
      if (c == '"') {
        r->state = at::quoted;
        return add(r, c, true);
      }
      r->state = at::closed;
      break;
    default:
      break;
  }
  if (sep) return end_field(r);
  add(r, c, false);
}

void feed_wide(score_run *r, const char *p, const char *end) {
  const char sep = r->sep;
  while (p < end) {
    if (r->state == at::field_start && r->field_index > 0) {
      // The common shape: one byte an answer, then the separator.
      unsigned char a;
      while (end - p >= 2 && p[1] == sep &&
             (a = r->fast[static_cast<unsigned char>(p[0])]) != slow_byte) {
        count(r, r->field_index++, static_cast<answer>(a), p, 1);
        p += 2;
        r->t.content = true;
      }
      if (p == end) return;
    }
    wide_byte(r, *p++);
  }
}

void feed_strings(score_run *r, const char *p, const char *end) {
  while (p < end) {
    if (r->state == at::answers) {
      for (; p < end; ++p)
        count(r, r->field_index++, r->single[static_cast<unsigned char>(*p)], p, 1);
      return;
    }
    char c = *p++;
    bool space = is_space(static_cast<unsigned char>(c));
    if (r->state == at::id && space) {
      end_field(r);
      r->state = at::gap;
    } else if (r->state == at::gap && !space) {
      r->state = at::answers;
      --p;
    } else if (!space) {
      r->state = at::id;
      add(r, c, false);
    }
  }
}

void feed(score_run *r, const char *p, std::size_t n);

// Decides the form, SEP the separator (0: answer strings), and reads the
// kept bytes of the first line in it.
void decide(score_run *r, char sep) {
  r->form = sep != 0 ? sheet_form::wide : sheet_form::strings;
  r->decided_here = true;
  r->sep = sep;
  r->state = sep != 0 ? at::field_start : at::lead;
  for (int c = 0; c < 256; ++c) {
    bool slow = c == sep || c == '"' || is_space(static_cast<unsigned char>(c));
    r->fast[c] = slow ? slow_byte : static_cast<unsigned char>(r->single[c]);
  }
  feed(r, r->first, r->first_len);
}

void feed(score_run *r, const char *p, std::size_t n) {
  const char *end = p + n;
  while (r->form == sheet_form::undecided && p < end) {
    char c = *p++;
    r->first[r->first_len++] = c;
    if (!is_space(static_cast<unsigned char>(c))) r->first_content = true;
    if (c == '"') r->first_quotes = !r->first_quotes;
    bool sep = !r->first_quotes && (c == ',' || c == ';' || c == '\t');
    if (sep || r->first_len == id_keep) decide(r, sep ? c : 0);
  }
  if (r->form == sheet_form::wide) feed_wide(r, p, end);
  if (r->form == sheet_form::strings) feed_strings(r, p, end);
}

// Reads the fingerprint of the id in hand into the table, returning the
// line of an earlier sheet with the same id, or 0.
sys_count id_seen(score_run *r) {
  sys_count print = 0;
  std::size_t n = r->id_len > id_keep ? id_keep : r->id_len;
  for (std::size_t i = 0; i < n; ++i)
    print = (print + static_cast<unsigned char>(r->id[i]) + 1) *
            static_cast<sys_count>(0x9e3779b97f4a7c15u);
  if (print == 0) print = 1;
  std::size_t at = static_cast<std::size_t>(print >> (sizeof print * 8 - slot_bits));
  for (;; at = (at + 1) % id_slots) {
    id_slot &slot = r->ids[at];
    if (slot.print == print) return slot.line;
    if (slot.print != 0) continue;
    if (r->ids_held < ids_held_max) {
      slot = {print, r->line};
      ++r->ids_held;
    } else if (!r->ids_full_told) {
      r->ids_full_told = true;
      tell(r, r->line, rule::many_ids, {{ids_held_max}});
    }
    return 0;
  }
}

void out_text(const char *s) { out_bytes(s, std::strlen(s)); }

// Writes N as decimal digits, after TEXT.
void out_number(const char *text, sys_count n) {
  char digits[20];
  out_text(text);
  out_bytes(digits, write_decimal(n, digits));
}

// Appends the text S at *END.
void append(char **end, const char *s) {
  std::size_t n = std::strlen(s);
  std::memcpy(*end, s, n);
  *end += n;
}

// Appends N and the word ONE (N is 1) or MANY at *END.
void append_count(char **end, sys_count n, const char *one, const char *many) {
  *end += write_decimal(n, *end);
  append(end, n == 1 ? one : many);
}

// The columns after the id: the scales, their unanswered items, totals.
constexpr int columns = 2 * (scale_count - 1) + 4;
const char *const totals[] = {"unanswered", "double", "invalid", "true"};

// Writes column K's name, after TEXT.
void out_column(const char *text, int k) {
  out_text(text);
  if (k >= 2 * (scale_count - 1)) return out_text(totals[k - 2 * (scale_count - 1)]);
  out_text(scale_names[k % (scale_count - 1) + 1]);
  if (k >= scale_count - 1) out_text("_unanswered");
}

// The counts of the sheet in hand, by column: each scale's keys held
// against its answers.
void column_counts(const score_run *r, sys_count *counts) {
  constexpr int scales = scale_count - 1;
  for (int s = 1; s < scale_count; ++s) {
    sys_count hit = 0, missed = r->past[s];
    for (int k = r->list_start[s]; k < r->list_start[s + 1]; ++k) {
      unsigned e = r->keyed[k];
      answer a = r->item_answer[e & 0x3ff];
      hit += a == static_cast<answer>(e >> 15);
      missed += a >= as_none;
    }
    counts[s - 1] = hit;
    counts[scales + s - 1] = missed;
  }
  const sys_count *by = r->t.answers;
  counts[2 * scales] = by[as_none] + by[as_double] + by[as_invalid];
  counts[2 * scales + 1] = by[as_double];
  counts[2 * scales + 2] = by[as_invalid];
  counts[2 * scales + 3] = by[as_true];
}

char out_sep(const score_run *r) { return r->form == sheet_form::wide ? r->sep : ','; }

void write_header(const score_run *r) {
  if (r->json) return;
  char sep[] = {out_sep(r), '\0'};
  out_text("id");
  for (int k = 0; k < columns; ++k) out_column(sep, k);
  out_newline();
}

// Writes the row of the sheet in hand, its counts if SCORED.
void write_row(const score_run *r, bool scored) {
  std::size_t n = r->id_len > id_keep ? id_keep : r->id_len;
  sys_count counts[columns];
  if (scored) column_counts(r, counts);
  char sep[] = {out_sep(r), '\0'};
  if (sys_json && r->json) {
    out_text("{");
    out_json_field("id", r->id, n);
    for (int k = 0; k < columns; ++k) {
      out_column(",\"", k);
      if (scored)
        out_number("\":", counts[k]);
      else
        out_text("\":null");
    }
    out_text("}");
    out_bytes(sys_message_end, sizeof sys_message_end - 1);
    return;
  }
  bool quote = std::memchr(r->id, '"', n) != nullptr || std::memchr(r->id, sep[0], n) != nullptr;
  if (quote) out_text("\"");
  for (std::size_t i = 0; i < n; ++i)
    if (r->id[i] == '"')
      out_text("\"\"");
    else
      out_bytes(r->id + i, 1);
  if (quote) out_text("\"");
  for (int k = 0; k < columns; ++k)
    if (scored)
      out_number(sep, counts[k]);
    else
      out_text(sep);
  out_newline();
}

// Takes the count of answers from the line in hand.
void take_count(score_run *r, sys_count answers) {
  r->counted = true;
  r->expected = answers;
  r->count_line = r->line;
  int n = 0;
  for (int s = 1; s < scale_count; ++s) {
    int from = r->list_start[s];
    r->list_start[s] = n;
    for (int k = from; k < r->list_start[s + 1]; ++k)
      if ((r->keyed[k] & 0x3ffu) <= answers)
        r->keyed[n++] = r->keyed[k];
      else
        ++r->past[s];
  }
  r->list_start[scale_count] = n;
  if (r->last_keyed > answers)
    tell(r, r->line, rule::keys_past, {{r->last_keyed, answers, answers + 1}});
}

// Judges the line in hand, which has text, and writes its row.
void end_sheet(score_run *r) {
  const tally &t = r->t;
  sys_count answers = r->field_index - 1;
  bool pair = t.pair[1] != 0 && 2 * t.pair_count > answers;
  if (!r->counted && !pair && 2 * t.invalid > answers) {
    r->header = true;
    return take_count(r, answers);
  }
  if (r->sheets == 0 && pair) {
    char a[] = {static_cast<char>(t.pair[0]), '\0'}, b[] = {static_cast<char>(t.pair[1]), '\0'};
    tell(r, r->line, rule::other_codes, {{}, {}, {a, b}});
    r->refused = true;
    return;
  }
  if (!r->counted) take_count(r, answers);
  if (r->sheets++ == 0) write_header(r);
  sys_count earlier = id_seen(r);
  finding_values v = {{answers, r->expected, r->count_line}};
  v.s[0] = r->header ? "the header" : "the first sheet";
  bool error = t.open_quote || r->id_len > id_keep || answers != r->expected;
  if (r->id_len > id_keep) v.n[0] = id_keep;
  if (error) {
    tell(r, r->line,
         t.open_quote          ? rule::open_quote
         : r->id_len > id_keep ? rule::long_id
                               : rule::count_differs,
         v);
    ++r->with_errors;
    return write_row(r, false);
  }
  if (t.invalid > 0) tell(r, r->line, rule::invalid_code, {{t.bad_item, t.invalid}, {}, {t.bad}});
  if (earlier > 0) tell(r, r->line, rule::id_again, {{earlier}});
  if (t.invalid > 0 || earlier > 0) ++r->with_warnings;
  write_row(r, true);
}

// Ends the line in hand.
void end_line(score_run *r) {
  if (r->form == sheet_form::undecided && r->first_content) decide(r, 0);
  if (r->form == sheet_form::wide) {
    r->t.open_quote = r->state == at::quoted;
    end_field(r);
  }
  if (r->form == sheet_form::strings && r->state == at::id) end_field(r);
  if (r->t.content) end_sheet(r);
  // A line of whitespace alone (tabs) decides nothing.
  if (r->decided_here && !r->first_content && !r->t.content) r->form = sheet_form::undecided;
  r->decided_here = false;
  ++r->line;
  r->first_len = 0;
  r->first_quotes = r->first_content = false;
  r->t = {};
  r->field_index = 0;
  r->state = r->form == sheet_form::strings ? at::lead : at::field_start;
  start_field(r);
}

// Reads the open file's sheets to its end, or to a refusal.  Returns false
// after a failed read (reported).
bool read_sheets(score_run *r) {
  const char *text;
  std::size_t n;
  if (text_block(&text, &n) == text_status::more && std::memchr(text, '\0', n) != nullptr) {
    report_failure(r->name,
                   "holds NUL bytes, so it is no text; save the sheets as CSV or as "
                   "plain text");
    return false;
  }
  for (;;) {
    text_status got = text_read(&text, &n);
    if (got == text_status::more) {
      feed(r, text, n);
    } else if (got == text_status::line_end) {
      end_line(r);
      if (r->refused) return true;
    } else {
      return got == text_status::end;
    }
  }
}

}  // namespace

bool score_codes_valid(const char *codes) {
  if (std::strlen(codes) != 2) return false;
  for (int k = 0; k < 2; ++k) {
    unsigned char c = static_cast<unsigned char>(codes[k]);
    if (c < 33 || c > 126 || std::memchr("\",;?-*|", c, 7) != nullptr) return false;
  }
  return (codes[0] | (is_letter(static_cast<unsigned char>(codes[0])) ? 0x20 : 0)) !=
         (codes[1] | (is_letter(static_cast<unsigned char>(codes[1])) ? 0x20 : 0));
}

int score_sheets(char *name, const char *codes, bool json) {
  score_run *r = &run;
  findings_to(sys_stderr);
  if (r->ids_held > 0) std::memset(r->ids, 0, sizeof r->ids);
  r->ids_held = 0;
  r->ids_full_told = false;
  r->name = name;
  r->json = sys_json && json;
  r->form = sheet_form::undecided;
  r->line = 1;
  r->counted = r->header = r->refused = r->done = false;
  r->sheets = r->with_errors = r->with_warnings = 0;
  std::memset(r->past, 0, sizeof r->past);
  r->first_len = 0;
  r->first_quotes = r->first_content = r->decided_here = false;
  r->t = {};
  r->field_index = 0;
  r->state = at::field_start;
  start_field(r);
  take_codes(r, codes);
  take_keys(r);
  if (!text_open(name)) return score_trouble;
  bool read = read_sheets(r);
  bool closed = text_close();
  if (!read || !closed) return score_trouble;
  r->done = !r->refused;
  if (r->done && r->sheets == 0) tell(r, 0, rule::no_sheets, {});
  return findings_serious() ? score_findings : score_clean;
}

void score_tell_count() {
  const score_run *r = &run;
  if (!r->done || r->sheets == 0) return;
  char text[100];
  char *end = text;
  append_count(&end, r->sheets, " sheet scored", " sheets scored");
  if (r->with_errors > 0) {
    append(&end, ", ");
    append_count(&end, r->with_errors, " with errors", " with errors");
  }
  if (r->with_warnings > 0) {
    append(&end, ", ");
    append_count(&end, r->with_warnings, " with warnings", " with warnings");
  }
  *end = '\0';
  report_failure(text, nullptr);
}

void score_tell_unproven(sys_count errors, sys_count warnings) {
  char text[160] = "the key files have ";
  char *end = text + std::strlen(text);
  if (errors > 0) append_count(&end, errors, " error", " errors");
  if (errors > 0 && warnings > 0) append(&end, " and ");
  if (warnings > 0) append_count(&end, warnings, " warning", " warnings");
  append(&end, ", so no sheet is scored; itemkeys --check tells them");
  *end = '\0';
  report_failure(text, nullptr);
}
