// End-to-end tests of the check and the other options: a clean set of
// files, and the same set with one mistake planted at a known line (the
// table of tests/check_cases), run through the real executable with
// --check; the findings, the messages and the status compared exactly.  Also the listing's own
// failures that the check brought: every key file that fails named, UTF-16 refused.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "test_util.h"

namespace fs = std::filesystem;

namespace {

using outcome = run_outcome;

// The planted mistakes of tests/check_cases, written once into a scratch
// directory: clean/ the clean set, NN/ the files case NN changes, NN.out
// its findings, and the index "cases".
const fs::path &planted_cases() {
  static scratch_dir dir;
  static const fs::path cases = [] {
    fs::path to = dir.path / "set";
    std::string command =
        "python3 '" ITEMKEYS_SOURCE_DIR "/tests/check_cases' '" + to.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return to;
  }();
  return cases;
}

// The files in DIR, by name.
file_set files_in(const fs::path &dir) {
  file_set files;
  for (const auto &entry : fs::directory_iterator(dir))
    files[entry.path().filename().string()] = read_file(entry.path());
  return files;
}

// The clean set of tests/check_cases, with EOL for each CR LF.
file_set clean_files(const std::string &eol = "\r\n") {
  file_set files = files_in(planted_cases() / "clean");
  for (auto &[name, bytes] : files) {
    std::string lines;
    for (std::size_t at = 0; at < bytes.size(); ++at)
      if (bytes.compare(at, 2, "\r\n") == 0) {
        lines += eol;
        ++at;
      } else {
        lines += bytes[at];
      }
    bytes = lines;
  }
  return files;
}

TEST(Check, CleanFilesGiveNothing) {
  for (const char *eol : {"\r\n", "\n"}) {
    outcome r = run(clean_files(eol), "--check");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
}

// Each planted mistake gives exactly its findings, and status 1 when they
// hold an error or a warning, else 0.
TEST(Check, EachFindingAtItsLine) {
  std::istringstream index(read_file(planted_cases() / "cases"));
  std::string number, what;
  while (index >> number && std::getline(index, what)) {
    file_set files = clean_files();
    for (const auto &[name, bytes] : files_in(planted_cases() / number)) files[name] = bytes;
    std::string findings = read_file(planted_cases() / (number + ".out"));
    outcome r = run(files, "--check");
    bool serious = findings.find(": error: ") != std::string::npos ||
                   findings.find(": warning: ") != std::string::npos;
    EXPECT_EQ(r.status, serious ? 1 : 0) << number << what;
    EXPECT_EQ(r.out, system_lines(findings)) << number << what;
    EXPECT_EQ(r.err, "") << number << what;
  }
}

// --check --json: the findings of the text form, one object a line, with
// the rule's name and the line as the listing reads it, quotes escaped,
// a line that is not UTF-8 with its bytes in hex; null for a whole file.
TEST(Check, JsonLines) {
  file_set files = clean_files();
  files["KEY.F"] +=
      "\xa0"
      "12. \"T\"\r\n12 T\r\n";
  files["TEST.TXT"] = "A title\r\n1. One\r\n";
  outcome text = run(files, "--check"), json = run(files, "--check --json");
  EXPECT_EQ(json.status, text.status);
  EXPECT_EQ(json.err, "");
  EXPECT_EQ(
      text.out,
      system_lines("KEY.F:5: error: a no-break space from a word processor stands before the "
                   "number 12, so the line is not read; delete all before the number\n"
                   "KEY.F:6: error: no \".\" after the item number; the line is not read; make it "
                   "\"12. T\"\n"
                   "TEST.TXT: error: only 1 item line; items 2 to 399 are not listed\n"));
  EXPECT_EQ(
      json.out,
      system_lines(
          "{\"file\":\"KEY.F\",\"line\":5,\"severity\":\"error\",\"rule\":\"lead\",\"message\":"
          "\"a no-break space from a word processor stands before the number 12, so the line "
          "is not read; delete all before the number\",\"text\":\"\\u00a012. \\\"T\\\"\","
          "\"text_hex\":\"a031322e20225422\"}\n"
          "{\"file\":\"KEY.F\",\"line\":6,\"severity\":\"error\",\"rule\":\"no_dot\",\"message\":"
          "\"no \\\".\\\" after the item number; the line is not read; make it \\\"12. "
          "T\\\"\",\"text\":\"12 T\"}\n"
          "{\"file\":\"TEST.TXT\",\"line\":null,\"severity\":\"error\",\"rule\":\"few_items\","
          "\"message\":\"only 1 item line; items 2 to 399 are not listed\",\"text\":null}\n"));
}

// A key file and TEST.TXT that are pipes are read once, as the listing
// reads them, and what a Ctrl-Z hides there is told too.
TEST(CheckPipes, ReadOnce) {
  if (windows_build() || !tool_runner().empty()) GTEST_SKIP() << "named pipes: the native build";
  scratch_dir dir;
  fs::path work = dir.path / "run";
  fs::create_directory(work);
  file_set files = clean_files();
  write_file(dir.path / "keys", files["KEY.Pd"] + "12 T\r\n\x1a" + "13. T\r\n");
  std::string items = files["TEST.TXT"];
  write_file(dir.path / "items",
             items.erase(items.find("\n300.") + 1, items.find("\n301.") - items.find("\n300.")));
  for (const auto &[name, bytes] : files)
    if (name != "KEY.Pd" && name != "TEST.TXT") write_file(work / name, bytes);
  // The writers' output away from the test's, and stopped if the tool
  // leaves a pipe unopened.
  run_options how;
  how.before =
      "mkfifo KEY.Pd TEST.TXT && { cat ../keys >KEY.Pd & } >/dev/null 2>&1 && keys=$! && "
      "{ cat ../items >TEST.TXT & } >/dev/null 2>&1 && items=$! && timeout 20 ";
  how.args = "--check; status=$?; kill $keys $items 2>/dev/null; exit $status";
  outcome r = run_tool(work, how);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.out,
      "KEY.Pd:5: error: no \".\" after the item number; the line is not read; make it \"12. T\"\n"
      "KEY.Pd:6: error: a Ctrl-Z byte (an old end-of-file mark) ends the text here, so the "
      "key line after it is not read; delete it\n"
      "TEST.TXT:302: error: item 300 begins with \"301\"; items are counted by position, so "
      "it gets the keys of item 300\n"
      "TEST.TXT: error: only 398 item lines; item 399 is not listed\n");
  EXPECT_EQ(r.err, "");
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
  EXPECT_EQ(r.out, system_lines("KEY.K:5: error: no \".\" after the item number; the line is not "
                                "read; make it \"12. T\"\n"));
  EXPECT_EQ(r.err,
            system_lines("itemkeys: KEY.Pd: No such file or directory\n"
                         "itemkeys: TEST.TXT: UTF-16 text, which no DOS program reads; save it "
                         "again as plain text (in Notepad: Save As, Encoding \"ANSI\")\n"));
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
  EXPECT_EQ(r.err, system_lines("itemkeys: KEY.Hs: No such file or directory\n"
                                "itemkeys: KEY.Pa: UTF-16 text, which no DOS program reads; save "
                                "it again as plain text (in Notepad: Save As, Encoding \"ANSI\")\n"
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
    EXPECT_EQ(r.err,
              system_lines("itemkeys: TEST.TXT: UTF-16 text, which no DOS program reads; save it "
                           "again as plain text (in Notepad: Save As, Encoding \"ANSI\")\n"));
  }
}

// A file that is no plain text is refused in every mode, named by its kind
// with how to save it as plain text.
TEST(Listing, RefusesFilesThatAreNotPlainText) {
  const std::string plain = ", which no DOS program reads; save it again as plain text (";
  const std::string save = "in its program: Save As, \"Plain Text\")";
  const std::string office =
      "in its program: Save As, \"Plain Text\", or \"CSV\" for a spreadsheet)";
  const std::vector<std::pair<std::string, std::string>> kinds = {
      {"{\\rtf1\\ansi 11. T", "rich text (RTF)" + plain + save},
      {std::string("PK\x03\x04\x14\0", 6),
       "a word processor's or spreadsheet's file (.docx, .xlsx or .odt)" + plain + office},
      {"\xd0\xcf\x11\xe0\xa1\xb1", "a Word or Excel file (.doc or .xls)" + plain + office},
      {"%PDF-1.4\r\n", "a PDF" + plain + save},
      {"<!DOCTYPE html>\r\n", "a web page (HTML)" + plain + save},
      {"<HTML><BODY>", "a web page (HTML)" + plain + save},
  };

  for (const auto &[bytes, said] : kinds) {
    for (const std::string args : {"", "--check", "--scales"}) {
      file_set files = clean_files();
      files["KEY.Pa"] = bytes;
      outcome r = run(files, args);
      EXPECT_EQ(r.status, args == "--check" ? 2 : 1) << args << said;
      EXPECT_EQ(r.out, "") << args << said;
      EXPECT_EQ(r.err, system_lines("itemkeys: KEY.Pa: " + said + "\n")) << args << said;
    }
  }
  // Text that only begins like one is read.
  file_set files = clean_files();
  files["KEY.Pa"] = "PK forms\r\n{rtf}\r\n<h1>Pa</h1>\r\n91. T\r\n";
  EXPECT_EQ(run(files, "--check").status, 0);
}

// A missing file whose name is in its folder but for spaces, a "(1)", a "_"
// for the dot or an added extension is told with that name in every mode;
// the page's module, which the script hands the files, lists no folder.
TEST(Listing, NearNamesOfAMissingFile) {
  const char *exe = std::getenv("ITEMKEYS_EXE");
  bool module = exe != nullptr && std::string(exe).find(".wasm") != std::string::npos;
  const std::string rename = "itemkeys: KEY.Hy: not here, but ";
  const std::vector<std::pair<std::string, std::string>> names = {
      {"KEY.Hy.txt", rename + "KEY.Hy.txt is: rename it KEY.Hy (Windows may hide the .txt)"},
      {"key.hy.TXT", rename + "key.hy.TXT is: rename it KEY.Hy (Windows may hide the .TXT)"},
      {"KEY.Hy (1)", rename + "KEY.Hy (1) is: rename it KEY.Hy"},
      {"KEY_Hy", rename + "KEY_Hy is: rename it KEY.Hy"},
      {"KEY .Hy", rename + "KEY .Hy is: rename it KEY.Hy"},
      {"KEY_Hy (2).doc",
       rename + "KEY_Hy (2).doc is: rename it KEY.Hy (Windows may hide the .doc)"},
      {"KEY.Hyp", "itemkeys: KEY.Hy: No such file or directory"},
      {"KEY.Hy.txt.bak", "itemkeys: KEY.Hy: No such file or directory"},
      {"KEY.H", "itemkeys: KEY.Hy: No such file or directory"},
  };
  for (const auto &[name, said] : names) {
    for (const std::string args : {"", "--check", "--scales"}) {
      file_set files = clean_files();
      files[name] = files["KEY.Hy"];
      files.erase("KEY.Hy");
      outcome r = run(files, args);
      EXPECT_EQ(r.status, args == "--check" ? 2 : 1) << args << name;
      EXPECT_EQ(r.out, "") << args << name;
      std::string missing = "itemkeys: KEY.Hy: No such file or directory\n";
      EXPECT_EQ(r.err, module ? missing : system_lines(said + "\n")) << args << name;
    }
  }
}

TEST(Options, HelpAndVersion) {
  file_set none;
  std::vector<std::string> helps = {"--help", "--check --help", "--version --help"};
  if (windows_build()) helps.insert(helps.end(), {"/?", "--HELP"});
  for (const std::string &args : helps) {
    outcome r = run(none, args);
    EXPECT_EQ(r.status, 0) << args;
    EXPECT_EQ(r.out.rfind(system_lines("Usage: itemkeys [--check | --scales | --compare DIR] "
                                       "[--json]\n       itemkeys --help | --version\n"),
                          0),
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

// Options are taken whatever their case, and after "/" too, on Windows,
// as its commands' switches are; elsewhere "--CHECK" is no option.
TEST(Options, CaseAndSlashOnWindowsOnly) {
  file_set files = clean_files();
  files["KEY.F"] += "1.\r\n";
  for (const char *args : {"--CHECK", "/check", "/CHECK"}) {
    outcome r = run(files, args);
    bool slash = args[0] == '/';
    EXPECT_EQ(r.status, windows_build() ? 1 : slash ? 0 : 2) << args;
    EXPECT_EQ(r.out.rfind("#MMPI FORM R", 0) == 0, !windows_build() && slash) << args;
  }
}

// An argument that begins with "-" (or "/" on Windows) and is no option
// fails every mode, with nothing on standard output: a mistyped --check
// must not pass as the listing.
TEST(Options, UnknownOptionsFail) {
  file_set files = clean_files();
  std::vector<std::string> unknown = {"--chek", "-c", "-", "--", "--json"};
  if (windows_build()) unknown.push_back("/chek");
  for (const std::string &option : unknown) {
    for (const std::string mode : {"", "--check ", "--scales ", "--help "}) {
      if (option == "--json" && mode != "") continue;
      outcome r = run(files, mode + option);
      EXPECT_EQ(r.status, 2) << mode << option;
      EXPECT_EQ(r.out, "") << mode << option;
      std::string said =
          option == "--json"
              ? "itemkeys: '--json' goes with --check, --scales, --compare or --score"
              : "itemkeys: unknown option '" + option + "'";
      EXPECT_EQ(r.err, system_lines(said + " (itemkeys --help lists the options)\n"))
          << mode << option;
    }
  }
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
