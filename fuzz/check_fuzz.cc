// One input split at 0xFE bytes into the fourteen key files and TEST.TXT,
// checked.  The findings and the status must be byte for byte those that a
// plain reading of the same files gives here: every line whole in hand,
// judged by the written rules of the check, one rule after the other.
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "check.h"
#include "fuzz_util.h"
#include "out.h"

namespace {

bool space(char c) { return c == ' ' || (c >= 9 && c <= 13); }
bool digit(char c) { return c >= '0' && c <= '9'; }

std::string quoted(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 33 && u <= 126) return std::string("\"") + c + "\"";
  const char hex[] = "0123456789abcdef";
  return std::string("\"\\x") + hex[u >> 4] + hex[u & 15] + "\"";
}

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

// The findings of key file NAME holding BYTES.
std::string plain_key_findings(const std::string &name, const std::string &bytes) {
  std::vector<std::string> lines = dos_lines(bytes);
  // Each line's finding but those about keys past 399, and what it keys.
  struct judged {
    std::string finding;
    bool keyed = false;
    unsigned long item = 0;
  };
  std::vector<judged> judge(lines.size());
  std::vector<char> answer(1000, ' ');
  std::vector<std::size_t> keyed(1000, 0);
  bool any = false;
  for (std::size_t n = 1; n <= lines.size(); ++n) {
    std::string line = lines[n - 1].substr(0, 254);
    std::string &out = judge[n - 1].finding;
    std::string at = name + ":" + std::to_string(n) + ": ";
    if (line.empty()) continue;
    if (!digit(line[0])) {
      if (!space(line[0])) continue;
      std::size_t i = lines[n - 1].find_first_not_of(" \t\n\v\f\r");
      if (i == std::string::npos) continue;
      key_parse k = parse_key(lines[n - 1].substr(i, 254));
      if (k.digits > 0 && k.dot && k.number < 1000 && k.answer != std::string::npos)
        out = at + "error: starts with whitespace, so it is not read as a key line\n";
      continue;
    }
    key_parse k = parse_key(line);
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
    judge[n - 1].keyed = true;
    judge[n - 1].item = k.number;
    if (k.number > 399) continue;
    char a = line[k.answer];
    char before = answer[k.number];
    std::size_t before_line = keyed[k.number];
    answer[k.number] = a;
    keyed[k.number] = n;
    if (k.number == 0)
      out = at + "warning: item 0 is not listed (the listing covers items 1 to 399)\n";
    else if (a != 'T' && a != 'F')
      out = at + "warning: answer " + quoted(a) + " for item " + item + " is neither T nor F\n";
    else if (before_line > 0 && before == a)
      out = at + "note: item " + item + " again, as on line " + std::to_string(before_line) + "\n";
    else if (before_line > 0)
      out = at + "warning: item " + item + " again: answer " + quoted(a) + " replaces " +
            quoted(before) + " from line " + std::to_string(before_line) + "\n";
  }
  // A key past 399 is in a block when the key line before it keys past
  // 399, or the next line that keys or has a finding does.
  std::string out;
  bool before_high = false;
  unsigned long count = 0, least = 1000, most = 0;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const judged &j = judge[n];
    if (j.keyed && j.item > 399) {
      bool block = before_high;
      for (std::size_t m = n + 1; !block && m < lines.size(); ++m) {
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
  if (count > 0)
    out += name + ": note: " + std::to_string(count) +
           (least == most ? (count == 1 ? " key of item " : " keys of item ")
                          : " keys of items " + std::to_string(least) + " to ") +
           std::to_string(most) +
           " not listed (the listing covers items 1 to 399), as in a longer form's key file\n";
  if (!any) out += name + ": error: no key lines; the scale keys no item\n";
  return out;
}

// Whether LINE, whole, is a page header: a number with "-" before and
// after it or "Page" before it, whitespace around; at most 40 bytes.
bool page_header(const std::string &line) {
  static const std::regex shape(
      "[ \t\n\v\f\r]*(-[ \t\n\v\f\r]*)?((Page|page|PAGE)[ \t\n\v\f\r]*)?[0-9]+[ "
      "\t\n\v\f\r]*(-[ \t\n\v\f\r]*)?");
  std::smatch m;
  if (line.size() > 40 || !std::regex_match(line, m, shape)) return false;
  if (m[4].matched && !m[1].matched) return false;
  return m[2].matched || m[4].matched;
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
  std::string last = "0";
  std::size_t loose = 0, header = 0;
  for (std::size_t n = 1; n <= lines.size() && items < 399; ++n) {
    const std::string &line = lines[n - 1];
    if (line.empty()) continue;
    if (!digit(line[0])) {
      if (line.find_first_not_of(" \t\n\v\f\r") == std::string::npos || items == 0) continue;
      if (page_header(line)) {
        if (header == 0) header = n;
      } else if (loose == 0) {
        loose = n;
      }
      continue;
    }
    std::string told_header = header > 0
                                  ? "TEST.TXT:" + std::to_string(header) +
                                        ": note: a page header, which the listing leaves out\n"
                                  : "";
    std::string told_loose =
        loose > 0
            ? "TEST.TXT:" + std::to_string(loose) +
                  ": error: not an item line, so it is not listed; if it goes on from item " +
                  std::to_string(items) + ", join the two lines\n"
            : "";
    out += header > 0 && (loose == 0 || header < loose) ? told_header + told_loose
                                                        : told_loose + told_header;
    loose = header = 0;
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
    last = number;
  }
  if (items == 0)
    out += "TEST.TXT: error: no item lines; no item is listed\n";
  else if (items == 398)
    out += "TEST.TXT: error: only 398 item lines; item 399 is not listed\n";
  else if (items < 399)
    out += "TEST.TXT: error: only " + std::to_string(items) +
           (items == 1 ? " item line" : " item lines") + "; items " + std::to_string(items + 1) +
           " to 399 are not listed\n";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const std::string dir = fuzz_dir() + "/";
  std::vector<std::string> files = fuzz_input_files(data, size);
  std::string want;
  int want_status = 0;
  for (int file = 0; file < 15; ++file) {
    const std::string &text = files[static_cast<std::size_t>(file)];
    if (utf16_mark(text))
      want_status = 2;
    else
      want +=
          file < 14 ? plain_key_findings(fuzz_file_name(file), text) : plain_item_findings(text);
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
  FUZZ_CHECK(chdir(start.c_str()) == 0);
  FUZZ_CHECK(status == want_status);
  FUZZ_CHECK(findings == want);
  return 0;
}
