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
       "KEY.K:3: no \".\" after the item number; the line is not read\n"},
      {"no answer", [](file_set &f) { f["KEY.K"] += "12.\r\n"; },
       "KEY.K:5: no answer after \"12.\"; the line is not read\n"},
      {"no answer in the first 254 characters",
       [](file_set &f) { f["KEY.K"] += "13." + std::string(251, ' ') + "T\r\n"; },
       "KEY.K:5: no answer after \"13.\"; the line is not read\n"},
      {"item 0", [](file_set &f) { f["KEY.D"] = insert_line(f["KEY.D"], 2, "0. T"); },
       "KEY.D:2: item 0 is not listed (the listing covers items 1 to 399)\n"},
      {"item 400 to 999", [](file_set &f) { f["KEY.D"] += "999. F\r\n"; },
       "KEY.D:5: item 999 is not listed (the listing covers items 1 to 399)\n"},
      {"item over 999", [](file_set &f) { f["KEY.L"] += "70000. T\r\n"; },
       "KEY.L:5: item number over 999; the line is not read\n"},
      {"again, another answer", [](file_set &f) { f["KEY.F"] += "11. T\r\n"; },
       "KEY.F:5: item 11 again: answer \"T\" replaces \"F\" from line 2\n"},
      {"again, the same answer", [](file_set &f) { f["KEY.F"] += "012. T\r\n"; },
       "KEY.F:5: item 12 again, as on line 3\n"},
      {"neither T nor F", [](file_set &f) { f["KEY.Si"] += "5. t\r\n6. \x80\r\n"; },
       "KEY.Si:5: answer \"t\" for item 5 is neither T nor F\n"
       "KEY.Si:6: answer \"\\x80\" for item 6 is neither T nor F\n"},
      {"leading whitespace", [](file_set &f) { f["KEY.Pa"] += " \t5. T\r\n   a note\r\n"; },
       "KEY.Pa:5: starts with whitespace, so it is not read as a key line\n"},
      {"no key lines", [](file_set &f) { f["KEY.Hs"] = "Scale Hs key\r\n\r\n12 T\r\n"; },
       "KEY.Hs:3: no \".\" after the item number; the line is not read\n"
       "KEY.Hs: no key lines; the scale keys no item\n"},
      {"an empty key file", [](file_set &f) { f["KEY.MfF"] = ""; },
       "KEY.MfF: no key lines; the scale keys no item\n"},
      {"line numbers: a byte order mark and CRs do not count",
       [](file_set &f) { f["KEY.Pt"] = "\xef\xbb\xbf\r\r\n101. T\r\n1\r01. F\r\n"; },
       "KEY.Pt:3: item 101 again: answer \"F\" replaces \"T\" from line 2\n"},
      {"nothing after a Ctrl-Z",
       [](file_set &f) {
         f["KEY.Ma"] +=
             "\x1a"
             "12 T\r\n";
       },
       ""},
      {"a lost item line", [](file_set &f) { f["TEST.TXT"] = remove_line(f["TEST.TXT"], 202); },
       "TEST.TXT:202: item 200 begins with \"201\"; items are counted by position, so it gets the "
       "keys of "
       "item 200\n"
       "TEST.TXT: only 398 item lines; item 399 is not listed\n"},
      {"a continuation line",
       [](file_set &f) { f["TEST.TXT"] = insert_line(f["TEST.TXT"], 8, "  and so it goes on."); },
       "TEST.TXT:8: not an item line, so it is not listed; if it goes on from item 5, join the "
       "two lines\n"},
      {"a continuation line that starts with a digit",
       [](file_set &f) { f["TEST.TXT"] = insert_line(f["TEST.TXT"], 8, "1950 or so."); },
       "TEST.TXT:8: item 6 begins with \"1950\"; items are counted by position, so it gets the "
       "keys of item 6\n"
       "TEST.TXT:9: item 7 begins with \"6\"; items are counted by position, so it gets the keys "
       "of item 7\n"},
      {"a date above the items",
       [](file_set &f) {
         f["TEST.TXT"] = insert_line(f["TEST.TXT"], 2, "12345678901234567890123 edition");
       },
       "TEST.TXT:2: item 1 begins with \"12345678901234567890...\"; items are counted by "
       "position, so it gets "
       "the keys of item 1\n"
       "TEST.TXT:4: item 2 begins with \"1\"; items are counted by position, so it gets the keys "
       "of item 2\n"},
      {"text after the last item is no finding",
       [](file_set &f) { f["TEST.TXT"] += "The end.\r\n"; }, ""},
      {"few items", [](file_set &f) { f["TEST.TXT"] = "A title\r\n1. One\r\n"; },
       "TEST.TXT: only 1 item line; items 2 to 399 are not listed\n"},
      {"no items", [](file_set &f) { f["TEST.TXT"] = "A title\r\n"; },
       "TEST.TXT: no item lines; no item is listed\n"},
      {"several files, in file order",
       [](file_set &f) {
         f["TEST.TXT"] = "x\r\n";
         f["KEY.L"] += "1.\r\n";
         f["KEY.F"] += "1.\r\n";
       },
       "KEY.F:5: no answer after \"1.\"; the line is not read\n"
       "KEY.L:5: no answer after \"1.\"; the line is not read\n"
       "TEST.TXT: no item lines; no item is listed\n"},
  };
  for (const planted &c : cases) {
    file_set files = clean_files();
    c.plant(files);
    outcome r = run(files, "--check");
    EXPECT_EQ(r.status, *c.findings ? 1 : 0) << c.what;
    EXPECT_EQ(r.out, system_lines(c.findings)) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
  }
}

TEST(Check, UnreadableFilesAndFindingsBoth) {
  file_set files = clean_files();
  files.erase("KEY.Pd");
  files["KEY.K"] += "12 T\r\n";
  files["TEST.TXT"] =
      "\xff\xfe"
      "1\0.\0";
  outcome r = run(files, "--check");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out,
            system_lines("KEY.K:5: no \".\" after the item number; the line is not read\n"));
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
    EXPECT_EQ(r.out.rfind(system_lines("Usage: itemkeys [--check | --help | --version]\n"), 0), 0u)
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
