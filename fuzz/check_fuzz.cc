// The check's principle.  The first byte of an input picks how the rest is
// read: below 0x80 as the fifteen files themselves, split at 0xFE bytes
// (fuzz_input_files); from 0x80 as the choices of fourteen generated key
// files, some of whose lines are a key-like part (line_scan.h) or text
// that begins with a number, and a clean TEST.TXT.  For every input:
//   - the status is 2 when a file is refused (no plain text), else 1 exactly when
//     an error or a warning is written;
//   - JSON mode writes the findings of text mode, each one object of file,
//     line, severity (its rule's in findings.def), rule, message and text
//     (the line's first 254 bytes as the listing reads it);
//   - the check's answer table, items 1 to 399, is what load_answer_keys
//     loads.
//   - no message shows a field its rule uses but was not given (byte 1);
//   - advice that is mechanical, followed literally, gives a line that the
//     listing reads as the key the finding named, or no key: "delete all
//     before the number N" (keyed, if at all, as item N), and "make it
//     "N. A"" (keyed as item N with answer A).
// For generated files:
//   - a key-like line that parse_key_line does not key, as the listing
//     reads the line, has an error or a warning at its line, and one with
//     words before its number never the advice to delete them alone;
//   - a line of text that begins with a number has no error or warning.
#include <cctype>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "check.h"
#include "fuzz_util.h"
#include "keys.h"
#include "out.h"
#include "tables.h"

namespace {

// The rules' names and severities, from their table.
struct rule_row {
  const char *name;
  const char *severity;
};
const rule_row rule_rows[] = {
#define RULE(name, level, message) {#name, #level},
#include "findings.def"
#undef RULE
};

// A finding as JSON mode writes it: its file (0 to 14, as fuzz_file_name),
// and line 0 for the whole file.
struct finding {
  int file;
  std::size_t line;
  std::string severity, rule, message, text;
};

// Moves *AT past WORD if S holds it there.
bool take(const std::string &s, std::size_t *at, const char *word) {
  std::size_t n = std::strlen(word);
  if (s.compare(*at, n, word) != 0) return false;
  *at += n;
  return true;
}

// The JSON string at S[*AT], in ASCII as the tool writes one: bytes 32 to
// 126 as they stand but " and \\ escaped, every other character as \\uNNNN
// (a pair past U+FFFF); returned in UTF-8.
std::string json_string(const std::string &s, std::size_t *at) {
  auto code = [&]() {
    FUZZ_CHECK(take(s, at, "u") && *at + 4 <= s.size());
    unsigned u = 0;
    for (int k = 0; k < 4; ++k) {
      const char *digits = "0123456789abcdef";
      const char *d = s[*at] != '\0' ? std::strchr(digits, s[*at]) : nullptr;
      FUZZ_CHECK(d != nullptr);
      u = u << 4 | static_cast<unsigned>(d - digits);
      ++*at;
    }
    return u;
  };
  FUZZ_CHECK(take(s, at, "\""));
  std::string out;
  for (;;) {
    FUZZ_CHECK(*at < s.size());
    char c = s[(*at)++];
    if (c == '"') return out;
    if (c != '\\') {
      FUZZ_CHECK(c >= 32 && c < 127);
      out += c;
      continue;
    }
    if (take(s, at, "\"") || take(s, at, "\\")) {
      out += s[*at - 1];
      continue;
    }
    unsigned u = code();
    FUZZ_CHECK(u < 32 || u >= 127);
    if (u >= 0xd800 && u < 0xdc00) {
      FUZZ_CHECK(take(s, at, "\\"));
      unsigned low = code();
      FUZZ_CHECK(low >= 0xdc00 && low < 0xe000);
      u = 0x10000 + ((u - 0xd800) << 10) + (low - 0xdc00);
    }
    int extra = u < 0x80 ? 0 : u < 0x800 ? 1 : u < 0x10000 ? 2 : 3;
    const unsigned lead[] = {0, 0xc0, 0xe0, 0xf0};
    out += static_cast<char>(lead[extra] | u >> (6 * extra));
    for (int k = extra - 1; k >= 0; --k) out += static_cast<char>(0x80 | (u >> (6 * k) & 0x3f));
  }
}

// The JSON field NAME at S[*AT], ",\"NAME\":" first, and its exact bytes:
// those of a NAME_hex field after it when there is one, else its text.
std::string json_field(const std::string &s, std::size_t *at, const std::string &name) {
  FUZZ_CHECK(take(s, at, (",\"" + name + "\":").c_str()));
  std::string text = json_string(s, at);
  if (!take(s, at, (",\"" + name + "_hex\":").c_str())) return text;
  std::string hex = json_string(s, at), bytes;
  FUZZ_CHECK(hex.size() % 2 == 0);
  for (std::size_t i = 0; i < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// The finding of LINE, one line of JSON mode's output.
finding json_finding(const std::string &line) {
  finding f;
  std::size_t at = 0;
  FUZZ_CHECK(take(line, &at, "{\"file\":"));
  std::string file = json_string(line, &at);
  f.file = 0;
  while (f.file < 15 && fuzz_file_name(f.file) != file) ++f.file;
  FUZZ_CHECK(f.file < 15 && take(line, &at, ",\"line\":"));
  f.line = 0;
  bool whole = take(line, &at, "null");
  std::size_t digits = at;
  for (; !whole && at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at)
    f.line = f.line * 10 + static_cast<std::size_t>(line[at] - '0');
  FUZZ_CHECK(whole || (at > digits && f.line > 0));
  f.severity = json_field(line, &at, "severity");
  f.rule = json_field(line, &at, "rule");
  f.message = json_field(line, &at, "message");
  if (whole)
    FUZZ_CHECK(take(line, &at, ",\"text\":null"));
  else
    f.text = json_field(line, &at, "text");
  FUZZ_CHECK(take(line, &at, "}") && at == line.size());
  return f;
}

// Checks FILES, the fifteen files written in fuzz_dir(), in text mode and
// in JSON mode, and holds the two against each other and against the
// listing's answer table.  Returns the findings.
std::vector<finding> check_both(const std::vector<std::string> &files) {
  bool refused = false, key_refused = false;
  std::vector<std::vector<std::string>> lines;
  for (int file = 0; file < 15; ++file) {
    const std::string &bytes = files[static_cast<std::size_t>(file)];
    refused = refused || refused_mark(bytes);
    key_refused = key_refused || (file < 14 && refused_mark(bytes));
    lines.push_back(dos_lines(bytes));
  }
  // The check reads the current directory; the fuzzer's own paths, and its
  // crash files, are relative to the one it started in.
  static const std::string start = std::filesystem::current_path().string();
  FUZZ_CHECK(chdir(fuzz_dir().c_str()) == 0);
  auto listed = [](const char (*rows)[scale_count]) {
    return std::string(&rows[1][0], &rows[400][0]);
  };
  fuzz_take_stdout();
  int status = check_files(false);
  FUZZ_CHECK(out_finish() == 0);
  std::string text = fuzz_take_stdout();
  std::string table = listed(tables.check.answers);
  int json_status = check_files(true);
  FUZZ_CHECK(out_finish() == 0);
  std::string json = fuzz_take_stdout();
  std::string json_table = listed(tables.check.answers);
  std::memset(tables.answers, ' ', sizeof tables.answers);
  bool loaded = load_answer_keys();
  FUZZ_CHECK(chdir(start.c_str()) == 0);
  FUZZ_CHECK(json_status == status && json_table == table);
  FUZZ_CHECK(loaded == !key_refused);
  if (loaded) FUZZ_CHECK(listed(tables.answers) == table);
  std::vector<finding> found;
  std::string written;
  bool serious = false;
  for (std::size_t at = 0, end; at < json.size(); at = end + 1) {
    end = json.find('\n', at);
    FUZZ_CHECK(end != std::string::npos);
    finding f = json_finding(json.substr(at, end - at));
    const rule_row *row = rule_rows;
    while (row < std::end(rule_rows) && row->name != f.rule) ++row;
    FUZZ_CHECK(row < std::end(rule_rows) && f.severity == row->severity);
    const std::vector<std::string> &in = lines[static_cast<std::size_t>(f.file)];
    FUZZ_CHECK(f.line <= in.size() + 1);
    if (f.line > 0)
      FUZZ_CHECK(f.text == (f.line <= in.size() ? in[f.line - 1].substr(0, key_line_keep) : ""));
    written += fuzz_file_name(f.file) + (f.line > 0 ? ":" + std::to_string(f.line) : "") + ": " +
               f.severity + ": " + f.message + "\n";
    serious = serious || f.severity != "note";
    found.push_back(f);
  }
  FUZZ_CHECK(text == written);
  FUZZ_CHECK(status == (refused ? check_trouble : serious ? check_findings : check_clean));
  return found;
}

// The number after the last WORD in MESSAGE (a text shown in it comes
// before its own words), or -1.
long number_after(const std::string &message, const char *word) {
  std::size_t at = message.rfind(word);
  if (at == std::string::npos) return -1;
  long n = 0;
  for (at += std::strlen(word); at < message.size() && std::isdigit(message[at]) != 0; ++at)
    n = n * 10 + (message[at] - '0');
  return n;
}

// Holds the advice of the key files' findings FOUND to what it gives.
void hold_advice(const std::vector<finding> &found) {
  for (const finding &f : found) {
    FUZZ_CHECK(f.message.find('\x01') == std::string::npos);
    if (f.file == 14 || f.line == 0) continue;
    unsigned item;
    std::size_t at;
    // The advice ends the message; a text shown in it comes before.
    std::size_t make = f.message.rfind("make it \"");
    bool advised = f.rule == "no_dot" || f.rule == "space_dot" || f.rule == "note_key";
    if (advised && make != std::string::npos) {
      std::size_t end = f.message.find('"', make + 9);
      FUZZ_CHECK(end != std::string::npos);
      std::string line = f.message.substr(make + 9, end - make - 9);
      FUZZ_CHECK(parse_key_line(line.data(), line.size(), &item, &at) == key_line::keyed);
      FUZZ_CHECK(line == std::to_string(item) + ". T" || line == std::to_string(item) + ". F");
      long named = number_after(f.message, " stands before the number ");
      FUZZ_CHECK(named < 0 || named == static_cast<long>(item));
    }
    if (f.rule == "lead") {
      std::size_t start = 0;
      while (start < f.text.size() && std::isalnum(static_cast<unsigned char>(f.text[start])) == 0)
        ++start;
      std::string line = f.text.substr(start);
      if (parse_key_line(line.data(), line.size(), &item, &at) == key_line::keyed)
        FUZZ_CHECK(static_cast<long>(item) ==
                   number_after(f.message, " stands before the number "));
    }
  }
}

// What a generated line is.
enum class mark { other, key_like, key_after_words, text };

// The choices of a generated input: its bytes in turn, then zeros.
struct choices {
  const std::uint8_t *at, *end;
  // One of N, N at most 65536.
  unsigned next(unsigned n) {
    unsigned v = at < end ? *at++ : 0;
    if (n > 256) v = v << 8 | (at < end ? *at++ : 0);
    return v % n;
  }
  template <std::size_t n>
  std::string pick(const char *const (&list)[n]) {
    return list[next(n)];
  }
};

// What may stand before a key's number.
const char *const spaces[] = {" ", "\t", "  ", "\v", "\f", " \t "};
const char *const symbols[] = {"*", "-", "#", "(", "[", "\"", "'", ">", "+", "/",
                               "=", "!", "?", "|", "_", "@",  ",", ".", ":"};
const char *const words[] = {"Item", "Key", "No", "Q", "see", "ans"};
const char *const word_ends[] = {" ", ": ", ", ", "-", " #", ". "};
const char *const invisibles[] = {"\xef\xbb\xbf", "\xa0",         "\xc2\xa0",     "\xff",
                                  "\xe2\x80\x8b", "\xe2\x80\xa2", "\xe2\x80\x93", "\x95"};
const char controls[] = {'\0', '\x01', '\x07', '\x08', '\r', '\x0e', '\x1b', '\x1f', '\x7f'};
// The letters that look like digits, O and o (0) first.
const char look_alikes[] = "OolIZSBg";
// Answers: lone ones, T or F alone first, and others.
const char *const lone[] = {"T", "F", "t", "f", "True", "False", "TRUE", "false"};
const char *const others[] = {"?", "x", "Y", "1", "yes", "Tx", "T1", "", "\x93"};
const char *const tails[] = {"", " ", ", T", " (see 3)", "  x", ".", "\t"};
const char *const signs[] = {
    " ", ",", ")", " -", ":", "=", "\t", ", ", " - ", ") ", " \xe2\x80\x93 ", "\x96"};
const char *const blanks[] = {"", " ", "\t", "  "};

// A key-like part behind what may stand before it: whitespace, symbols,
// words, invisible bytes, control bytes; its number digits, with a letter
// that looks like one, or, behind whitespace alone, letters alone for a
// listed item; then the sign form, or the dot form, maybe with a tail that
// takes the line past the first 254 bytes.
std::string key_like(choices &c, bool *after_words) {
  std::string line;
  bool word = false, spaced = true;
  for (unsigned units = c.next(4); units > 0; --units) {
    switch (c.next(6)) {
      case 0:
        line += c.pick(spaces);
        continue;
      case 1:
        line += c.pick(symbols);
        break;
      case 2:
        line += c.pick(words) + c.pick(word_ends);
        word = true;
        break;
      case 3:
        line += c.pick(invisibles);
        break;
      case 4:
        line += controls[c.next(sizeof controls)];
        break;
      default:
        line += static_cast<char>(0x80 + c.next(0x7e));
    }
    spaced = false;
  }
  std::string number;
  switch (c.next(8)) {
    case 0:
      number = std::to_string(400 + c.next(600));
      break;
    case 1:
      number = std::string(1 + c.next(2), '0');
      break;
    case 2:
      number = std::to_string(1000 + c.next(60000));
      break;
    case 3:
      number = std::string(12 + c.next(40), '9');
      break;
    case 4:
      number = "0" + std::to_string(1 + c.next(399));
      break;
    default:
      number = std::to_string(1 + c.next(399));
  }
  bool letters = false;
  unsigned shape = c.next(4);
  if (shape == 3 && spaced) {
    // At most 399: a third letter after a 0, 1 or 2; at least 1: not O or o
    // last.
    std::size_t n = 1 + c.next(3);
    number.clear();
    for (std::size_t i = 0; i < n; ++i)
      number += look_alikes[i + 1 == n ? 2 + c.next(6) : n == 3 && i == 0 ? c.next(5) : c.next(8)];
    letters = true;
  } else if (shape >= 2) {
    number.insert(c.next(static_cast<unsigned>(number.size()) + 1), 1, look_alikes[c.next(8)]);
  }
  line += number;
  *after_words = word;
  bool lone_only = word || letters;
  if (c.next(3) == 0) {
    line += c.pick(signs);
    return line + lone[c.next(letters ? 4 : 8)] + c.pick(blanks);
  }
  line += c.next(2) == 0 ? "" : c.pick(blanks);
  line += ".";
  line += c.pick(blanks);
  line += lone_only || c.next(2) == 0 ? lone[c.next(letters ? 4 : 8)] : c.pick(others);
  line += c.pick(tails);
  return c.next(8) == 0 ? line + " " + std::string(key_line_keep * (1 + c.next(3)), 'x') : line;
}

// Text that begins with a number and holds no key-like part: the number,
// maybe with thousands or made an ordinal, then words, some after a number
// of their own, maybe a number last.  The words name no scale, as a line
// that does is warned of as a heading, whatever its start.
const char *const ordinals[] = {"st", "nd", "rd", "th"};
const char *const text_words[] = {"items", "in",    "all",   "edition", "revision", "see",
                                  "note",  "pages", "form",  "of",      "per",      "cent",
                                  "and",   "more",  "parts", "men",     "women"};
const char *const text_seps[] = {" ", " - ", ": ", ", ", " (", " / ", "% ", ") "};
const char *const text_ends[] = {"", ".", ")", ":", " ", "!", " 1989", ", 3"};

std::string number_led(choices &c) {
  std::string line = std::to_string(c.next(10000));
  if (c.next(4) == 0) line += "," + std::to_string(100 + c.next(900));
  bool ordinal = c.next(3) == 0;
  if (ordinal) line += c.pick(ordinals);
  if (ordinal && c.next(2) == 0) return line;
  line += c.pick(text_seps) + c.pick(text_words);
  for (unsigned more = c.next(4); more > 0; --more) {
    line += c.next(2) == 0 ? " " : ", ";
    if (c.next(3) == 0) line += std::to_string(c.next(100)) + " ";
    line += c.pick(text_words);
  }
  return line + c.pick(text_ends);
}

// Lines a key file holds anyway: keys, of items from 0 to 39, 380 to 419,
// or later, and lines of text.
const char *const answers[] = {"T", "F", "t", "?"};
const char *const key_gaps[] = {" ", "", "  "};
const char *const plain[] = {"", "Notes", "Answers:", "   ", "Scale F"};

// Fourteen key files generated from the choices in the SIZE bytes at DATA,
// each line marked, and TEST.TXT with items 1 to 399.  Each key file keys
// an item of its own first (KEY.F 1, KEY.K 2, ...), so that an input may
// have warnings and no error.
struct generated {
  std::vector<std::string> files;
  std::vector<std::vector<mark>> marks;
};

generated generate(const std::uint8_t *data, std::size_t size) {
  generated g{std::vector<std::string>(15), std::vector<std::vector<mark>>(14)};
  for (std::size_t file = 0; file < 14; ++file) {
    g.files[file] = std::to_string(file + 1) + ". T\r\n";
    g.marks[file].push_back(mark::other);
  }
  for (int item = 1; item <= 399; ++item)
    g.files[14] += std::to_string(item) + ". Statement " + std::to_string(item) + ".\r\n";
  choices c{data, data + size};
  for (std::size_t file = 0; c.at < c.end && file < 14;) {
    unsigned kind = c.next(20);
    std::string line;
    mark m = mark::other;
    if (kind < 8) {
      bool after_words;
      line = key_like(c, &after_words);
      m = after_words ? mark::key_after_words : mark::key_like;
    } else if (kind < 13) {
      unsigned item = c.next(3) == 0 ? 400 + c.next(600) : c.next(2) * 380 + c.next(40);
      line = std::to_string(item) + "." + c.pick(key_gaps) + c.pick(answers);
    } else if (kind < 16) {
      line = number_led(c);
      m = mark::text;
    } else if (kind < 18) {
      line = c.pick(plain);
    } else {
      ++file;
      continue;
    }
    g.files[file] += line + (c.next(2) == 0 ? "\r\n" : "\n");
    g.marks[file].push_back(m);
  }
  return g;
}

// Stops the fuzzer at line LINE of FILE, which holds TEXT, with what is wrong.
[[noreturn]] void wrong(int file, std::size_t line, const std::string &text, const char *what) {
  std::fprintf(stderr, "%s:%zu: %s: \"", fuzz_file_name(file).c_str(), line, what);
  for (char ch : text) {
    unsigned char u = static_cast<unsigned char>(ch);
    if (u >= 32 && u < 127 && u != '"' && u != '\\')
      std::fputc(u, stderr);
    else
      std::fprintf(stderr, "\\x%02x", u);
  }
  std::fprintf(stderr, "\"\n");
  std::abort();
}

// Holds the findings FOUND against the lines of G that they must tell.
void hold_marks(const generated &g, const std::vector<finding> &found) {
  // By file and line: 1 for an error, 2 for a warning, else 0; 3 for the
  // advice to delete all before the number.
  std::vector<std::vector<int>> told;
  for (const std::vector<mark> &marks : g.marks) told.emplace_back(marks.size() + 2, 0);
  for (const finding &f : found) {
    if (f.file == 14 || f.severity == "note") continue;
    std::vector<int> &at = told[static_cast<std::size_t>(f.file)];
    FUZZ_CHECK(f.line < at.size());
    if (at[f.line] != 1 && at[f.line] != 3) at[f.line] = f.severity == "error" ? 1 : 2;
    if (f.rule == "lead") at[f.line] = 3;
  }
  for (int file = 0; file < 14; ++file) {
    std::vector<std::string> lines = dos_lines(g.files[static_cast<std::size_t>(file)]);
    const std::vector<mark> &marks = g.marks[static_cast<std::size_t>(file)];
    FUZZ_CHECK(lines.size() == marks.size());
    for (std::size_t n = 1; n <= lines.size(); ++n) {
      std::string line = lines[n - 1].substr(0, key_line_keep);
      int severity = told[static_cast<std::size_t>(file)][n];
      unsigned item;
      std::size_t at;
      bool key_like = marks[n - 1] == mark::key_like || marks[n - 1] == mark::key_after_words;
      if (key_like && severity == 0 &&
          parse_key_line(line.data(), line.size(), &item, &at) != key_line::keyed)
        wrong(file, n, line, "a key-like part that the listing does not key, untold");
      if (marks[n - 1] == mark::key_after_words && severity == 3)
        wrong(file, n, line, "words before a key, with the advice to delete them alone");
      if (marks[n - 1] == mark::text && severity != 0)
        wrong(file, n, line, "text that begins with a number, with an error or a warning");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  bool generating = size > 0 && data[0] >= 0x80;
  std::size_t skip = size > 0 ? 1 : 0;
  generated g;
  std::vector<std::string> files;
  if (generating) {
    g = generate(data + skip, size - skip);
    std::string joined = g.files[0];
    for (std::size_t file = 1; file < 15; ++file) joined += "\xfe" + g.files[file];
    files = fuzz_input_files(reinterpret_cast<const std::uint8_t *>(joined.data()), joined.size());
    FUZZ_CHECK(files == g.files);
  } else {
    files = fuzz_input_files(data + skip, size - skip);
  }
  std::vector<finding> found = check_both(files);
  hold_advice(found);
  if (generating) hold_marks(g, found);
  return 0;
}
