// A plain scorer of answer sheets, for the tests and the fuzz target: it
// reads the whole text, splits it into lines and fields, and counts, sharing
// no code with the tool.
#ifndef ITEMKEYS_PLAIN_SCORER_H_
#define ITEMKEYS_PLAIN_SCORER_H_

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

// Keys by scale (0 to 13): item -> 'T' or 'F'.
using key_set = std::vector<std::map<int, char>>;

// The plain scorer.  What it takes of the rules: DOS text (byte order
// mark, CR, Ctrl-Z); the first line with text decides the separator (the
// first ",", ";" or tab outside quotes in its first 254 bytes; none:
// answer strings); a first line whose answers are mostly no codes is a
// header; every sheet must have the first line's count.
struct plain_scorer {
  // Must hold 14 maps before scores() runs, since it reads keys[0] to keys[13] without a check.
  key_set keys;
  // The code for True, then the one for False; one() reads both places.
  std::string codes = "TF";
  bool words = true;

  static bool space(char c) { return c == ' ' || (c >= 9 && c <= 13); }
  // Clearing bit 0x20 turns 't' (0x74) into 'T' (0x54); only letters may be changed, as '1' (0x31)
  // would become 0x11.
  static char fold(char c) { return std::isalpha(static_cast<unsigned char>(c)) ? c & ~0x20 : c; }

  // 'T', 'F', 'n' none, 'd' two marks, 'x' no code.
  char one(char c) const {
    // Tested before the codes, so a blank, "?" or "-" stays unanswered whatever the codes are.
    if (space(c) || c == '?' || c == '-') return 'n';
    if (c == '*') return 'd';
    if (c == codes[0] || fold(c) == fold(codes[0])) return 'T';
    if (c == codes[1] || fold(c) == fold(codes[1])) return 'F';
    return 'x';
  }
  char judge(const std::string &v) const {
    if (v.size() > 24) return 'x';
    if (v.empty()) return 'n';
    if (v.size() == 1) return one(v[0]);
    std::string low = v;
    for (char &c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (words && low == "true") return 'T';
    if (words && low == "false") return 'F';
    // "TF" and "T|F" give 'd'; "TT" has the right length but the same mark twice, so it falls
    // through to 'x'.
    bool pair = v.size() == 2 || (v.size() == 3 && v[1] == '|');
    char a = one(v.front()), b = one(v.back());
    if (pair && (a == 'T' || a == 'F') && (b == 'T' || b == 'F') && a != b) return 'd';
    return 'x';
  }

  static std::vector<std::string> lines(std::string bytes) {
    // Left in place, the mark would become part of the first line's id.
    if (bytes.compare(0, 3, "\xef\xbb\xbf") == 0) bytes.erase(0, 3);
    bytes = bytes.substr(0, bytes.find('\x1a'));
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());
    std::vector<std::string> out;
    std::size_t at = 0;
    // A line feed ends a line, so a text that ends in one gives no extra empty line, while an
    // empty line in the middle is kept.
    while (at < bytes.size()) {
      std::size_t lf = bytes.find('\n', at);
      if (lf == std::string::npos) lf = bytes.size();
      out.push_back(bytes.substr(at, lf - at));
      at = lf + 1;
    }
    return out;
  }

  struct sheet {
    std::string id;
    std::vector<std::string> answers;
    bool open = false;
  };

  static std::string strip(std::string s, bool left) {
    while (!s.empty() && space(s.back())) s.pop_back();
    std::size_t i = 0;
    while (left && i < s.size() && space(s[i])) ++i;
    return s.substr(i);
  }

  // At least one field is pushed even for an empty line, so fields[0] exists for the id.
  static sheet split(const std::string &line, char sep) {
    sheet out;
    std::vector<std::string> fields;
    std::size_t i = 0;
    for (;;) {
      while (i < line.size() && line[i] != sep && space(line[i])) ++i;
      std::string quoted, rest;
      bool was_quoted = i < line.size() && line[i] == '"';
      if (was_quoted) {
        ++i;
        for (;;) {
          if (i == line.size()) {
            out.open = true;
            break;
          }
          // Must be tested before the single quote below, which would take the first of the two as
          // the closing one.
          if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            quoted += '"';
            i += 2;
          } else if (line[i] == '"') {
            ++i;
            break;
          } else {
            quoted += line[i++];
          }
        }
      }
      while (i < line.size() && line[i] != sep) rest += line[i++];
      // Text after the closing quote is joined on, and its leading blanks go only when nothing was
      // quoted: "a" b gives a b.
      fields.push_back(quoted + strip(rest, quoted.empty()));
      if (i == line.size()) break;
      // A separator promises another field, so "A,T," has two answers, "T" and an empty one.
      ++i;
    }
    out.id = fields[0];
    out.answers.assign(fields.begin() + 1, fields.end());
    return out;
  }

  static sheet strings(const std::string &line) {
    sheet out;
    std::size_t i = 0;
    while (i < line.size() && space(line[i])) ++i;
    while (i < line.size() && !space(line[i])) out.id += line[i++];
    while (i < line.size() && space(line[i])) ++i;
    // From the first answer on, each character is one answer, inner and trailing blanks included.
    for (; i < line.size(); ++i) out.answers.push_back(std::string(1, line[i]));
    return out;
  }

  // The scores' output of the sheets in BYTES; "" for a refusal.
  std::string scores(const std::string &bytes) const {
    static const char *const names[] = {"F",   "K",  "Hs", "D",  "Hy", "Pd", "MfM",
                                        "MfF", "Pa", "Pt", "Sc", "Ma", "Si", "L"};
    std::vector<std::string> all = lines(bytes);
    char sep = 0;
    bool decided = false;
    std::string out;
    // Stays -1 until a header or the first sheet sets it, so a header can be recognized only
    // before that.
    long expected = -1;
    int rows = 0;
    for (const std::string &line : all) {
      if (std::all_of(line.begin(), line.end(), space)) continue;
      if (!decided) {
        bool quotes = false;
        for (std::size_t i = 0; i < line.size() && i < 254 && sep == 0; ++i) {
          if (line[i] == '"') quotes = !quotes;
          if (!quotes && (line[i] == ',' || line[i] == ';' || line[i] == '\t')) sep = line[i];
        }
        decided = true;
      }
      // A row of separators alone is no sheet, but as the first line with text it has already
      // decided the separator.
      if (sep != 0 && line.find_first_not_of(std::string(" \t\v\f\r") + sep) == std::string::npos)
        continue;
      sheet s = sep != 0 ? split(line, sep) : strings(line);
      long n = static_cast<long>(s.answers.size());
      long invalid = 0, pair_count = 0;
      std::string pair;
      // Collects the first two different single characters that are no codes, and counts how often
      // they occur. Fifteen answers of "1" and "0" give the pair "10" and a count of 15; 2 * 15 >
      // 15, so the sheet is refused.
      for (const std::string &a : s.answers) {
        if (judge(a) != 'x') continue;
        ++invalid;
        if (a.size() != 1 || a[0] < 33 || a[0] > 126) continue;
        char c = fold(a[0]);
        if (pair.find(c) == std::string::npos && pair.size() < 2) pair += c;
        if (pair.find(c) != std::string::npos) ++pair_count;
      }
      bool refused = pair.size() == 2 && 2 * pair_count > n;
      // The refusal is ruled out first, as such answers are no codes either. A header string of
      // "1234567890" three times has 30 invalid answers, but its pair "12" occurs only 6 times, so
      // it passes as a header.
      if (expected < 0 && !refused && 2 * invalid > n) {
        expected = n;
        continue;
      }
      if (rows == 0 && refused) return out;
      if (expected < 0) expected = n;
      char to = sep != 0 ? sep : ',';
      if (rows++ == 0) {
        out += "id";
        for (const char *name : names) out += to + std::string(name);
        for (const char *name : names) out += to + std::string(name) + "_unanswered";
        out += to + std::string("unanswered") + to + "double" + to + "invalid" + to + "true\r\n";
      }
      std::string id;
      for (char c : s.id.substr(0, 254)) id += c == '"' ? "\"\"" : std::string(1, c);
      if (s.id.find('"') != std::string::npos || s.id.substr(0, 254).find(to) != std::string::npos)
        id = "\"" + id + "\"";
      out += id;
      // The 32 separators stand for 14 scores, 14 unanswered counts and 4 totals, all left empty.
      if (s.open || s.id.size() > 254 || n != expected) {
        out += std::string(32, to) + "\r\n";
        continue;
      }
      std::vector<long> score(14), missed(14);
      long unanswered = 0, doubled = 0, invalid_n = 0, trues = 0;
      // One place more than there are answers, so that item numbers, which start at 1, index it
      // directly.
      std::vector<char> got(static_cast<std::size_t>(n) + 1);
      for (long i = 0; i < n; ++i) {
        char c = judge(s.answers[static_cast<std::size_t>(i)]);
        got[static_cast<std::size_t>(i) + 1] = c;
        trues += c == 'T';
        // Two marks and invalid codes count here too, besides in their own totals.
        unanswered += c != 'T' && c != 'F';
        doubled += c == 'd';
        invalid_n += c == 'x';
      }
      for (std::size_t k = 0; k < 14; ++k)
        for (const auto &[item, key] : keys[k]) {
          // A key past the sheet's last answer counts as unanswered.
          char c = item <= n ? got[static_cast<std::size_t>(item)] : 'n';
          if (c == key) ++score[k];
          if (c != 'T' && c != 'F') ++missed[k];
        }
      for (long v : score) out += to + std::to_string(v);
      for (long v : missed) out += to + std::to_string(v);
      for (long v : {unanswered, doubled, invalid_n, trues}) out += to + std::to_string(v);
      out += "\r\n";
    }
    return out;
  }
};

#endif  // ITEMKEYS_PLAIN_SCORER_H_
