// End-to-end tests of the key sheet, --scales: the real executable over key
// files written for each case, its output and status compared exactly.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <string>

#include "tables.h"
#include "test_util.h"

namespace fs = std::filesystem;

namespace {

const fs::path source_dir = ITEMKEYS_SOURCE_DIR;

// The fourteen key files, empty, with KEY.F holding F_KEYS.
file_set key_files(const std::string &f_keys = "") {
  file_set files;
  for (int s = 1; s < scale_count; ++s) files["KEY." + std::string(scale_names[s])] = "";
  files["KEY.F"] = f_keys;
  return files;
}

// The files of the directory DIR of the source tree, their names changed
// to lower case when LOWER is set and their CRs dropped when LF is set.
file_set source_files(const std::string &dir, bool lower = false, bool lf = false) {
  file_set files;
  for (const auto &entry : fs::directory_iterator(source_dir / dir)) {
    std::string name = entry.path().filename().string(), bytes = read_file(entry.path()), kept;
    if (lower)
      for (char &c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char c : bytes)
      if (!lf || c != '\r') kept += c;
    files[name] = kept;
  }
  return files;
}

// The sheet's block of scale F: its lines up to the empty line after it.
std::string f_block(const std::string &sheet) {
  return sheet.substr(0, sheet.find("\r\n\r\n") + 2);
}

// The key lines "N. ANSWER" for items FROM to TO.
std::string keys(int from, int to, const std::string &answer) {
  std::string lines;
  for (int i = from; i <= to; ++i) lines += std::to_string(i) + ". " + answer + "\r\n";
  return lines;
}

// The item numbers FROM to TO, each after one space.
std::string numbers(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += " " + std::to_string(i);
  return text;
}

struct sheet_case {
  const char *what;
  std::string f_keys;
  std::string block;  // of scale F, without its "\r\n" line ends
};

// Each case's KEY.F, all other key files empty: F's block, exactly.
void expect_f_blocks(const sheet_case *cases, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const sheet_case &c = cases[i];
    run_outcome r = run(key_files(c.f_keys), "--scales");
    std::string want;
    for (std::size_t at = 0; at < c.block.size();) {
      std::size_t end = c.block.find('\n', at);
      if (end == std::string::npos) end = c.block.size();
      want += c.block.substr(at, end - at) + "\r\n";
      at = end + 1;
    }
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
    EXPECT_EQ(f_block(r.out), want) << c.what;
  }
}

// Lists at the width.  Exactly 79 columns: "  T:" and 25 entries " NN"
// (4 + 25 * 3); a continuation's four spaces and 19 entries of 3 digits one
// space apart (4 + 19 * 3 + 18).
TEST(Scales, ListsWrapAt79Columns) {
  const sheet_case cases[] = {
      {"79 columns on the first line", keys(10, 34, "T"),
       "F: 25 T, 0 F, 0 other\n  T:" + numbers(10, 34)},
      {"one entry more", keys(10, 35, "T"),
       "F: 26 T, 0 F, 0 other\n  T:" + numbers(10, 34) + "\n    35"},
      {"79 columns on a continuation", keys(100, 136, "F"),
       "F: 0 T, 37 F, 0 other\n  F:" + numbers(100, 117) + "\n   " + numbers(118, 136)},
      {"a third line", keys(100, 137, "F"),
       "F: 0 T, 38 F, 0 other\n  F:" + numbers(100, 117) + "\n   " + numbers(118, 136) +
           "\n    137"},
      {"the eighth entry would end at column 80", keys(100, 108, "\x93"),
       "F: 0 T, 0 F, 9 other\n"
       "  other: 100=\\x93 101=\\x93 102=\\x93 103=\\x93 104=\\x93 105=\\x93 106=\\x93\n"
       "    107=\\x93 108=\\x93"},
      {"items not listed, wrapped alike", keys(400, 420, "T"),
       "F: 0 T, 0 F, 0 other, 21 not listed\n"
       "  not listed: 400=T 401=T 402=T 403=T 404=T 405=T 406=T 407=T 408=T 409=T 410=T\n"
       "    411=T 412=T 413=T 414=T 415=T 416=T 417=T 418=T 419=T 420=T"},
  };
  expect_f_blocks(cases, sizeof cases / sizeof *cases);
}

// Every item a scale can key, every kind of answer, and the lines that key
// nothing.
TEST(Scales, ItemsAndAnswers) {
  const sheet_case cases[] = {
      {"each kind", "12. T\r\n30. T\r\n201. T\r\n7. F\r\n8. F\r\n14. t\r\n450. T\r\n",
       "F: 3 T, 2 F, 1 other, 1 not listed\n  T: 12 30 201\n  F: 7 8\n  other: 14=t\n"
       "  not listed: 450=T"},
      {"items ascend, whatever the file's order", "9. T\r\n3. F\r\n1. T\r\n5. F\r\n2. T\r\n",
       "F: 3 T, 2 F, 0 other\n  T: 1 2 9\n  F: 3 5"},
      {"a later line wins", "5. T\r\n5. F\r\n6. F\r\n6. x\r\n",
       "F: 0 T, 1 F, 1 other\n  F: 5\n  other: 6=x"},
      {"items 1 and 399 listed, 0 and 400 to 999 not",
       "399. F\r\n1. T\r\n0. T\r\n400. F\r\n999. T\r\n",
       "F: 1 T, 1 F, 0 other, 3 not listed\n  T: 1\n  F: 399\n  not listed: 0=T 400=F 999=T"},
      {"answers not listed, as other answers", "0. \x93\r\n998. t\r\n",
       "F: 0 T, 0 F, 0 other, 2 not listed\n  not listed: 0=\\x93 998=t"},
      {"1000 and over key nothing", "1000. T\r\n70000. F\r\n", "F: 0 T, 0 F, 0 other"},
      {"no dot, no answer, a heading", "5 T\r\n6.\r\nScale F\r\n 7. T\r\n",
       "F: 0 T, 0 F, 0 other"},
      {"answers from 33 to 126 as they stand",
       "1. !\r\n2. ~\r\n3. f\r\n4. ?\r\n5. \"\r\n6. =\r\n7. \\\r\n",
       "F: 0 T, 0 F, 7 other\n  other: 1=! 2=~ 3=f 4=? 5=\" 6== 7=\\"},
      {"other bytes as \\xNN, in lower case",
       std::string("1. \0\r\n2. \x01\r\n3. \x1b\r\n4. \x7f\r\n5. \x80\r\n6. \xab\r\n7. \xff\r\n",
                   42),
       "F: 0 T, 0 F, 7 other\n  other: 1=\\x00 2=\\x01 3=\\x1b 4=\\x7f 5=\\x80 6=\\xab 7=\\xff"},
      {"the answer after whitespace", "1.\tT\r\n2.   F\r\n3.\v\ft\r\n",
       "F: 1 T, 1 F, 1 other\n  T: 1\n  F: 2\n  other: 3=t"},
  };
  expect_f_blocks(cases, sizeof cases / sizeof *cases);
}

// --scales --json: one object a scale, in index order, the same lists as
// the sheet, each answer a JSON string with its bytes escaped.
TEST(Scales, JsonLines) {
  file_set files =
      key_files(std::string("12. T\r\n7. F\r\n8. F\r\n14. \"\r\n15. \\\r\n16. \x93\r\n"
                            "17. \0\r\n450. T\r\n",
                            55));
  files["KEY.L"] = "3. T\r\n";
  run_outcome r = run(files, "--scales --json");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::string empty = "\"T\":[],\"F\":[],\"other\":[],\"not_listed\":[]}\n";
  std::string want =
      "{\"scale\":\"F\",\"T\":[12],\"F\":[7,8],\"other\":[{\"item\":14,\"answer\":\"\\\"\"},"
      "{\"item\":15,\"answer\":\"\\\\\"},"
      "{\"item\":16,\"answer\":\"\\u201c\",\"answer_hex\":\"93\"},"
      "{\"item\":17,\"answer\":\"\\u0000\"}],\"not_listed\":[{\"item\":450,\"answer\":\"T\"}]}\n";
  for (int s = 2; s < scale_count - 1; ++s)
    want += "{\"scale\":\"" + std::string(scale_names[s]) + "\"," + empty;
  want += "{\"scale\":\"L\",\"T\":[3],\"F\":[],\"other\":[],\"not_listed\":[]}\n";
  EXPECT_EQ(r.out, system_lines(want));
}

// Empty key files: every scale in index order, its counts alone, an empty
// line between two blocks.  TEST.TXT is not read.
TEST(Scales, EmptyKeyFiles) {
  file_set files = key_files();
  run_outcome r = run(files, "--scales");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(
      r.out,
      "F: 0 T, 0 F, 0 other\r\n\r\nK: 0 T, 0 F, 0 other\r\n\r\nHs: 0 T, 0 F, 0 other\r\n\r\n"
      "D: 0 T, 0 F, 0 other\r\n\r\nHy: 0 T, 0 F, 0 other\r\n\r\nPd: 0 T, 0 F, 0 other\r\n\r\n"
      "MfM: 0 T, 0 F, 0 other\r\n\r\nMfF: 0 T, 0 F, 0 other\r\n\r\n"
      "Pa: 0 T, 0 F, 0 other\r\n\r\nPt: 0 T, 0 F, 0 other\r\n\r\nSc: 0 T, 0 F, 0 other\r\n\r\n"
      "Ma: 0 T, 0 F, 0 other\r\n\r\nSi: 0 T, 0 F, 0 other\r\n\r\nL: 0 T, 0 F, 0 other\r\n");
}

// The sample's sheet, byte for byte as stored (and as tests/reference_sheet
// makes it), with LF line ends and lower-case names too.
TEST(Scales, SampleAsStored) {
  const std::string want = read_file(source_dir / "tests/data/sample-scales.txt");
  for (bool lower : {false, true})
    for (bool lf : {false, true}) {
      run_outcome r = run(source_files("examples/sample", lower, lf), "--scales");
      EXPECT_EQ(r.status, 0) << lower << lf;
      EXPECT_EQ(r.err, "") << lower << lf;
      EXPECT_TRUE(r.out == want) << lower << lf;
    }
}

// A key file that cannot be opened: status 1, nothing on standard output,
// each key file that fails named, as the listing names them; the item file
// is not looked for.
TEST(Scales, MissingKeyFiles) {
  file_set one = key_files("1. T\r\n");
  one.erase("KEY.Pd");
  file_set two = one;
  two.erase("KEY.F");
  const struct {
    file_set files;
    const char *message;
  } cases[] = {
      {one, "itemkeys: KEY.Pd: No such file or directory\n"},
      {two,
       "itemkeys: KEY.F: No such file or directory\nitemkeys: KEY.Pd: No such file or "
       "directory\n"},
  };
  for (const auto &c : cases) {
    run_outcome r = run(c.files, "--scales");
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.out, "") << c.message;
    EXPECT_EQ(r.err, system_lines(c.message));
  }
}

// --help, then --version, then --check win over --scales; on Windows the
// option is taken whatever its case, elsewhere "--SCALES" is no option.
TEST(Scales, OptionPrecedenceAndCase) {
  const file_set sample = source_files("examples/sample");
  const std::string sheet = read_file(source_dir / "tests/data/sample-scales.txt");
  const std::string listing = read_file(source_dir / "examples/sample-listing.txt");
  const struct {
    const char *args;
    std::string out;
    bool whole;  // else the output only begins with OUT
  } cases[] = {
      {"--scales --help", system_lines("Usage: itemkeys"), false},
      {"--help --scales", system_lines("Usage: itemkeys"), false},
      {"--scales --version", system_lines("itemkeys 1.1\n"), false},
      {"--scales --check", "", true},
      {"KEY.F --scales TEST.TXT", sheet, true},
      {"--SCALES", windows_build() ? sheet : "", true},
      {"--Scales", windows_build() ? sheet : "", true},
      {"/scales", windows_build() ? sheet : listing, true},
  };
  for (const auto &c : cases) {
    run_outcome r = run(sample, c.args);
    bool refused = !windows_build() && c.args[0] == '-' && c.args[2] == 'S';
    EXPECT_EQ(r.status, refused ? 2 : 0) << c.args;
    EXPECT_EQ(r.err.empty(), !refused) << c.args;
    if (c.whole)
      EXPECT_TRUE(r.out == c.out) << c.args;
    else
      EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << c.args;
  }
  run_outcome help = run(file_set(), "--help");
  EXPECT_NE(help.out.find(system_lines("\n  --scales   write no listing; ")), std::string::npos);
}

TEST(Scales, OutputThatCannotBeWritten) {
  run_outcome r = run(source_files("examples/sample"), "--scales >/dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, system_lines("itemkeys: write error: No space left on device\n"));
}

}  // namespace
