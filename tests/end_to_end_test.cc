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

#include "report.h"
#include "sys.h"
#include "test_util.h"

namespace fs = std::filesystem;

namespace {

const fs::path source_dir = ITEMKEYS_SOURCE_DIR;
const fs::path data_dir = source_dir / "tests" / "data";

using result = run_outcome;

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

  // Runs the tool as HOW says (run_tool); its messages without their CRs.
  result run(const run_options &how = {}) const {
    result r = run_tool(work(), how);
    r.err = without_cr(r.err);
    return r;
  }

 private:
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
// option (batch files may pass anything).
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
      {"arguments that are no option", nullptr, "KEY.F TEST.TXT 1 x"},
  };
  ASSERT_GT(fixtures().size(), 3u);
  for (const auto &[dir, listing] : fixtures()) {
    for (const variant &v : variants) {
      SCOPED_TRACE(dir + ", " + v.what);
      result r = (v.edit ? fixture(dir, v.edit) : fixture(dir)).run({v.args});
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

// TEST.TXT a pipe, which cannot seek: a run of whitespace is held in the
// buffer of report_held_size bytes, so one that reaches a block's end with
// no more than that lists as from a file; a longer one that text follows
// cannot be read again, and the run fails with "line too long" and a
// listing cut before that item; at a line's end it is dropped all the
// same.  Each TEST.TXT: a first line that puts the run's start BEFORE
// bytes before the second block's end, "1. a", RUN bytes of whitespace,
// then TAIL.
TEST(Pipe, HeldWhitespace) {
  if (windows_build()) GTEST_SKIP();
  struct pipe_case {
    const char *what;
    std::size_t before, run;
    const char *tail;
    bool lists;
  };
  const std::size_t most = report_held_size;
  const pipe_case cases[] = {
      {"as much as the buffer holds before the block's end", most, 2 * most, "b\r\n2. c\r\n",
       true},
      {"more than the buffer holds before the block's end", most + 1, most + 1, "b\r\n2. c\r\n",
       false},
      {"more than the buffer holds, at the line's end", most + 1, most + 1, "\r\n2. c\r\n", true},
  };
  for (const pipe_case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string blanks;
    while (blanks.size() < c.run) blanks += blanks.size() % 2 ? '\t' : ' ';
    std::string head = std::string(2 * sys_block_size - c.before - 6, 'T') + "\r\n1. a";
    ASSERT_EQ(head.size(), 2 * sys_block_size - c.before);
    fixture f("tests/data/noitems", [&](std::string &name, std::string &bytes) {
      bytes = name == "TEST.TXT" ? head + blanks + c.tail : "";
    });
    result from_file = f.run();
    ASSERT_EQ(from_file.status, 0);
    fs::rename(f.work() / "TEST.TXT", f.work() / ".." / "items");
    result r = f.run({"", "mkfifo TEST.TXT && { cat ../items >TEST.TXT & } && "});
    if (c.lists) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(r.out == from_file.out);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "itemkeys: TEST.TXT: line too long\n");
      EXPECT_EQ(r.out, "#MMPI FORM R and answer keys.\r\n\r\n");
    }
  }
}

// An exact name that leads nowhere (a symbolic link to no file) is no
// candidate: the one file that matches it ignoring case is read; several
// such still fail.
TEST(Listing, NameThatLeadsNowhere) {
  if (windows_build()) GTEST_SKIP();
  struct name_case {
    const char *what;
    std::vector<const char *> links;  // to no file
    std::vector<const char *> also;   // copies of KEY.F
    const char *message;              // "": the listing as stored
  };
  const name_case cases[] = {
      {"a dangling KEY.F beside key.f", {"KEY.F"}, {"key.f"}, ""},
      {"a dangling key.f beside Key.F", {"key.f"}, {"Key.F"}, ""},
      {"a dangling KEY.F beside key.f and Key.F",
       {"KEY.F"},
       {"key.f", "Key.F"},
       "itemkeys: KEY.F: several files match ignoring case\n"},
      {"a dangling KEY.F alone", {"KEY.F"}, {}, "itemkeys: KEY.F: No such file or directory\n"},
  };
  for (const name_case &c : cases) {
    SCOPED_TRACE(c.what);
    fixture f("tests/data/basic");
    std::string keys = read_file(f.work() / "KEY.F");
    fs::remove(f.work() / "KEY.F");
    for (const char *name : c.also) write_file(f.work() / name, keys);
    for (const char *name : c.links) fs::create_symlink("nothing-here", f.work() / name);
    result r = f.run();
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.status, *c.message ? 1 : 0);
    if (!*c.message) {
      EXPECT_TRUE(r.out == expected("tests/data/basic.out"));
    }
  }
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
    result r = f.run({c.stdout_to});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(r.err, windows_build() ? c.windows_message : c.message) << c.what;
  }
}

// A listing larger than the output buffer to a full disk: the failure of a
// later write is seen too, and said once.
TEST(Failure, FullDiskAfterTheFirstBuffer) {
  result r = fixture("large").run({">/dev/full"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "itemkeys: write error: No space left on device\n");
}

// A pipe that closes long before the listing ends: the tool dies of
// SIGPIPE, as filters do, or, with SIGPIPE ignored, reports a write error.
// Windows has no SIGPIPE: there it is always the write error, in the same
// words.
TEST(Failure, ClosedPipe) {
  fixture f("large");
  result killed = f.run({"", "", "head -c 10 >/dev/null"});
  EXPECT_EQ(killed.status, windows_build() ? 1 : 128 + SIGPIPE);
  EXPECT_EQ(killed.err, windows_build() ? "itemkeys: write error: Broken pipe\n" : "");
  if (windows_build()) return;
  result ignored = f.run({"", "trap '' PIPE;", "head -c 10 >/dev/null"});
  EXPECT_EQ(ignored.status, 1);
  EXPECT_EQ(ignored.err, "itemkeys: write error: Broken pipe\n");
}

}  // namespace
