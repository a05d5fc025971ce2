// One input split at 0xFE bytes into the fourteen key files and TEST.TXT,
// checked.  The findings and the status must be byte for byte those that a
// plain reading of the same files gives here: every line whole in hand,
// judged by the written rules of the check, one rule after the other.  And
// what the findings say a key line keys, or that it keys nothing, must hold
// in the answer table that the listing loads, of which the check's own
// table of items 1 to 399 is a copy.
#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "check.h"
#include "fuzz_util.h"
#include "keys.h"
#include "out.h"
#include "tables.h"

namespace {

bool space(char c) { return c == ' ' || (c >= 9 && c <= 13); }
bool digit(char c) { return c >= '0' && c <= '9'; }

// What leads LINE before its text, as a finding says it: "" for nothing,
// else "whitespace", "a NUL byte" or "a no-break space" (A0, or C2 and
// A0), the last of these that stands among it; *START is where the text
// starts (npos: nowhere).
std::string lead_of(const std::string &line, std::size_t *start) {
  std::size_t i = 0;
  int kind = 0;
  for (; i < line.size(); ++i) {
    unsigned char u = static_cast<unsigned char>(line[i]);
    int k = u == 0xa0 || u == 0xc2 ? 3 : u == 0 ? 2 : space(line[i]) ? 1 : 0;
    if (k == 0) break;
    kind = std::max(kind, k);
  }
  *start = i < line.size() ? i : std::string::npos;
  const char *const words[] = {"", "whitespace", "a NUL byte", "a no-break space"};
  return words[kind];
}

// Whether the text after some CR inside RAW, a line, up to the next CR,
// would start a line, by STARTS (its first 254 bytes), where what stands
// before that CR is more than digits.
template <typename starts_line>
bool glued_line(const std::string &raw, starts_line starts) {
  std::string before;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\r') {
      before += raw[i];
      continue;
    }
    std::size_t j = raw.find_first_not_of('\r', i);
    if (j == std::string::npos) return false;
    if (!before.empty() && before.find_first_not_of("0123456789") != std::string::npos &&
        starts(raw.substr(j, std::min(raw.find('\r', j), raw.size()) - j).substr(0, 254)))
      return true;
    i = j - 1;
  }
  return false;
}

// What byte U, 128 or more, is in Windows text (code page 1252).
std::string windows_byte(unsigned u) {
  if (u >= 0xc0) return "an accented letter";
  if (u >= 0xa1) return "a symbol";
  switch (u) {
    case 0x80:
      return "a euro sign";
    case 0x81:
    case 0x8d:
    case 0x8f:
    case 0x90:
    case 0x9d:
      return "no character";
    case 0x82:
    case 0x84:
    case 0x8b:
    case 0x9b:
      return "a quote";
    case 0x85:
      return "an ellipsis";
    case 0x8a:
    case 0x8c:
    case 0x8e:
    case 0x9a:
    case 0x9c:
    case 0x9e:
    case 0x9f:
      return "a letter";
    case 0x91:
    case 0x92:
    case 0x93:
    case 0x94:
      return "a curly quote";
    case 0x95:
      return "a bullet";
    case 0x96:
    case 0x97:
      return "a dash";
    case 0xa0:
      return "a no-break space";
  }
  return "a symbol";
}

// What byte U, 128 or more, is in DOS text (code page 437).
std::string dos_byte(unsigned u) {
  if (u <= 0x9a || (u >= 0xa0 && u <= 0xa5)) return "an accented letter";
  if (u >= 0xb0 && u <= 0xdf) return "a line-drawing character";
  if (u >= 0xe0 && u <= 0xef) return "a Greek letter";
  if (u == 0xff) return "a no-break space";
  return "a symbol";
}

std::string quoted(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 33 && u <= 126) return std::string("\"") + c + "\"";
  const char hex[] = "0123456789abcdef";
  std::string q = std::string("\"\\x") + hex[u >> 4] + hex[u & 15] + "\"";
  if (u >= 128) q += " (" + windows_byte(u) + " in Windows text, " + dos_byte(u) + " in DOS text)";
  return q;
}

// The digit that C, a letter typed for one, stands for, or 0.
char for_digit(char c) {
  return std::string("lI").find(c) != std::string::npos   ? '1'
         : std::string("Oo").find(c) != std::string::npos ? '0'
                                                          : 0;
}

// LINE with the letters typed for digits in its leading run of digits and
// such letters made digits, when that run has a letter; "" otherwise.
// *LETTER is the first letter, *REAL whether the run has a digit too.
std::string digits_for_letters(std::string line, char *letter, bool *real) {
  std::size_t i = 0;
  *real = false;
  *letter = 0;
  for (; i < line.size() && (digit(line[i]) || for_digit(line[i])); ++i) {
    if (digit(line[i])) {
      *real = true;
    } else {
      if (*letter == 0) *letter = line[i];
      line[i] = for_digit(line[i]);
    }
  }
  return *letter != 0 ? line : "";
}

std::string letter_finding(char letter) {
  return "error: the letter " + quoted(letter) +
         " stands where a digit belongs, so the line is not read; type the digit " +
         std::string(1, for_digit(letter)) + "\n";
}

// What the bytes of a file hide from its text: the line of a Ctrl-Z that
// ends it and, after it, the lines that KEYED (whole, CRs dropped); and
// whether its line ends are CR alone.
struct hidden {
  std::size_t ctrl_z_line = 0;
  std::size_t after = 0;
  bool cr_only = false;
};

template <typename keyed_line>
hidden hidden_text(const std::string &bytes, keyed_line keyed) {
  hidden h;
  std::size_t z = bytes.find('\x1a');
  std::string text = bytes.substr(0, z);
  std::string after_mark = text.compare(0, 3, "\xef\xbb\xbf") == 0 ? text.substr(3) : text;
  h.cr_only = text.find('\n') == std::string::npos &&
              std::regex_search(after_mark, std::regex("[^\r\n]\r+[^\r\n]"));
  if (z == std::string::npos) return h;
  h.ctrl_z_line = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  std::string line;
  for (char c : bytes.substr(z + 1) + "\n") {
    if (c == '\n') {
      if (keyed(line.substr(0, 254))) ++h.after;
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  return h;
}

// The finding of the Ctrl-Z of H in file NAME, of lines of WHAT.
std::string ctrl_z_finding(const std::string &name, const hidden &h, const std::string &what) {
  if (h.after == 0) return "";
  return name + ":" + std::to_string(h.ctrl_z_line) +
         ": error: a Ctrl-Z byte ends the text here, so the " +
         (h.after == 1 ? what + " after it is not read"
                       : std::to_string(h.after) + " " + what + "s after it are not read") +
         "; delete it\n";
}

const char cr_only_finding[] =
    ": error: line ends are CR alone, so the file reads as one line; save it with CR LF\n";

// A key line parsed: the number of its digits (saturated at 1000), where
// its "." and its answer stand (npos when missing).
struct key_parse {
  std::size_t digits;
  unsigned long number;
  bool dot;
  std::size_t answer;
};

key_parse parse_key(const std::string &line) {
  key_parse k{0, 0, false, std::string::npos};
  while (k.digits < line.size() && digit(line[k.digits]))
    k.number =
        std::min(1000ul, k.number * 10 + static_cast<unsigned long>(line[k.digits++] - '0'));
  k.dot = k.digits > 0 && k.digits < line.size() && line[k.digits] == '.';
  if (!k.dot) return k;
  std::size_t i = k.digits + 1;
  while (i < line.size() && space(line[i])) ++i;
  if (i < line.size()) k.answer = i;
  return k;
}

// The findings of key file NAME holding BYTES; *LISTED is set to the
// answers it keys for items 1 to 399.
std::string plain_key_findings(const std::string &name, const std::string &bytes,
                               std::string *listed) {
  std::vector<std::string> lines = dos_lines(bytes);
  std::vector<std::string> raw = raw_lines(bytes);
  hidden h = hidden_text(bytes, [](const std::string &line) {
    key_parse k = parse_key(line);
    return k.digits > 0 && k.dot && k.number < 1000 && k.answer != std::string::npos;
  });
  // Each line's finding but those about keys past 399, and what it keys.
  struct judged {
    std::string finding;
    bool keyed = false;
    unsigned long item = 0;
    bool glued = false;
  };
  std::vector<judged> judge(lines.size());
  std::vector<char> answer(1000, ' ');
  std::vector<std::size_t> keyed(1000, 0);
  bool any = false, any_listed = false;
  auto keys = [](const std::string &line) {
    key_parse k = parse_key(line);
    return k.digits > 0 && k.dot && k.number < 1000 && k.answer != std::string::npos;
  };
  for (std::size_t n = 1; n <= lines.size(); ++n) {
    std::string line = lines[n - 1].substr(0, 254);
    std::string &out = judge[n - 1].finding;
    std::string at = name + ":" + std::to_string(n) + ": ";
    bool is_glued = glued_line(raw[n - 1], keys);
    judge[n - 1].glued = is_glued;
    std::string glued = is_glued && !h.cr_only
                            ? at + "error: a CR alone ends a line here, so the key line after it "
                                   "is not read; save the file with CR LF line ends\n"
                            : "";
    if (line.empty()) continue;
    std::size_t start;
    std::string lead = lead_of(lines[n - 1], &start);
    if (!lead.empty()) {
      out = glued;
      if (start == std::string::npos || is_glued) continue;
      if (keys(lines[n - 1].substr(start, 254)))
        out = at + "error: starts with " + lead + ", so it is not read as a key line" +
              (lead == "whitespace" ? "" : "; delete it") + "\n";
      continue;
    }
    key_parse k = parse_key(line);
    if (is_glued && !keys(line)) {
      out = glued;
      continue;
    }
    char letter;
    bool real;
    std::string fixed = digits_for_letters(line, &letter, &real);
    if ((k.digits == 0 || !k.dot) && !fixed.empty()) {
      key_parse f = parse_key(fixed);
      if (f.dot && f.number < 1000 && f.answer != std::string::npos &&
          (real || (f.number >= 1 && f.number <= 399 &&
                    (fixed[f.answer] == 'T' || fixed[f.answer] == 'F') &&
                    (f.answer + 1 == fixed.size() || space(fixed[f.answer + 1]))))) {
        out = at + letter_finding(letter);
        continue;
      }
    }
    if (k.digits == 0) continue;
    if (!k.dot) {
      out = at + "error: no \".\" after the item number; the line is not read\n";
      continue;
    }
    if (k.number >= 1000) {
      out = at + "error: item number over 999; the line is not read\n";
      continue;
    }
    std::string item = std::to_string(k.number);
    if (k.answer == std::string::npos) {
      out = at + "error: no answer after \"" + item + ".\"; the line is not read\n";
      continue;
    }
    any = true;
    any_listed = any_listed || (k.number >= 1 && k.number <= 399);
    judge[n - 1].keyed = true;
    judge[n - 1].item = k.number;
    char a = line[k.answer];
    std::size_t r = digit(a) ? k.answer : k.answer + 1;
    while (r < line.size() &&
           (space(line[r]) || line[r] == ',' || line[r] == ';' || line[r] == '/'))
      ++r;
    std::string rest = line.substr(r);
    key_parse second = parse_key(rest);
    std::string second_key =
        second.digits > 0 && second.dot && second.number < 1000 &&
                second.answer != std::string::npos
            ? at + "error: a second key, for item " + std::to_string(second.number) +
                  ", is not read" +
                  (digit(a) ? ", and item " + item + " gets the answer " + quoted(a) : "") +
                  "; put it on a line of its own\n"
            : "";
    if (k.number > 399) {
      out = is_glued ? glued : second_key;
      continue;
    }
    char before = answer[k.number];
    std::size_t before_line = keyed[k.number];
    answer[k.number] = a;
    keyed[k.number] = n;
    bool second_answer = !rest.empty() && (rest[0] == 'T' || rest[0] == 'F') &&
                         (rest.size() == 1 || space(rest[1]));
    if (is_glued)
      out = glued;
    else if (!second_key.empty())
      out = second_key;
    else if (k.number == 0)
      out = at + "warning: item 0 is not listed (the listing covers items 1 to 399)\n";
    else if (a != 'T' && a != 'F')
      out = at + "warning: answer " + quoted(a) + " for item " + item + " is neither T nor F\n";
    else if (second_answer)
      out = at + "warning: a second answer, " + quoted(rest[0]) + ", after " + quoted(a) +
            " for item " + item + "; only the first is read\n";
    else if (before_line > 0 && before == a)
      out = at + "note: item " + item + " again, as on line " + std::to_string(before_line) + "\n";
    else if (before_line > 0)
      out = at + "warning: item " + item + " again: answer " + quoted(a) + " replaces " +
            quoted(before) + " from line " + std::to_string(before_line) + "\n";
  }
  // The heading: the first line with text, when no key line, no finding,
  // and not indented.
  std::size_t first = 0;
  std::size_t start = std::string::npos;
  while (first < lines.size() && (lead_of(lines[first], &start), start == std::string::npos))
    ++first;
  if (first < lines.size() && start == 0 && !digit(lines[first][0]) &&
      judge[first].finding.empty() && !judge[first].glued) {
    std::string heading = lines[first].substr(0, 254);
    // For each scale, the two shapes of a heading that names it.
    static const std::vector<std::pair<std::regex, std::regex>> shapes = [] {
      std::vector<std::pair<std::regex, std::regex>> all;
      for (std::string scale : fuzz_scales)
        all.emplace_back(
            std::regex("(Scale |scale |SCALE |KEY\\.|key\\.)" + scale + "([^A-Za-z]|$)"),
            std::regex("(^|[^A-Za-z])" + scale + " (scale|Scale|SCALE)([^A-Za-z]|$)"));
      return all;
    }();
    auto names = [&heading](const std::string &scale) {
      std::size_t i = 0;
      while (fuzz_scales[i] != scale) ++i;
      return std::regex_search(heading, shapes[i].first) ||
             std::regex_search(heading, shapes[i].second);
    };
    std::string own = name.substr(4);
    for (const char *other : fuzz_scales)
      if (other != own && names(other)) {
        if (!names(own))
          judge[first].finding = name + ":" + std::to_string(first + 1) +
                                 ": warning: the heading names scale " + other + ", not " + own +
                                 "; is the file misnamed?\n";
        break;
      }
  }
  // A key past 399 is in a block when the key line before it keys past
  // 399, or, when it has no finding of its own, the next line that keys or
  // has a finding does.
  std::string out;
  bool before_high = false;
  unsigned long count = 0, least = 1000, most = 0;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const judged &j = judge[n];
    if (j.keyed && j.item > 399) {
      bool block = before_high;
      for (std::size_t m = n + 1; !block && j.finding.empty() && m < lines.size(); ++m) {
        if (judge[m].keyed) {
          block = judge[m].item > 399;
          break;
        }
        if (!judge[m].finding.empty()) break;
      }
      if (block) {
        ++count;
        least = std::min(least, j.item);
        most = std::max(most, j.item);
      } else {
        out += name + ":" + std::to_string(n + 1) + ": warning: item " + std::to_string(j.item) +
               " is not listed (the listing covers items 1 to 399)\n";
      }
    }
    if (j.keyed) before_high = j.item > 399;
    out += j.finding;
  }
  out += ctrl_z_finding(name, h, "key line");
  if (count > 0)
    out += name + ": note: " + std::to_string(count) +
           (least == most ? (count == 1 ? " key of item " : " keys of item ")
                          : " keys of items " + std::to_string(least) + " to ") +
           std::to_string(most) +
           " not listed (the listing covers items 1 to 399), as in a longer form's key file\n";
  if (h.cr_only)
    out += name + cr_only_finding;
  else if (!any)
    out += name + ": error: no key lines; the scale keys no item\n";
  else if (!any_listed)
    out += name + ": error: no key of a listed item; the scale keys no item\n";
  *listed = std::string(answer.begin() + 1, answer.begin() + 400);
  return out;
}

// Whether LINE, whole, is a page header: a number with "-" before and
// after it or "Page" before it, maybe "of" and a number after it,
// whitespace around; at most 40 bytes.
bool page_header(const std::string &line) {
  static const std::regex shape(
      "[ \t\n\v\f\r]*(-[ \t\n\v\f\r]*)?((Page|page|PAGE)[ \t\n\v\f\r]*)?[0-9]+[ "
      "\t\n\v\f\r]*((of|OF)[ \t\n\v\f\r]*[0-9]+[ \t\n\v\f\r]*)?(-[ \t\n\v\f\r]*)?");
  std::smatch m;
  if (line.size() > 40 || !std::regex_match(line, m, shape)) return false;
  if (m[6].matched && !m[1].matched) return false;
  return m[2].matched || m[6].matched;
}

// DIGITS, a decimal number, plus one.
std::string plus_one(std::string digits) {
  std::size_t i = digits.size();
  while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
  if (i == 0) return "1" + digits;
  ++digits[i - 1];
  return digits;
}

// The findings of "TEST.TXT" holding BYTES.  Item numbers are compared by
// their significant digits; one of more than 64 is equal to none.
std::string plain_item_findings(const std::string &bytes) {
  std::string out;
  std::vector<std::string> lines = dos_lines(bytes);
  long items = 0;
  std::string last = "0", last_shown = "0";
  std::size_t loose = 0, header = 0;
  std::string gap;  // the findings of the gap so far, in their order
  auto tell_gap = [&] {
    std::string told_header = header > 0
                                  ? "TEST.TXT:" + std::to_string(header) +
                                        ": note: a page header, which the listing leaves out\n"
                                  : "";
    std::string told_loose =
        loose > 0
            ? "TEST.TXT:" + std::to_string(loose) +
                  ": error: not an item line, so it is not listed; if it goes on from item " +
                  std::to_string(items) +
                  (last == std::to_string(items) ? ""
                                                 : " (the line numbered \"" + last_shown + "\")") +
                  ", join the two lines\n"
            : "";
    out += header > 0 && (loose == 0 || header < loose) ? told_header + told_loose
                                                        : told_loose + told_header;
    loose = header = 0;
  };
  std::vector<std::string> raw = raw_lines(bytes);
  bool cr_only = hidden_text(bytes, [](const std::string &) { return false; }).cr_only;
  auto starts = [](const std::string &line) {
    std::size_t d = 0;
    while (d < line.size() && digit(line[d])) ++d;
    return d > 0 && d < line.size() && line[d] == '.';
  };
  for (std::size_t n = 1; n <= lines.size() && items < 399; ++n) {
    const std::string &line = lines[n - 1];
    if (line.empty()) continue;
    std::string glued = glued_line(raw[n - 1], starts) && !cr_only
                            ? "TEST.TXT:" + std::to_string(n) +
                                  ": error: a CR alone ends a line here, so the item line after "
                                  "it is not listed; save the file with CR LF line ends\n"
                            : "";
    bool is_glued = glued_line(raw[n - 1], starts);
    if (!digit(line[0])) {
      std::size_t start;
      std::string lead = lead_of(line, &start);
      std::string text = start == std::string::npos ? "" : line.substr(start);
      std::string head = text.substr(0, 40);
      std::size_t d = 0;
      while (d < head.size() && digit(head[d])) ++d;
      char letter;
      bool real;
      std::string fixed = digits_for_letters(head, &letter, &real);
      std::size_t f = 0;
      while (f < fixed.size() && digit(fixed[f])) ++f;
      std::string at = "TEST.TXT:" + std::to_string(n) + ": ";
      if (is_glued) {
        tell_gap();
        out += glued;
      } else if (!lead.empty() && d > 0 && d < head.size() && head[d] == '.') {
        tell_gap();
        out += at + "error: starts with " + lead + ", so it is not read as an item; delete " +
               (lead == "whitespace" ? "the spaces\n" : "it\n");
      } else if (start == 0 && real && f < fixed.size() && fixed[f] == '.') {
        tell_gap();
        out += at + letter_finding(letter);
      } else if (text.empty() || items == 0) {
      } else if (page_header(text)) {
        if (header == 0) header = n;
      } else if (loose == 0) {
        loose = n;
      }
      continue;
    }
    tell_gap();
    std::size_t d = 0;
    while (d < line.size() && digit(line[d])) ++d;
    std::string number = line.substr(0, d);
    number.erase(0, std::min(number.find_first_not_of('0'), number.size()));
    if (number.empty()) number = "0";
    if (number.size() > 64) number = "long";
    ++items;
    if (number != std::to_string(items) &&
        (number == "long" || last == "long" || number != plus_one(last))) {
      std::string shown = d > 20 ? line.substr(0, 20) + "..." : line.substr(0, d);
      out += "TEST.TXT:" + std::to_string(n) + ": error: item " + std::to_string(items) +
             " begins with \"" + shown +
             "\"; items are counted by position, so it gets the keys of item " +
             std::to_string(items) + "\n";
    }
    out += glued;
    last = number;
    last_shown = d > 20 ? line.substr(0, 20) + "..." : line.substr(0, d);
  }
  hidden h;
  if (items < 399) {
    h = hidden_text(bytes,
                    [](const std::string &line) { return !line.empty() && digit(line[0]); });
    out += ctrl_z_finding("TEST.TXT", h, "item line");
  }
  if (h.cr_only)
    out += std::string("TEST.TXT") + cr_only_finding;
  else if (items == 0)
    out += "TEST.TXT: error: no item lines; no item is listed\n";
  else if (items == 398)
    out += "TEST.TXT: error: only 398 item lines; item 399 is not listed\n";
  else if (items < 399)
    out += "TEST.TXT: error: only " + std::to_string(items) +
           (items == 1 ? " item line" : " item lines") + "; items " + std::to_string(items + 1) +
           " to 399 are not listed\n";
  return out;
}

// The column of scale FILE + 1 in the answer table that the listing loads
// from the files in the current directory, with BYTES as that key file.
std::string loaded_column(int file, const std::string &bytes) {
  std::string name = fuzz_file_name(file);
  fuzz_write(name, bytes.data(), bytes.size());
  std::memset(answer_table, ' ', sizeof answer_table);
  FUZZ_CHECK(load_answer_keys());
  std::string column;
  for (int item = 0; item < item_rows; ++item) column += answer_table[item][file + 1];
  return column;
}

// BYTES without the text of their line LINE (from 1, counted at LFs), or,
// if CUT, with nothing after it.
std::string without_line(const std::string &bytes, std::size_t line, bool cut) {
  std::size_t start = 0;
  for (std::size_t n = 1; n < line && start != std::string::npos; ++n) {
    start = bytes.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return bytes;
  std::size_t end = bytes.find('\n', start);
  end = end == std::string::npos ? bytes.size() : end + 1;
  // A Ctrl-Z in the line ends its text: what follows it stays unread.
  end = std::min(end, bytes.find('\x1a', start));
  return cut ? bytes.substr(0, end) : bytes.substr(0, start) + bytes.substr(end);
}

// Holds the check's FINDINGS about key files against the answer table that
// the listing loads from FILES, in the current directory:
//   - a line said not to be read keys nothing: without it, the same table;
//   - a line said to key an item keys it: the table of the file cut after
//     it has an answer for the item, another than cut before it when the
//     line replaces an answer;
//   - a file said to key nothing leaves its column blank, one said to key
//     no listed item leaves items 1 to 399 blank.
// At most a few findings an input, for speed.
void hold_against_table(const std::string &findings, const std::vector<std::string> &files) {
  static const std::regex line_finding(
      "KEY\\.(\\w+):(\\d+): \\w+: (.*(is not read|item (\\d+) again|for item (\\d+)|item "
      "(\\d+) is not listed).*)");
  static const std::regex no_keys("KEY\\.(\\w+): error: no key (lines|of a listed item).*");
  std::istringstream lines(findings);
  std::string finding;
  for (int held = 0; held < 4 && std::getline(lines, finding); ++held) {
    std::smatch m;
    bool about_line = std::regex_match(finding, m, line_finding);
    if (!about_line && !std::regex_match(finding, m, no_keys)) continue;
    int file = 0;
    while (fuzz_scales[file] != m[1].str()) ++file;
    const std::string &bytes = files[static_cast<std::size_t>(file)];
    std::string whole = loaded_column(file, bytes);
    if (!about_line && m[2].str() == "lines") {
      FUZZ_CHECK(whole == std::string(item_rows, ' '));
    } else if (!about_line) {
      FUZZ_CHECK(whole.substr(1, 399) == std::string(399, ' '));
    } else {
      std::size_t line = std::stoul(m[2].str());
      if (m[4].str() == "is not read" && m[3].str().find("a second key") == std::string::npos &&
          m[3].str().find("Ctrl-Z") == std::string::npos &&
          m[3].str().find("a CR alone") == std::string::npos) {
        FUZZ_CHECK(loaded_column(file, without_line(bytes, line, false)) == whole);
      } else if (m[4].str() != "is not read") {
        std::size_t item = std::stoul(m[5].matched   ? m[5].str()
                                      : m[6].matched ? m[6].str()
                                                     : m[7].str());
        std::string upto = loaded_column(file, without_line(bytes, line, true));
        FUZZ_CHECK(upto[item] != ' ');
        if (m[3].str().find(" replaces ") != std::string::npos)
          FUZZ_CHECK(loaded_column(file, without_line(bytes, line - 1, true))[item] != upto[item]);
      }
    }
    fuzz_write(fuzz_file_name(file), bytes.data(), bytes.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const std::string dir = fuzz_dir() + "/";
  std::vector<std::string> files = fuzz_input_files(data, size);
  std::string want;
  int want_status = 0;
  std::vector<std::string> listed(14);  // of the key files read, else ""
  for (int file = 0; file < 15; ++file) {
    const std::string &text = files[static_cast<std::size_t>(file)];
    if (utf16_mark(text)) {
      want_status = 2;
      continue;
    }
    if (file == 14) {
      want += plain_item_findings(text);
      continue;
    }
    std::string &mine = listed[static_cast<std::size_t>(file)];
    want += plain_key_findings(fuzz_file_name(file), text, &mine);
    if (mine == std::string(399, ' ')) continue;
    for (int earlier = 0; earlier < file; ++earlier)
      if (listed[static_cast<std::size_t>(earlier)] == mine) {
        want += fuzz_file_name(file) + ": warning: keys items 1 to 399 just as " +
                fuzz_file_name(earlier) + " does; is it a copy?\n";
        break;
      }
  }
  if (want_status == 0 && (want.find(": error: ") != std::string::npos ||
                           want.find(": warning: ") != std::string::npos))
    want_status = 1;

  static const std::string start = std::filesystem::current_path().string();
  FUZZ_CHECK(chdir(dir.c_str()) == 0);
  fuzz_take_stdout();
  int status = check_files();
  FUZZ_CHECK(out_finish() == 0);
  std::string findings = fuzz_take_stdout();
  FUZZ_CHECK(status == want_status);
  FUZZ_CHECK(findings == want);
  if (status != 2) {
    // The check's answer table, for items 1 to 399, is the listing's.
    std::string checked(&answer_table[1][0], &answer_table[400][0]);
    std::memset(answer_table, ' ', sizeof answer_table);
    FUZZ_CHECK(load_answer_keys());
    FUZZ_CHECK(checked == std::string(&answer_table[1][0], &answer_table[400][0]));
    hold_against_table(findings, files);
  }
  FUZZ_CHECK(chdir(start.c_str()) == 0);
  return 0;
}
