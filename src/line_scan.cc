// The line scanner: plain loops over a line's bytes, no state kept.

#include "line_scan.h"

#include <cstring>

#include "sys.h"
#include "tables.h"

namespace {

bool letter(char c) { return is_letter(static_cast<unsigned char>(c)); }
bool is_alnum(char c) { return letter(c) || is_digit(static_cast<unsigned char>(c)); }
bool space(char c) { return is_space(static_cast<unsigned char>(c)); }
bool is_number_byte(char c) { return is_digit(static_cast<unsigned char>(c)) || digit_for(c); }

// The length of the word of letters that starts at S[AT] (0 when none).
std::size_t word_at(const char *s, std::size_t len, std::size_t at) {
  std::size_t end = at;
  while (end < len && letter(s[end])) ++end;
  return end - at;
}

// The length of a lone answer at S[AT], or 0: T or F, or True or False,
// either case (T or F alone if LETTER_ONLY), with no letter or digit after.
std::size_t lone_answer(const char *s, std::size_t len, std::size_t at, bool letter_only) {
  std::size_t n = word_at(s, len, at);
  if (at + n < len && is_digit(static_cast<unsigned char>(s[at + n]))) return 0;
  if (n == 1 && ((s[at] | 0x20) == 't' || (s[at] | 0x20) == 'f')) return 1;
  if (letter_only) return 0;
  return sys_same_ignoring_case(s + at, n, "true") || sys_same_ignoring_case(s + at, n, "false")
             ? n
             : 0;
}

std::size_t skip_spaces(const char *s, std::size_t len, std::size_t at) {
  while (at < len && space(s[at])) ++at;
  return at;
}

// The grammar of key-like parts: for each mode, in order, what stands
// before the number (all of it, from where the search began) and what
// follows it (from its end); the first row whose two patterns match gives
// the part's form.  A pattern is a string of units, each maybe followed by
// * (any count), + (one or more) or ? (at most one):
//   .  a dot           b  a space or tab      t  a tab
//   ,  "," or ";"      q  a double quote      m  "," ":" ";" or ")"
//   D  a digit         r  D, b, "," or ";"
//   s  a byte but a letter, digit or dot      x  a byte but a letter or digit
//   n  a byte but a digit      d  a byte but a letter      y  any byte
//   i  a sequence that shows nothing (tables.h)   w  i, or a space or tab
//   A  a lone answer   a  any byte but whitespace (a lone T or F after a
//                         number typed in letters alone)
//   $  the end of the line, but for whitespace
//   e  the same, or whitespace and a sign but "-" and "/" ("12 T (keyed)",
//      not "12 T-scores" or "5 F items")
struct grammar_row {
  const char *lead;
  const char *after;
  part_mode mode;
  key_form form;
};
const grammar_row grammar[] = {
    {"", ".b*$", part_mode::key, key_form::no_answer},
    {"", ".b*a", part_mode::key, key_form::keyed},
    {"", "b+.b*a", part_mode::key, key_form::space_dot},
    {"", "b+.", part_mode::key, key_form::space_dot},
    {"", "w*iw*.b*a", part_mode::key, key_form::inside},
    {"q?", "q?b*,b*q?Aq?e", part_mode::key, key_form::sheet},
    {"q?", "q?tb*q?Aq?e", part_mode::key, key_form::sheet},
    {"q?Aq?tq?", "q?$", part_mode::key, key_form::sheet},
    {"q?Aq?,q?", "q?$", part_mode::key, key_form::sheet},
    {"x*", "s*Ae", part_mode::key, key_form::no_dot},
    {"", "$", part_mode::key, key_form::alone},
    {"b*Ab*xb*", "r+Dr*$", part_mode::key, key_form::row},
    {"x+", "b*.", part_mode::key, key_form::lead},
    {"n+", "b*.b*A", part_mode::key, key_form::note},
    {"n+", "s*Ab*$", part_mode::key, key_form::note},
    {"y+", "b*.b*A", part_mode::key, key_form::retype},
    {"y+", "s*Ab*$", part_mode::key, key_form::retype},
    {"b+", ".b*A", part_mode::second, key_form::column},
    {"y*", ".b*A", part_mode::second, key_form::keyed},
    {"", "m", part_mode::item, key_form::item_mark},
    {"", ".", part_mode::item, key_form::keyed},
    {"x+", ".", part_mode::item, key_form::lead},
    {"d+", ".", part_mode::item, key_form::retype},
    {"y+", ".", part_mode::item, key_form::note},
};

// A second answer after an answer.
const char second_answer_form[] = "s*A";

// A pattern matched against S up to LEN, with what it found.
struct match_state {
  const char *s;
  std::size_t len;
  bool letter_only;
  std::size_t answer_at, end;
  char sep;
};

// The length of unit C at S[AT] (0: none there).
std::size_t unit(const match_state &m, char c, std::size_t at) {
  if (at >= m.len) return 0;
  char b = m.s[at];
  unsigned char u = static_cast<unsigned char>(b);
  if (c == 'A' || (c == 'a' && m.letter_only)) return lone_answer(m.s, m.len, at, m.letter_only);
  if (c == 'i' || (c == 'w' && !is_blank(u))) return invisible_length(m.s + at, m.len - at);
  bool in = c == '.'   ? b == '.'
            : c == 'b' ? is_blank(u)
            : c == 'w' ? true
            : c == 't' ? b == '\t'
            : c == ',' ? b == ',' || b == ';'
            : c == 'q' ? b == '"'
            : c == 'D' ? is_digit(u)
            : c == 'r' ? b == ',' || b == ';' || is_blank(u) || is_digit(u)
            : c == 'm' ? b == ',' || b == ':' || b == ';' || b == ')'
            : c == 's' ? !is_alnum(b) && b != '.'
            : c == 'x' ? !is_alnum(b)
            : c == 'n' ? !is_digit(u)
            : c == 'd' ? !letter(b)
            : c == 'a' ? !is_space(u)
                       : c == 'y';
  return in ? 1 : 0;
}

// Whether pattern P matches S from AT: up to the end of M's text if WHOLE,
// else any prefix.  Counts are tried fewest first.
bool match(match_state *m, const char *p, std::size_t at, bool whole) {
  for (;;) {
    if (*p == '\0') {
      m->end = at;
      return !whole || at == m->len;
    }
    if (*p == '$' || *p == 'e') {
      at = skip_spaces(m->s, m->len, at);
      char b = at < m->len ? m->s[at] : '\0';
      return at == m->len || (*p == 'e' && !is_alnum(b) && b != '-' && b != '/');
    }
    char c = *p, q = p[1];
    bool counted = q == '*' || q == '+' || q == '?';
    for (unsigned count = 0;; ++count) {
      if (counted && count >= (q == '+' ? 1u : 0u) && match(m, p + 2, at, whole)) return true;
      if (count == (q == '?' || !counted ? 1u : ~0u)) break;
      std::size_t n = unit(*m, c, at);
      if (n == 0) return false;
      if (c == 'A' || c == 'a') m->answer_at = at;
      if (c == ',' || c == 't' || c == 'm') m->sep = m->s[at];
      at += n;
    }
    if (counted) return false;
    p += 1;
  }
}

// Judges the number at S[PART->START] to S[PART->END], found in MODE from
// FROM, by the grammar; ALONE when it stands at the line's start.  Returns
// whether it is a key-like part of that mode.
bool judge(const char *s, std::size_t len, std::size_t from, part_mode mode, bool alone,
           key_part *part) {
  bool digits = false;
  part->item = 0;
  part->letter = 0;
  for (std::size_t i = part->start; i < part->end; ++i) {
    char d = digit_for(s[i]);
    if (d != 0 && part->letter == 0) part->letter = s[i];
    digits = digits || d == 0;
    part->item = add_item_digit(part->item, static_cast<unsigned char>(d != 0 ? d : s[i]));
  }
  // A number typed in letters alone, only at the line's start, for a
  // listed item, with T or F alone.
  if (!digits && (!alone || mode != part_mode::key || part->item < 1 ||
                  part->item > static_cast<unsigned>(report_item_count)))
    return false;
  for (const grammar_row &row : grammar) {
    if (row.mode != mode) continue;
    match_state m = {s + from, part->start - from, !digits, len, 0, 0};
    if (!match(&m, row.lead, 0, true)) continue;
    std::size_t lead_answer = m.answer_at;
    m = {s, len, !digits, len, 0, m.sep};
    if (!match(&m, row.after, part->end, false)) continue;
    part->form = row.form;
    part->sep = m.sep;
    part->answer_at = lead_answer < len                              ? from + lead_answer
                      : m.answer_at < len || mode != part_mode::item ? m.answer_at
                                                                     : skip_spaces(s, len, m.end);
    // A number in letters alone without its dot: a lone T or F that ends
    // the line.
    bool no_dot = part->form == key_form::no_dot || part->form == key_form::sheet;
    return digits || !no_dot || skip_spaces(s, len, part->answer_at + 1) == len;
  }
  return false;
}

}  // namespace

bool ends_in_answer(const char *s, std::size_t len) {
  while (len > 0 && space(s[len - 1])) --len;
  return len >= 2 && ((s[len - 1] | 0x20) == 't' || (s[len - 1] | 0x20) == 'f') &&
         !letter(s[len - 2]);
}

char digit_for(char c) {
  switch (c) {
    case 'O':
    case 'o':
      return '0';
    case 'l':
    case 'I':
      return '1';
    case 'Z':
      return '2';
    case 'S':
      return '5';
    case 'B':
      return '8';
    case 'g':
      return '9';
    default:
      return 0;
  }
}

// A run of number bytes is a number unless a letter follows it (but for a
// lone T or F); inside a word, its letters before the first digit are the
// word's.
bool find_key_part(const char *s, std::size_t len, std::size_t from, part_mode mode,
                   key_part *part) {
  bool letters = false;
  for (std::size_t i = from; i < len;) {
    if (!is_number_byte(s[i])) {
      letters = letters || letter(s[i]);
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < len && is_number_byte(s[end])) ++end;
    std::size_t start = i;
    bool in_word = i > 0 && letter(s[i - 1]);
    if (in_word)
      while (start < end && !is_digit(static_cast<unsigned char>(s[start]))) ++start;
    part->start = start;
    part->end = end;
    bool alone = !in_word && !letters && start == skip_spaces(s, len, 0);
    bool ends = end == len || !letter(s[end]) || lone_answer(s, len, end, true) > 0;
    if (start < end && ends && judge(s, len, from, mode, alone, part)) return true;
    for (; i < end; ++i) letters = letters || letter(s[i]);
  }
  return false;
}

std::size_t second_answer_at(const char *s, std::size_t len, std::size_t at) {
  std::size_t word = lone_answer(s, len, at, false);
  match_state m = {s, len, false, 0, 0, 0};
  return match(&m, second_answer_form, at + (word > 0 ? word : 1), false) ? m.answer_at : 0;
}

namespace {

// Whether the N letters at S are a roman numeral of one case, as a page
// number has.
bool is_roman(const char *s, std::size_t n) {
  const char *letters = s[0] >= 'a' ? "ivxlc" : "IVXLC";
  for (std::size_t i = 0; i < n; ++i)
    if (std::memchr(letters, s[i], 5) == nullptr) return false;
  return n <= 6;
}

// Whether S[AT] to S[LEN] holds one or two page numbers (digits or roman),
// the words page, pg, p and of, and no other letter or digit.
bool is_page_core(const char *s, std::size_t len, std::size_t at) {
  unsigned numbers = 0;
  for (std::size_t n; at < len; at += n) {
    n = word_at(s, len, at);
    if (n == 0 && is_digit(static_cast<unsigned char>(s[at]))) {
      while (at + n < len && is_digit(static_cast<unsigned char>(s[at + n]))) ++n;
      ++numbers;
    } else if (n > 0 && is_roman(s + at, n)) {
      ++numbers;
    } else if (n > 0 && !sys_same_ignoring_case(s + at, n, "page") &&
               !sys_same_ignoring_case(s + at, n, "pg") &&
               !sys_same_ignoring_case(s + at, n, "p") &&
               !sys_same_ignoring_case(s + at, n, "of")) {
      return false;
    }
    n = n > 0 ? n : 1;
  }
  return numbers >= 1 && numbers <= 2;
}

}  // namespace

bool is_page_header(const char *s, std::size_t len) {
  bool form_feed = false;
  std::size_t at = 0;
  for (; at < len && space(s[at]); ++at) form_feed = form_feed || s[at] == '\f';
  while (len > at && space(s[len - 1])) --len;
  if (at == len || is_page_core(s, len, at)) return at < len;
  // A running title, then a gap of a tab or two spaces, or any after a form
  // feed, before the page number.
  for (std::size_t i = at + 1; i < len; ++i) {
    if (!space(s[i])) continue;
    std::size_t gap = skip_spaces(s, len, i);
    bool wide = form_feed || gap - i >= 2 || std::memchr(s + i, '\t', gap - i) != nullptr;
    if (wide && is_page_core(s, len, gap)) return true;
    i = gap;
  }
  return false;
}

std::size_t heading_words(const char *s, std::size_t len) {
  auto starts = [&](std::size_t at, const char *word) {
    std::size_t n = std::strlen(word);
    return len - at >= n && sys_same_ignoring_case(s + at, n, word);
  };
  std::size_t first = skip_spaces(s, len, 0), second;
  if (starts(first, "scale") || starts(first, "key.")) {
    second = s[first + 3] == '.' ? first + 4 : skip_spaces(s, len, first + 5);
  } else if (first < len && s[first] >= 'A' && s[first] <= 'Z') {
    second = skip_spaces(s, len, first + word_at(s, len, first));
    if (!starts(second, "scale")) return 0;
  } else {
    return 0;
  }
  return second + word_at(s, len, second);
}

unsigned scales_named(const char *s, std::size_t len) {
  auto scale_of = [&](std::size_t at, std::size_t n) {
    for (int scale = 1; scale < scale_count; ++scale)
      if (std::strlen(scale_names[scale]) == n && std::memcmp(s + at, scale_names[scale], n) == 0)
        return 1u << scale;
    return 0u;
  };
  unsigned named = 0;
  for (std::size_t at = 0; at < len; ++at) {
    std::size_t n = word_at(s, len, at);
    if (n == 0) continue;
    bool scale = sys_same_ignoring_case(s + at, n, "scale");
    bool key = sys_same_ignoring_case(s + at, n, "key") && at + n < len && s[at + n] == '.';
    // The word after "Scale " or "KEY.", and the word before " scale".
    std::size_t next = at + n + 1;
    if ((scale && next < len && s[at + n] == ' ') || key)
      named |= scale_of(next, word_at(s, len, next));
    if (scale && at >= 2 && s[at - 1] == ' ') {
      std::size_t before = at - 1;
      while (before > 0 && letter(s[before - 1])) --before;
      named |= scale_of(before, at - 1 - before);
    }
    at += n - 1;
  }
  return named;
}
