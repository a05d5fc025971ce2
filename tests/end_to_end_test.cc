// End-to-end tests: the real executable, run in a scratch copy of a fixture
// directory, its listing compared byte for byte with the stored one.
//
// The executable, and what starts it, come from tool_path and tool_runner;
// for a Windows build the cases that need Unix devices and file systems are
// skipped.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "test_util.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

namespace {

const fs::path source_dir = ITEMKEYS_SOURCE_DIR;
const fs::path data_dir = source_dir / "tests" / "data";

struct result {
  int status;
  std::string out;
  std::string err;
};

// A scratch directory holding a copy of a fixture, in which the tool runs.
class fixture {
 public:
  // Copies fixture NAME, passing each file's name and bytes through EDIT.
  explicit fixture(const std::string &name,
                   const std::function<void(std::string &, std::string &)> &edit = nullptr) {
    fs::create_directory(work());
    for (const auto &entry : fs::directory_iterator(source_dir / name)) {
      std::string file = entry.path().filename().string();
      std::string bytes = read_file(entry.path());
      if (edit) edit(file, bytes);
      write_file(work() / file, bytes);
    }
  }

  fs::path work() const { return dir_.path / "run"; }

  // Runs the tool with its standard output sent to STDOUT_TO (a shell
  // redirection), or to a file that is read back.
  result run(const std::string &stdout_to = "", const std::string &args = "") const {
    fs::path out = dir_.path / "stdout", err = dir_.path / "stderr";
    write_file(out, "");
    std::string command = "cd '" + work().string() + "' && " + tool_runner() + " '" +
                          tool_path() + "' " + args +
                          " </dev/null 2>'" + err.string() + "' " +
                          (stdout_to.empty() ? ">'" + out.string() + "'" : stdout_to);
    int status = std::system(command.c_str());
#ifndef _WIN32
    status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
    std::string error_text;
    for (char c : read_file(err))
      if (c != '\r') error_text += c;
    return {status, read_file(out), error_text};
  }

 private:
  scratch_dir dir_;
};

std::string expected(const std::string &name) { return read_file(source_dir / name); }

void drop_cr(std::string &, std::string &bytes) {
  std::string kept;
  for (char c : bytes)
    if (c != '\r') kept += c;
  bytes = kept;
}

void lower_names(std::string &name, std::string &) {
  for (char &c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void upper_names(std::string &name, std::string &) {
  for (char &c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

TEST(Listing, MatchesTheStoredOne) {
  for (const char *name : {"basic", "over", "noitems"}) {
    result r = fixture("tests/data/" + std::string(name)).run();
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_EQ(r.err, "") << name;
    EXPECT_EQ(r.out, expected("tests/data/" + std::string(name) + ".out")) << name;
  }
}

TEST(Listing, BundledSample) {
  result r = fixture("examples/sample").run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, expected("examples/sample-listing.txt"));
}

TEST(Listing, LineFeedInputsListAlike) {
  EXPECT_EQ(fixture("tests/data/basic", drop_cr).run().out, expected("tests/data/basic.out"));
  EXPECT_EQ(fixture("examples/sample", drop_cr).run().out,
            expected("examples/sample-listing.txt"));
}

TEST(Listing, FileNamesInEitherCase) {
  for (auto edit : {lower_names, upper_names}) {
    result r = fixture("tests/data/basic", edit).run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, expected("tests/data/basic.out"));
  }
}

TEST(Listing, IgnoresArguments) {
  result r = fixture("tests/data/basic").run("", "--help KEY.F -");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, expected("tests/data/basic.out"));
}

// A failure and what it gives: standard output and the message, on Unix and
// on Windows (where a directory cannot be opened, and a directory cannot
// hold two names that differ only in case: nullptr skips the case).
struct failure_case {
  const char *what;
  std::function<void(const fs::path &)> setup;
  const char *stdout_to;
  const char *stdout_text;
  const char *message;
  const char *windows_stdout_text;
  const char *windows_message;
};

TEST(Failure, StatusAndMessage) {
  const std::string title = "#MMPI FORM R and answer keys.\r\n";
  const failure_case cases[] = {
      {"missing key file", [](const fs::path &d) { fs::remove(d / "KEY.Pd"); }, "", "",
       "itemkeys: KEY.Pd: No such file or directory\n", "",
       "itemkeys: KEY.Pd: No such file or directory\n"},
      {"missing item file", [](const fs::path &d) { fs::remove(d / "TEST.TXT"); }, "", "",
       "itemkeys: TEST.TXT: No such file or directory\n", "",
       "itemkeys: TEST.TXT: No such file or directory\n"},
      {"key file is a directory",
       [](const fs::path &d) {
         fs::remove(d / "KEY.F");
         fs::create_directory(d / "KEY.F");
       },
       "", "", "itemkeys: KEY.F: Is a directory\n", "", "itemkeys: KEY.F: Permission denied\n"},
      {"item file is a directory",
       [](const fs::path &d) {
         fs::remove(d / "TEST.TXT");
         fs::create_directory(d / "TEST.TXT");
       },
       "", "", "itemkeys: TEST.TXT: Is a directory\n", "",
       "itemkeys: TEST.TXT: Permission denied\n"},
      {"several names match",
       [](const fs::path &d) {
         fs::rename(d / "KEY.Hs", d / "KEY.HS");
         write_file(d / "key.hs", "");
       },
       "", "", "itemkeys: KEY.Hs: several files match ignoring case\n", "", nullptr},
      {"full disk", nullptr, ">/dev/full", "", "itemkeys: write error: No space left on device\n",
       "", "itemkeys: write error: No space left on device\n"},
      {"closed output", nullptr, ">&-", "", "itemkeys: write error: Bad file descriptor\n", "",
       "itemkeys: write error: Bad file descriptor\n"},
  };
  for (const failure_case &c : cases) {
    if (windows_build() && c.windows_message == nullptr) continue;
    fixture f("tests/data/basic");
    if (c.setup) c.setup(f.work());
    result r = f.run(c.stdout_to);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, windows_build() ? c.windows_stdout_text : c.stdout_text) << c.what;
    EXPECT_EQ(r.err, windows_build() ? c.windows_message : c.message) << c.what;
  }
}

// Windows has no SIGPIPE: there a closed pipe is a write error like any other.
TEST(Failure, ClosedPipeIsQuiet) {
  if (windows_build()) GTEST_SKIP();
  result r = fixture("examples/sample").run("| true");
  EXPECT_EQ(r.err, "");
}

}  // namespace
