// End-to-end tests: the real executable, run in a scratch copy of a fixture
// directory, its listing compared byte for byte with the stored one.
//
// The executable, and what starts it, come from tool_path and tool_runner;
// for a Windows build the cases that need Unix devices and file systems are
// skipped.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <csignal>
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

// BYTES without their CRs.
std::string without_cr(const std::string &bytes) {
  std::string kept;
  for (char c : bytes)
    if (c != '\r') kept += c;
  return kept;
}

// A scratch directory holding a copy of a fixture, in which the tool runs.
class fixture {
 public:
  // Copies fixture NAME, passing each file's name and bytes through EDIT;
  // "large" is the one write_large_inputs makes, as it makes it.
  explicit fixture(const std::string &name,
                   const std::function<void(std::string &, std::string &)> &edit = nullptr) {
    fs::create_directory(work());
    if (name == "large") {
      write_large_inputs(work());
      return;
    }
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
    return finish(std::system(command.c_str()), out, err);
  }

  // Runs the tool, after the shell commands BEFORE, into a pipe to READER;
  // the status is the tool's own, as a shell reports it.
  result run_piped(const std::string &before, const std::string &reader) const {
    fs::path out = dir_.path / "stdout", err = dir_.path / "stderr", status = dir_.path / "status";
    write_file(out, "");
    std::string command = "cd '" + work().string() + "' && { " + before + " " + tool_runner() + " '" +
                          tool_path() + "' </dev/null 2>'" + err.string() + "'; echo $? >'" +
                          status.string() + "'; } | " + reader;
    result r = finish(std::system(command.c_str()), out, err);
    r.status = std::stoi(read_file(status));
    return r;
  }

 private:
  // The result of a run that ended with STATUS, as system() gives it.
  static result finish(int status, const fs::path &out, const fs::path &err) {
#ifndef _WIN32
    status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
    return {status, read_file(out), without_cr(read_file(err))};
  }

  scratch_dir dir_;
};

std::string expected(const std::string &name) { return read_file(source_dir / name); }

void drop_cr(std::string &, std::string &bytes) { bytes = without_cr(bytes); }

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

// A byte order mark, as Windows editors write one, before the first line.
void add_byte_order_mark(std::string &name, std::string &bytes) {
  if (name == "TEST.TXT" || name == "KEY.F") bytes = "\xef\xbb\xbf" + bytes;
}

TEST(Listing, ByteOrderMarksAreNoText) {
  result r = fixture("tests/data/basic", add_byte_order_mark).run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, expected("tests/data/basic.out"));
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
  result r = fixture("tests/data/basic").run("", "KEY.F - --frobnicate -h");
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
      {"file found by its case is unreadable",
       [](const fs::path &d) {
         fs::remove(d / "KEY.Pt");
         fs::create_directory(d / "key.pt");
       },
       "", "", "itemkeys: key.pt: Is a directory\n", "", "itemkeys: KEY.Pt: Permission denied\n"},
      {"full disk", nullptr, ">/dev/full", "", "itemkeys: write error: No space left on device\n",
       "", "itemkeys: write error: No space left on device\n"},
      {"closed output", nullptr, ">&-", "", "itemkeys: write error: Bad file descriptor\n", "",
       "itemkeys: write error: Bad file descriptor\n"},
      {"closed output, and an earlier failure", [](const fs::path &d) { fs::remove(d / "KEY.Pd"); },
       ">&-", "", "itemkeys: KEY.Pd: No such file or directory\n", "",
       "itemkeys: KEY.Pd: No such file or directory\n"},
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

// A listing larger than the output buffer to a full disk: the failure of a
// later write is seen too, and said once.
TEST(Failure, FullDiskAfterTheFirstBuffer) {
  result r = fixture("large").run(">/dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "itemkeys: write error: No space left on device\n");
}

// A pipe that closes long before the listing ends: the tool dies of
// SIGPIPE, as filters do, or, with SIGPIPE ignored, reports a write error.
// Windows has no SIGPIPE.
TEST(Failure, ClosedPipe) {
  if (windows_build()) GTEST_SKIP();
  fixture f("large");
  result killed = f.run_piped("", "head -c 10 >/dev/null");
  EXPECT_EQ(killed.status, 128 + SIGPIPE);
  EXPECT_EQ(killed.err, "");
  result ignored = f.run_piped("trap '' PIPE;", "head -c 10 >/dev/null");
  EXPECT_EQ(ignored.status, 1);
  EXPECT_EQ(ignored.err, "itemkeys: write error: Broken pipe\n");
}

}  // namespace
