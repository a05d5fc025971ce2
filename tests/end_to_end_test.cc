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
#include <utility>
#include <vector>

#include "sys.h"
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
    std::string command = "cd '" + work().string() + "' && " + tool_runner() + " '" + tool_path() +
                          "' " + args + " </dev/null 2>'" + err.string() + "' " +
                          (stdout_to.empty() ? ">'" + out.string() + "'" : stdout_to);
    return finish(std::system(command.c_str()), out, err);
  }

  // Runs the tool, after the shell commands BEFORE, into a pipe to READER;
  // the status is the tool's own, as a shell reports it.
  result run_piped(const std::string &before, const std::string &reader) const {
    fs::path out = dir_.path / "stdout", err = dir_.path / "stderr", status = dir_.path / "status";
    write_file(out, "");
    std::string command = "cd '" + work().string() + "' && { " + before + " " + tool_runner() +
                          " '" + tool_path() + "' </dev/null 2>'" + err.string() +
                          "'; echo $? >'" + status.string() + "'; } | " + reader;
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

// A byte order mark, as Windows editors write one, before the first line.
void add_byte_order_mark(std::string &name, std::string &bytes) {
  if (name == "TEST.TXT" || name == "KEY.F") bytes = "\xef\xbb\xbf" + bytes;
}

// Every fixture: each directory tests/data/NAME beside its NAME.out, and
// the bundled sample.
std::vector<std::pair<std::string, std::string>> fixtures() {
  std::vector<std::pair<std::string, std::string>> all = {
      {"examples/sample", "examples/sample-listing.txt"}};
  for (const auto &entry : fs::directory_iterator(data_dir))
    if (entry.path().extension() == ".out")
      all.emplace_back("tests/data/" + entry.path().stem().string(),
                       "tests/data/" + entry.path().filename().string());
  return all;
}

// Each fixture listed as stored, as it stands and with its files changed in
// ways that must not change the listing, or with arguments that are no
// option.
TEST(Listing, EveryFixtureAsStored) {
  struct variant {
    const char *what;
    void (*edit)(std::string &, std::string &);
    const char *args;
  };
  const variant variants[] = {
      {"as it stands", nullptr, ""},
      {"LF line ends", drop_cr, ""},
      {"byte order marks", add_byte_order_mark, ""},
      {"lower-case names", lower_names, ""},
      {"upper-case names", upper_names, ""},
      {"arguments that are no option", nullptr, "KEY.F - --frobnicate -h"},
  };
  ASSERT_GT(fixtures().size(), 3u);
  for (const auto &[dir, listing] : fixtures()) {
    for (const variant &v : variants) {
      SCOPED_TRACE(dir + ", " + v.what);
      result r = (v.edit ? fixture(dir, v.edit) : fixture(dir)).run("", v.args);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(r.out == expected(listing));
    }
  }
}

// Whitespace that changes at every byte, over more than two blocks, at an
// item's end (dropped) and before its last word (listed whole: read again
// from the file, across the blocks, on every system).  After "1. a" every
// byte is whitespace, so each line but the last is 79 bytes.
TEST(Listing, MixedWhitespaceAcrossBlocks) {
  std::string blanks;
  while (blanks.size() < 2 * sys_block_size + 1000) blanks += " \t";
  fixture f("tests/data/noitems", [&blanks](std::string &name, std::string &bytes) {
    bytes =
        name == "TEST.TXT" ? "Title\r\n1. a" + blanks + "\r\n2. a" + blanks + "b\r\n3. c\r\n" : "";
  });
  std::string second = "2. a" + blanks + "b",
              want = "#MMPI FORM R and answer keys.\r\n\r\n1. a\r\n\r\n";
  for (std::size_t at = 0; at < second.size(); at += 79) want += second.substr(at, 79) + "\r\n";
  want += "\r\n3. c\r\n";
  result r = f.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out == want);
}

// A failure and what it gives: an empty standard output and the message,
// on Unix and on Windows (where a directory cannot be opened, and a
// directory cannot hold two names that differ only in case: nullptr skips
// the case).
struct failure_case {
  const char *what;
  std::function<void(const fs::path &)> setup;
  const char *stdout_to;
  const char *message;
  const char *windows_message;
};

TEST(Failure, StatusAndMessage) {
  const std::string title = "#MMPI FORM R and answer keys.\r\n";
  const failure_case cases[] = {
      {"missing key file", [](const fs::path &d) { fs::remove(d / "KEY.Pd"); }, "",
       "itemkeys: KEY.Pd: No such file or directory\n",
       "itemkeys: KEY.Pd: No such file or directory\n"},
      {"missing item file", [](const fs::path &d) { fs::remove(d / "TEST.TXT"); }, "",
       "itemkeys: TEST.TXT: No such file or directory\n",
       "itemkeys: TEST.TXT: No such file or directory\n"},
      {"key file is a directory",
       [](const fs::path &d) {
         fs::remove(d / "KEY.F");
         fs::create_directory(d / "KEY.F");
       },
       "", "itemkeys: KEY.F: Is a directory\n", "itemkeys: KEY.F: Permission denied\n"},
      {"item file is a directory",
       [](const fs::path &d) {
         fs::remove(d / "TEST.TXT");
         fs::create_directory(d / "TEST.TXT");
       },
       "", "itemkeys: TEST.TXT: Is a directory\n", "itemkeys: TEST.TXT: Permission denied\n"},
      {"several names match",
       [](const fs::path &d) {
         fs::rename(d / "KEY.Hs", d / "KEY.HS");
         write_file(d / "key.hs", "");
       },
       "", "itemkeys: KEY.Hs: several files match ignoring case\n", nullptr},
      {"file found by its case is unreadable",
       [](const fs::path &d) {
         fs::remove(d / "KEY.Pt");
         fs::create_directory(d / "key.pt");
       },
       "", "itemkeys: key.pt: Is a directory\n", "itemkeys: KEY.Pt: Permission denied\n"},
      {"full disk", nullptr, ">/dev/full", "itemkeys: write error: No space left on device\n",
       "itemkeys: write error: No space left on device\n"},
      {"closed output", nullptr, ">&-", "itemkeys: write error: Bad file descriptor\n",
       "itemkeys: write error: Bad file descriptor\n"},
      {"closed output, and an earlier failure",
       [](const fs::path &d) { fs::remove(d / "KEY.Pd"); }, ">&-",
       "itemkeys: KEY.Pd: No such file or directory\n",
       "itemkeys: KEY.Pd: No such file or directory\n"},
  };
  for (const failure_case &c : cases) {
    if (windows_build() && c.windows_message == nullptr) continue;
    fixture f("tests/data/basic");
    if (c.setup) c.setup(f.work());
    result r = f.run(c.stdout_to);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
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
// Windows has no SIGPIPE: there it is always the write error, in the same
// words.
TEST(Failure, ClosedPipe) {
  fixture f("large");
  result killed = f.run_piped("", "head -c 10 >/dev/null");
  EXPECT_EQ(killed.status, windows_build() ? 1 : 128 + SIGPIPE);
  EXPECT_EQ(killed.err, windows_build() ? "itemkeys: write error: Broken pipe\n" : "");
  if (windows_build()) return;
  result ignored = f.run_piped("trap '' PIPE;", "head -c 10 >/dev/null");
  EXPECT_EQ(ignored.status, 1);
  EXPECT_EQ(ignored.err, "itemkeys: write error: Broken pipe\n");
}

}  // namespace
