// End-to-end tests of the check and the other options: a clean set of
// files, and the same set with one defect planted at a known line, run
// through the real executable with --check; the findings, the messages and
// the status compared exactly.  Also the listing's own failures that the
// check brought: every key file that fails named, UTF-16 refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "tables.h"
#include "test_util.h"

namespace fs = std::filesystem;

namespace {

using outcome = run_outcome;

// The fifteen files, by name.
using file_set = std::map<std::string, std::string>;

// A clean set: each key file has a heading and keys three items of its own
// (scale s keys items 10s+1 to 10s+3: lines 2 to 4); TEST.TXT has a title
// and an empty line (lines 1 and 2), then items 1 to 399 on lines 3 to 401.
file_set clean_files(const std::string &eol = "\r\n") {
  file_set files;
  for (int s = 1; s < scale_count; ++s) {
    std::string keys = "Scale " + std::string(scale_names[s]) + " key" + eol;
    for (int k = 1; k <= 3; ++k) keys += std::to_string(10 * s + k) + ". " + "TF"[k % 2] + eol;
    files["KEY." + std::string(scale_names[s])] = keys;
  }
  std::string test = "An invented questionnaire" + eol + eol;
  for (int k = 1; k <= 399; ++k)
    test += std::to_string(k) + ". Statement number " + std::to_string(k) + "." + eol;
  files["TEST.TXT"] = test;
  return files;
}

// Runs the tool with ARGS in a scratch directory holding FILES.
outcome run(const file_set &files, const std::string &args) {
  scratch_dir dir;
  fs::path work = dir.path / "run";
  fs::create_directory(work);
  for (const auto &[name, bytes] : files) write_file(work / name, bytes);
  return run_tool(work, {args});
}

// TEXT with each LF made the line end of the system the tool was built
// for.
std::string system_lines(const std::string &text) {
  if (!windows_build()) return text;
  std::string with_cr;
  for (char c : text) {
    if (c == '\n') with_cr += '\r';
    with_cr += c;
  }
  return with_cr;
}

// Inserts LINE (with CR LF) before line N (1-based) of BYTES.
std::string insert_line(const std::string &bytes, int n, const std::string &line) {
  std::size_t at = 0;
  for (int i = 1; i < n; ++i) at = bytes.find('\n', at) + 1;
  return bytes.substr(0, at) + line + "\r\n" + bytes.substr(at);
}

// BYTES without line N.
std::string remove_line(const std::string &bytes, int n) {
  std::size_t at = 0;
  for (int i = 1; i < n; ++i) at = bytes.find('\n', at) + 1;
  return bytes.substr(0, at) + bytes.substr(bytes.find('\n', at) + 1);
}

// BYTES with line N replaced by LINE (with CR LF).
std::string replace_line(const std::string &bytes, int n, const std::string &line) {
  return insert_line(remove_line(bytes, n), n, line);
}

TEST(Check, CleanFilesGiveNothing) {
  for (const char *eol : {"\r\n", "\n"}) {
    outcome r = run(clean_files(eol), "--check");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
}

// One defect, planted into the clean set, and exactly what it gives.
struct planted {
  const char *what;
  std::function<void(file_set &)> plant;
  const char *findings;
};

TEST(Check, EachFindingAtItsLine) {
  const planted cases[] = {
      {"no dot", [](file_set &f) { f["KEY.K"] = insert_line(f["KEY.K"], 3, "12 T"); },
       "KEY.K:3: error: no \".\" after the item number; the line is not read\n"},
      {"no answer", [](file_set &f) { f["KEY.K"] += "12.\r\n"; },
       "KEY.K:5: error: no answer after \"12.\"; the line is not read\n"},
      {"no answer in the first 254 characters",
       [](file_set &f) { f["KEY.K"] += "13." + std::string(251, ' ') + "T\r\n"; },
       "KEY.K:5: error: no answer after \"13.\"; the line is not read\n"},
      {"item 0", [](file_set &f) { f["KEY.D"] = insert_line(f["KEY.D"], 2, "0. T"); },
       "KEY.D:2: warning: item 0 is not listed (the listing covers items 1 to 399)\n"},
      {"item 400 to 999", [](file_set &f) { f["KEY.D"] += "999. F\r\n"; },
       "KEY.D:5: warning: item 999 is not listed (the listing covers items 1 to 399)\n"},
      {"keys past 399 in blocks, as a longer form has, are told once",
       [](file_set &f) {
         f["KEY.Sc"] +=
             "400. T\r\n401. F\r\nF past 399:\r\n\r\n566. T\r\n1. F\r\n512. T\r\n450. F\r\n";
       },
       "KEY.Sc: note: 5 keys of items 400 to 566 not listed (the listing covers items 1 to 399), "
       "as in a longer form's key file\n"},
      {"a key past 399 among others is told at its line",
       [](file_set &f) {
         f["KEY.Sc"] = insert_line(f["KEY.Sc"], 3, "450. T");
         f["KEY.Sc"] += "12 T\r\n600. F\r\n";
       },
       "KEY.Sc:3: warning: item 450 is not listed (the listing covers items 1 to 399)\n"
       "KEY.Sc:6: error: no \".\" after the item number; the line is not read\n"
       "KEY.Sc:7: warning: item 600 is not listed (the listing covers items 1 to 399)\n"},
      {"a finding after a key past 399 tells it first",
       [](file_set &f) { f["KEY.Sc"] += "450. T\r\n12 T\r\n451. F\r\n"; },
       "KEY.Sc:5: warning: item 450 is not listed (the listing covers items 1 to 399)\n"
       "KEY.Sc:6: error: no \".\" after the item number; the line is not read\n"
       "KEY.Sc: note: 1 key of item 451 not listed (the listing covers items 1 to 399), "
       "as "
       "in a longer form's key file\n"},
      {"item over 999", [](file_set &f) { f["KEY.L"] += "70000. T\r\n"; },
       "KEY.L:5: error: item number over 999; the line is not read\n"},
      {"again, another answer", [](file_set &f) { f["KEY.F"] += "11. T\r\n"; },
       "KEY.F:5: warning: item 11 again: answer \"T\" replaces \"F\" from line 2\n"},
      {"again, the same answer", [](file_set &f) { f["KEY.F"] += "012. T\r\n"; },
       "KEY.F:5: note: item 12 again, as on line 3\n"},
      {"neither T nor F", [](file_set &f) { f["KEY.Si"] += "5. t\r\n6. \x80\r\n"; },
       "KEY.Si:5: warning: answer \"t\" for item 5 is neither T nor F\n"
       "KEY.Si:6: warning: answer \"\\x80\" (a euro sign in Windows text, an accented letter in "
       "DOS text) for item 6 is neither T nor F\n"},
      {"leading whitespace", [](file_set &f) { f["KEY.Pa"] += " \t5. T\r\n   a note\r\n"; },
       "KEY.Pa:5: error: starts with whitespace, so it is not read as a key line\n"},
      {"leading whitespace longer than a key line is read",
       [](file_set &f) {
         f["KEY.L"] += std::string(250, ' ') + "12. T\r\n" + std::string(300, '\t') + "x\r\n";
       },
       "KEY.L:5: error: starts with whitespace, so it is not read as a key line\n"},
      {"no key lines", [](file_set &f) { f["KEY.Hs"] = "Scale Hs key\r\n\r\n12 T\r\n"; },
       "KEY.Hs:3: error: no \".\" after the item number; the line is not read\n"
       "KEY.Hs: error: no key lines; the scale keys no item\n"},
      {"an empty key file", [](file_set &f) { f["KEY.MfF"] = ""; },
       "KEY.MfF: error: no key lines; the scale keys no item\n"},
      {"line numbers: a byte order mark and CRs do not count",
       [](file_set &f) { f["KEY.Pt"] = "\xef\xbb\xbf\r\r\n101. T\r\n1\r01. F\r\n"; },
       "KEY.Pt:3: warning: item 101 again: answer \"F\" replaces \"T\" from line 2\n"},
      {"nothing after a Ctrl-Z",
       [](file_set &f) {
         f["KEY.Ma"] +=
             "\x1a"
             "12 T\r\n";
       },
       ""},
      {"a curly quote for an answer",
       [](file_set &f) { f["KEY.Si"] += "52. \x93\r\n53. \xc4\r\n"; },
       "KEY.Si:5: warning: answer \"\\x93\" (a curly quote in Windows text, an accented letter "
       "in DOS text) for item 52 is neither T nor F\n"
       "KEY.Si:6: warning: answer \"\\xc4\" (an accented letter in Windows text, a line-drawing "
       "character in DOS text) for item 53 is neither T nor F\n"},
      {"a Ctrl-Z before key lines",
       [](file_set &f) { f["KEY.Pd"].replace(f["KEY.Pd"].find("62."), 0, "\x1a"); },
       "KEY.Pd:3: error: a Ctrl-Z byte ends the text here, so the 2 key lines after it are not "
       "read; delete it\n"},
      {"a Ctrl-Z before one key line",
       [](file_set &f) { f["KEY.Pd"] += "x\x1a\r\nNotes\r\n70. T"; },
       "KEY.Pd:5: error: a Ctrl-Z byte ends the text here, so the key line after it is not read; "
       "delete it\n"},
      {"two keys on a line", [](file_set &f) { f["KEY.D"] += "103. F    104. F\r\n"; },
       "KEY.D:5: error: a second key, for item 104, is not read; put it on a line of its own\n"},
      {"two answers", [](file_set &f) { f["KEY.K"] += "174. T F\r\n175. FT\r\n176. T Fx\r\n"; },
       "KEY.K:5: warning: a second answer, \"F\", after \"T\" for item 174; only the first is "
       "read\n"
       "KEY.K:6: warning: a second answer, \"T\", after \"F\" for item 175; only the first is "
       "read\n"},
      {"letters typed for digits",
       [](file_set &f) {
         f["KEY.Ma"] = insert_line(f["KEY.Ma"], 1, "I. Items answered True");
         f["KEY.Ma"] += "l6. F\r\n1O5. T\r\nOo. T\r\n";
       },
       "KEY.Ma:6: error: the letter \"l\" stands where a digit belongs, so the line is not read; "
       "type the digit 1\n"
       "KEY.Ma:7: error: the letter \"O\" stands where a digit belongs, so the line is not read; "
       "type the digit 0\n"},
      {"a key file with CR line ends alone",
       [](file_set &f) { f["KEY.Hs"] = "Scale Hs key\r31. T\r32. F\r"; },
       "KEY.Hs: error: line ends are CR alone, so the file reads as one line; save it with CR "
       "LF\n"},
      {"TEST.TXT with CR line ends alone",
       [](file_set &f) { f["TEST.TXT"] = "A title\r1. One\r2. Two\r"; },
       "TEST.TXT: error: line ends are CR alone, so the file reads as one line; save it with CR "
       "LF\n"},
      {"an indented item line",
       [](file_set &f) { f["TEST.TXT"] = replace_line(f["TEST.TXT"], 92, " 90. I would feel"); },
       "TEST.TXT:92: error: starts with whitespace, so it is not read as an item; delete the "
       "spaces\n"
       "TEST.TXT:93: error: item 90 begins with \"91\"; items are counted by position, so it gets "
       "the keys of item 90\n"
       "TEST.TXT: error: only 398 item lines; item 399 is not listed\n"},
      {"a letter for a digit in an item line",
       [](file_set &f) { f["TEST.TXT"] = replace_line(f["TEST.TXT"], 18, "l6. Sixteen."); },
       "TEST.TXT:18: error: the letter \"l\" stands where a digit belongs, so the line is not "
       "read; type the digit 1\n"
       "TEST.TXT:19: error: item 16 begins with \"17\"; items are counted by position, so it gets "
       "the keys of item 16\n"
       "TEST.TXT: error: only 398 item lines; item 399 is not listed\n"},
      {"a continuation after a lost line names the line as numbered",
       [](file_set &f) {
         f["TEST.TXT"] = insert_line(remove_line(f["TEST.TXT"], 121), 122, "and so it goes on.");
       },
       "TEST.TXT:121: error: item 119 begins with \"120\"; items are counted by position, so it "
       "gets the keys of item 119\n"
       "TEST.TXT:122: error: not an item line, so it is not listed; if it goes on from item 119 "
       "(the line numbered \"120\"), join the two lines\n"
       "TEST.TXT: error: only 398 item lines; item 399 is not listed\n"},
      {"a Ctrl-Z before item lines",
       [](file_set &f) { f["TEST.TXT"].replace(f["TEST.TXT"].find("\n200.") + 1, 0, "\x1a"); },
       "TEST.TXT:202: error: a Ctrl-Z byte ends the text here, so the 200 item lines after it are "
       "not read; delete it\n"
       "TEST.TXT: error: only 199 item lines; items 200 to 399 are not listed\n"},
      {"a lost item line", [](file_set &f) { f["TEST.TXT"] = remove_line(f["TEST.TXT"], 202); },
       "TEST.TXT:202: error: item 200 begins with \"201\"; items are counted by position, so it "
       "gets the "
       "keys of "
       "item 200\n"
       "TEST.TXT: error: only 398 item lines; item 399 is not listed\n"},
      {"a continuation line",
       [](file_set &f) { f["TEST.TXT"] = insert_line(f["TEST.TXT"], 8, "  and so it goes on."); },
       "TEST.TXT:8: error: not an item line, so it is not listed; if it goes on from item 5, join "
       "the "
       "two lines\n"},
      {"a continuation line that starts with a digit",
       [](file_set &f) { f["TEST.TXT"] = insert_line(f["TEST.TXT"], 8, "1950 or so."); },
       "TEST.TXT:8: error: item 6 begins with \"1950\"; items are counted by position, so it gets "
       "the "
       "keys of item 6\n"
       "TEST.TXT:9: error: item 7 begins with \"6\"; items are counted by position, so it gets "
       "the keys "
       "of item 7\n"},
      {"a date above the items",
       [](file_set &f) {
         f["TEST.TXT"] = insert_line(f["TEST.TXT"], 2, "12345678901234567890123 edition");
       },
       "TEST.TXT:2: error: item 1 begins with \"12345678901234567890...\"; items are counted by "
       "position, so it gets "
       "the keys of item 1\n"
       "TEST.TXT:4: error: item 2 begins with \"1\"; items are counted by position, so it gets "
       "the keys "
       "of item 2\n"},
      {"item numbers past 10^9 that are two runs",
       [](file_set &f) {
         f["TEST.TXT"] = replace_line(replace_line(f["TEST.TXT"], 3, "999999999. first"), 4,
                                      "1000000005. second");
       },
       "TEST.TXT:3: error: item 1 begins with \"999999999\"; items are counted by position, so it "
       "gets "
       "the keys of item 1\n"
       "TEST.TXT:4: error: item 2 begins with \"1000000005\"; items are counted by position, so "
       "it gets "
       "the keys of item 2\n"},
      {"item numbers past 10^9 that are one run",
       [](file_set &f) {
         f["TEST.TXT"] = replace_line(replace_line(f["TEST.TXT"], 3, "10000000000. first"), 4,
                                      "10000000001. second");
       },
       "TEST.TXT:3: error: item 1 begins with \"10000000000\"; items are counted by position, so "
       "it gets "
       "the keys of item 1\n"},
      {"item numbers past 64 bits that are one run, leading zeros and all",
       [](file_set &f) {
         f["TEST.TXT"] = replace_line(replace_line(f["TEST.TXT"], 3, "0099999999999999999999. a"),
                                      4, "100000000000000000000. b");
       },
       "TEST.TXT:3: error: item 1 begins with \"00999999999999999999...\"; items are counted by "
       "position, so it gets the keys of item 1\n"},
      {"item numbers of more than 64 digits are told each time",
       [](file_set &f) {
         f["TEST.TXT"] = replace_line(replace_line(f["TEST.TXT"], 3, std::string(65, '1') + ". a"),
                                      4, std::string(64, '1') + "2. b");
       },
       "TEST.TXT:3: error: item 1 begins with \"11111111111111111111...\"; items are counted by "
       "position, so it gets the keys of item 1\n"
       "TEST.TXT:4: error: item 2 begins with \"11111111111111111111...\"; items are counted by "
       "position, so it gets the keys of item 2\n"},
      {"page headers between items",
       [](file_set &f) {
         f["TEST.TXT"] = insert_line(f["TEST.TXT"], 8, "\f");
         f["TEST.TXT"] = insert_line(f["TEST.TXT"], 9, "  - 3 -");
         f["TEST.TXT"] = insert_line(f["TEST.TXT"], 10, "Page 4");
         f["TEST.TXT"] = insert_line(f["TEST.TXT"], 30, "\fPAGE 12 ");
       },
       "TEST.TXT:9: note: a page header, which the listing leaves out\n"
       "TEST.TXT:30: note: a page header, which the listing leaves out\n"},
      {"a page header and a continuation line, in their order",
       [](file_set &f) {
         f["TEST.TXT"] = insert_line(f["TEST.TXT"], 8, "page 3");
         f["TEST.TXT"] = insert_line(f["TEST.TXT"], 9, "and so on.");
         f["TEST.TXT"] = insert_line(f["TEST.TXT"], 21, "and so on.");
         f["TEST.TXT"] = insert_line(f["TEST.TXT"], 22, "-4-");
         f["TEST.TXT"] = insert_line(f["TEST.TXT"], 30, "- 5");
       },
       "TEST.TXT:8: note: a page header, which the listing leaves out\n"
       "TEST.TXT:9: error: not an item line, so it is not listed; if it goes on from item 5, join "
       "the two lines\n"
       "TEST.TXT:21: error: not an item line, so it is not listed; if it goes on from item 16, "
       "join the two lines\n"
       "TEST.TXT:22: note: a page header, which the listing leaves out\n"
       "TEST.TXT:30: error: not an item line, so it is not listed; if it goes on from item 23, "
       "join the two lines\n"},
      {"text after the last item is no finding",
       [](file_set &f) { f["TEST.TXT"] += "The end.\r\n"; }, ""},
      {"few items", [](file_set &f) { f["TEST.TXT"] = "A title\r\n1. One\r\n"; },
       "TEST.TXT: error: only 1 item line; items 2 to 399 are not listed\n"},
      {"no items", [](file_set &f) { f["TEST.TXT"] = "A title\r\n"; },
       "TEST.TXT: error: no item lines; no item is listed\n"},
      {"several files, in file order",
       [](file_set &f) {
         f["TEST.TXT"] = "x\r\n";
         f["KEY.L"] += "1.\r\n";
         f["KEY.F"] += "1.\r\n";
       },
       "KEY.F:5: error: no answer after \"1.\"; the line is not read\n"
       "KEY.L:5: error: no answer after \"1.\"; the line is not read\n"
       "TEST.TXT: error: no item lines; no item is listed\n"},
  };
  for (const planted &c : cases) {
    file_set files = clean_files();
    c.plant(files);
    outcome r = run(files, "--check");
    bool serious = std::string(c.findings).find(": error: ") != std::string::npos ||
                   std::string(c.findings).find(": warning: ") != std::string::npos;
    EXPECT_EQ(r.status, serious ? 1 : 0) << c.what;
    EXPECT_EQ(r.out, system_lines(c.findings)) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
  }
}

TEST(Check, UnreadableFilesAndFindingsBoth) {
  file_set files = clean_files();
  files.erase("KEY.Pd");
  files["KEY.K"] += "12 T\r\n";
  files["TEST.TXT"] = std::string(
      "\xff\xfe"
      "1\0.\0",
      6);
  outcome r = run(files, "--check");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, system_lines(
                       "KEY.K:5: error: no \".\" after the item number; the line is not read\n"));
  EXPECT_EQ(r.err, system_lines(
                       "itemkeys: KEY.Pd: No such file or directory\n"
                       "itemkeys: TEST.TXT: UTF-16 text; save it as plain text (ANSI or DOS)\n"));
}

TEST(Listing, NamesEveryFileThatFails) {
  file_set files = clean_files();
  files.erase("KEY.Hs");
  files.erase("KEY.L");
  files["KEY.Pa"] = "\xfe\xff";
  files.erase("TEST.TXT");
  outcome r = run(files, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            system_lines("itemkeys: KEY.Hs: No such file or directory\n"
                         "itemkeys: KEY.Pa: UTF-16 text; save it as plain text (ANSI or DOS)\n"
                         "itemkeys: KEY.L: No such file or directory\n"
                         "itemkeys: TEST.TXT: No such file or directory\n"));
}

TEST(Listing, RefusesUtf16) {
  for (const char *mark : {"\xff\xfe", "\xfe\xff"}) {
    file_set files = clean_files();
    files["TEST.TXT"] = std::string(mark) + "x";
    outcome r = run(files, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(
        r.err,
        system_lines("itemkeys: TEST.TXT: UTF-16 text; save it as plain text (ANSI or DOS)\n"));
  }
}

TEST(Options, HelpAndVersion) {
  file_set none;
  std::vector<std::string> helps = {"--help", "--check --help", "--version --help"};
  if (windows_build()) helps.insert(helps.end(), {"/?", "--HELP"});
  for (const std::string &args : helps) {
    outcome r = run(none, args);
    EXPECT_EQ(r.status, 0) << args;
    EXPECT_EQ(r.out.rfind(
                  system_lines("Usage: itemkeys [--check | --scales | --help | --version]\n"), 0),
              0u)
        << args;
    EXPECT_NE(r.out.find("--check"), std::string::npos) << args;
    EXPECT_EQ(r.err, "") << args;
  }
  for (const std::string args : {"--version", "--check --version"}) {
    outcome r = run(none, args);
    EXPECT_EQ(r.status, 0) << args;
    EXPECT_EQ(r.out.rfind(system_lines("itemkeys 1.1\n"), 0), 0u) << args;
    EXPECT_EQ(r.err, "") << args;
  }
}

// Options are taken whatever their case on Windows, as its commands'
// switches are; elsewhere "--CHECK" is an argument like any other.
TEST(Options, CaseOnWindowsOnly) {
  file_set files = clean_files();
  files["KEY.F"] += "1.\r\n";
  outcome r = run(files, "--CHECK");
  EXPECT_EQ(r.status, windows_build() ? 1 : 0);
  EXPECT_EQ(r.out.rfind("#MMPI FORM R", 0) == 0, !windows_build());
}

TEST(Options, OutputThatCannotBeWritten) {
  for (const char *args : {"--help >/dev/full", "--check >/dev/full"}) {
    file_set files = clean_files();
    files["KEY.F"] += "1.\r\n";
    outcome r = run(files, args);
    EXPECT_EQ(r.status, std::string(args).find("check") != std::string::npos ? 2 : 1) << args;
    EXPECT_EQ(r.err, system_lines("itemkeys: write error: No space left on device\n")) << args;
  }
}

}  // namespace
