// Fault injection: the tool built over a system layer that fails on command
// (itemkeys_faulty, see fault.cc) is run once for every open, read, seek,
// write and close that a clean run makes, with every fault that the call
// can meet, for the listing, for --check and for --compare.  Faults that
// the layer must ride out (EINTR, short reads and writes) must leave the
// run as it was; any other must end the run with exactly one message on
// standard error that names a file or says "write error", and a standard
// output that is a prefix of the clean one (with --compare, which still
// compares the other pairs of files, the clean one's lines without some):
// the listing's status is 1 (255 when closing TEST.TXT fails) and its
// output empty when a key file failed; the check's and the compare's
// status is 2.
//
// The fixture is made so that TEST.TXT spans blocks and the listing
// several output buffers, so that faults also strike in the middle, and so
// that whitespace held across a block's end is read again from the file.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "report.h"
#include "sys.h"
#include "test_util.h"

namespace fs = std::filesystem;

namespace {

using outcome = run_outcome;

// Runs itemkeys_faulty with ARGS in DIR with the fault plan PLAN ("" for
// none), writing the count of each call to COUNTS if given.
outcome run_faulty(const fs::path &dir, const std::string &args, const std::string &plan,
                   const fs::path &counts = {}) {
  std::string env = "ITEMKEYS_FAULT='" + plan + "' ";
  if (!counts.empty()) env += "ITEMKEYS_FAULT_COUNTS='" + counts.string() + "' ";
  return run_tool(dir, {args, env, "", ITEMKEYS_FAULTY});
}

// Whether ERR is exactly one message "itemkeys: WHAT: REASON" and its LF,
// WHAT a key file's name (KEY. and letters), TEST.TXT or "write error"
// (each of them after "../other/" too, or "../other" alone), and REASON
// not empty.
bool one_message(const std::string &err) {
  const std::string head = "itemkeys: ";
  if (err.compare(0, head.size(), head) != 0 || err.empty() || err.back() != '\n' ||
      err.find('\n') != err.size() - 1)
    return false;
  std::size_t colon = err.find(": ", head.size());
  if (colon == std::string::npos || colon + 2 >= err.size() - 1) return false;
  std::string what = err.substr(head.size(), colon - head.size());
  if (what == "../other") return true;
  if (what.compare(0, 9, "../other/") == 0) what.erase(0, 9);
  if (what == "TEST.TXT" || what == "write error" || what == "ANSWERS.CSV") return true;
  if (what.compare(0, 4, "KEY.") != 0 || what.size() == 4) return false;
  for (std::size_t i = 4; i < what.size(); ++i)
    if (!std::isalpha(static_cast<unsigned char>(what[i]))) return false;
  return true;
}

// An item line whose whitespace changes at every byte, over more than a
// block, before its last word: it is held, then read again from the file.
std::string mixed_item() {
  std::string item = "1. a";
  while (item.size() < sys_block_size + 300) item += " \t";
  return item + "b\r\n";
}

// The fault fixture: the large inputs, with mixed_item first; in a build
// with blocks of a few bytes, a few short items, so that the calls stay
// few.
void write_fault_inputs(const fs::path &dir) {
  if (sys_block_size < 1024) {
    write_key_files(dir,
                    [](int s) { return "Scale\r\n1. T\r\n" + std::to_string(3 + s) + ". F\r\n"; });
    write_file(dir / "TEST.TXT", "Title\r\n" + mixed_item() + "2. Two words here\r\n3. Three\r\n");
    return;
  }
  write_large_inputs(dir);
  write_file(dir / "TEST.TXT", "Title\r\n" + mixed_item() + read_file(dir / "TEST.TXT").substr(7));
}

// Whether the lines of PART are lines of WHOLE, in its order.
bool lines_among(const std::string &part, const std::string &whole) {
  std::istringstream in(whole);
  std::string want, line;
  for (std::istringstream parts(part); std::getline(parts, want);) {
    while (std::getline(in, line) && line != want) {
    }
    if (line != want) return false;
  }
  return true;
}

// Runs the tool with ARGS in DIR once clean, then once for every fault that
// each of its calls can meet, and checks each run as the head of this file
// says.  A failure's status is FAILED; the clean run's standard error is
// CLEAN_ERR.
void every_fault(const fs::path &dir, const std::string &args, int failed,
                 const std::string &clean_err = "", const std::vector<std::string> &pairs = {}) {
  outcome clean = run_faulty(dir, args, "", dir / ".." / "counts");
  ASSERT_EQ(clean.status, args.empty() ? 0 : 1);
  ASSERT_EQ(clean.err, clean_err);
  bool compare = args.rfind("--compare", 0) == 0;
  if (args.empty()) {
    ASSERT_GT(clean.out.size(), 3 * sys_out_size);
  }
  std::map<std::string, long> counts;
  std::istringstream in(read_file(dir / ".." / "counts"));
  for (std::string call; in >> call;) in >> counts[call];

  const std::map<std::string, std::vector<std::string>> effects = {
      {"open", {"eacces", "eintr"}},        {"read", {"eio", "eintr", "short"}},
      {"seek", {"eio", "espipe", "eintr"}}, {"write", {"enospc", "epipe", "eintr", "short"}},
      {"close", {"eio", "eintr"}},
  };
  int points = 0;
  for (const auto &[call, kinds] : effects) {
    // The check reads every file once, and never seeks.
    if (call != "seek" || args.empty()) {
      ASSERT_GT(counts[call], 0) << call;
    }
    for (long n = 1; n <= counts[call]; ++n) {
      for (const std::string &effect : kinds) {
        std::string plan = call + " " + std::to_string(n) + " " + effect;
        SCOPED_TRACE(args + ": " + plan);
        outcome r = run_faulty(dir, args, plan);
        ++points;
        if (effect == "short" || effect == "eintr") {
          EXPECT_EQ(r.status, clean.status);
          EXPECT_EQ(r.err, clean.err);
          EXPECT_TRUE(r.out == clean.out);
          continue;
        }
        bool closing_items = args.empty() && call == "close" && n == counts["close"] - 1;
        EXPECT_EQ(r.status, closing_items ? 255 : failed);
        EXPECT_TRUE(one_message(r.err)) << r.err;
        if (closing_items) {
          EXPECT_EQ(r.err, "itemkeys: TEST.TXT: Input/output error\n");
        }
        if (compare && call != "write") {
          EXPECT_TRUE(lines_among(r.out, clean.out)) << r.out;
        } else {
          EXPECT_EQ(r.out, clean.out.substr(0, r.out.size()));
        }
        EXPECT_LE(r.out.size(), clean.out.size());
        if (args.empty() && r.err.compare(0, 14, "itemkeys: KEY.") == 0) {
          EXPECT_EQ(r.out, "");
        }
      }
    }
  }
  // A read that fails and then the close of the same file, KEY.F's or
  // TEST.TXT's (its second block), unless PAIRS name others: one message.
  std::vector<std::string> plans = pairs;
  if (plans.empty())
    plans = {"read 1 eio; close 1 eio", "read " + std::to_string(counts["read"] - 1) +
                                            " eio; close " + std::to_string(counts["close"] - 1) +
                                            " eio"};
  for (const std::string &plan : plans) {
    SCOPED_TRACE(args + ": " + plan);
    outcome r = run_faulty(dir, args, plan);
    EXPECT_EQ(r.status, failed);
    EXPECT_TRUE(one_message(r.err)) << r.err;
  }
  std::printf(
      "fault points run%s: %d (open %ld, read %ld, seek %ld, write %ld, close %ld calls)\n",
      args.empty() ? "" : (", " + args).c_str(), points, counts["open"], counts["read"],
      counts["seek"], counts["write"], counts["close"]);
}

TEST(Faults, EveryCallOfARun) {
  scratch_dir scratch;
  fs::path dir = scratch.path / "run";
  fs::create_directory(dir);
  write_fault_inputs(dir);
  ASSERT_GT(fs::file_size(dir / "TEST.TXT"), 2 * sys_block_size);
  every_fault(dir, "", 1);
}

TEST(Faults, EveryCallOfACheck) {
  scratch_dir scratch;
  fs::path dir = scratch.path / "run";
  fs::create_directory(dir);
  write_fault_inputs(dir);
  every_fault(dir, "--check", 2);
}

// The compare against a copy of the fault fixture in ../other that differs
// in a key of the last scale and in TEST.TXT: the last word of the first
// item, and an item line more after it.
TEST(Faults, EveryCallOfACompare) {
  scratch_dir scratch;
  fs::path dir = scratch.path / "run", other = scratch.path / "other";
  fs::create_directory(dir);
  write_fault_inputs(dir);
  fs::create_directory(other);
  for (const auto &entry : fs::directory_iterator(dir))
    write_file(other / entry.path().filename(), read_file(entry.path()));
  write_file(other / "KEY.L", read_file(dir / "KEY.L") + "1. F\r\n");
  std::string items = read_file(dir / "TEST.TXT");
  items.insert(items.find("\n2. ") + 1, "2. An item line more.\r\n");
  items[items.find("b\r\n")] = 'c';
  write_file(other / "TEST.TXT", items);
  // The first read and the close of this copy's KEY.F (the first close
  // is the folder's, opened to tell it is one).
  every_fault(dir, "--compare ../other", 2, "itemkeys: 3 differences in 2 files\n",
              {"read 1 eio; close 2 eio"});
}

// The scoring of answer sheets that span blocks and output buffers, run
// once for every fault of every call: EINTR and short transfers leave it as
// it was; any other fault gives status 2, one message on standard error
// (the count line is not told) and rows that are the start of the clean
// ones.
TEST(Faults, EveryCallOfAScore) {
  scratch_dir scratch;
  fs::path dir = scratch.path / "run";
  fs::create_directory(dir);
  write_fault_inputs(dir);
  bool small = sys_block_size < 1024;
  int items = small ? 20 : 399, sheets = small ? 3 : 1200;
  std::string csv = "id";
  for (int i = 1; i <= items; ++i) csv += ",Q" + std::to_string(i);
  csv += "\r\n";
  for (int k = 0; k < sheets; ++k) {
    csv += "P" + std::to_string(k);
    for (int i = 1; i <= items; ++i) csv += (i * 7 + k) % 3 == 0 ? ",F" : ",T";
    csv += "\r\n";
  }
  write_file(dir / "ANSWERS.CSV", csv);
  if (!small) {
    ASSERT_GT(csv.size(), 2 * sys_block_size);
  }
  const std::string args = "--score ANSWERS.CSV";
  outcome clean = run_faulty(dir, args, "", dir / ".." / "counts");
  ASSERT_EQ(clean.status, 0) << clean.err;
  ASSERT_EQ(clean.err, "itemkeys: " + std::to_string(sheets) + " sheets scored\n");
  if (!small) {
    ASSERT_GT(clean.out.size(), sys_out_size);
  }
  std::map<std::string, long> counts;
  std::istringstream in(read_file(dir / ".." / "counts"));
  for (std::string call; in >> call;) in >> counts[call];
  const std::map<std::string, std::vector<std::string>> effects = {
      {"open", {"eacces", "eintr"}},
      {"read", {"eio", "eintr", "short"}},
      {"write", {"enospc", "epipe", "eintr", "short"}},
      {"close", {"eio", "eintr"}},
  };
  int points = 0;
  for (const auto &[call, kinds] : effects) {
    ASSERT_GT(counts[call], 0) << call;
    for (long n = 1; n <= counts[call]; ++n)
      for (const std::string &effect : kinds) {
        std::string plan = call + " " + std::to_string(n) + " " + effect;
        SCOPED_TRACE(plan);
        outcome r = run_faulty(dir, args, plan);
        ++points;
        if (effect == "short" || effect == "eintr") {
          EXPECT_EQ(r.status, clean.status);
          EXPECT_EQ(r.err, clean.err);
          EXPECT_TRUE(r.out == clean.out);
          continue;
        }
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(one_message(r.err)) << r.err;
        EXPECT_EQ(r.out, clean.out.substr(0, r.out.size()));
      }
  }
  EXPECT_EQ(counts["seek"], 0);
  std::printf("fault points run, %s: %d (open %ld, read %ld, write %ld, close %ld calls)\n",
              args.c_str(), points, counts["open"], counts["read"], counts["write"],
              counts["close"]);
}

// A key file that keys just as an earlier one is no copy of it when either
// failed to read, even where the read that fails comes after the last key
// line: KEY.MfF (scale 8) keys as KEY.MfM (scale 7), and a note line after
// the key fills more than a block.
TEST(Faults, NoCopyOfAFileNotRead) {
  scratch_dir scratch;
  fs::path dir = scratch.path / "run";
  fs::create_directory(dir);
  write_key_files(dir, [](int s) {
    if (s == 7 || s == 8) return "Scale\r\n7. T\r\n" + std::string(sys_block_size, 'x') + "\r\n";
    return "Scale\r\n" + std::to_string(s) + ". T\r\n";
  });
  write_file(dir / "TEST.TXT", "Title\r\n1. One\r\n");
  const std::string copy =
      "KEY.MfF: warning: keys items 1 to 399 just as KEY.MfM does; is it a copy?\n";
  outcome clean = run_faulty(dir, "--check", "", dir / ".." / "counts");
  ASSERT_NE(clean.out.find(copy), std::string::npos);
  std::map<std::string, long> counts;
  std::istringstream in(read_file(dir / ".." / "counts"));
  for (std::string call; in >> call;) in >> counts[call];
  int hidden = 0;
  for (long n = 1; n <= counts["read"]; ++n) {
    outcome r = run_faulty(dir, "--check", "read " + std::to_string(n) + " eio");
    bool either = r.err.compare(0, 18, "itemkeys: KEY.MfM:") == 0 ||
                  r.err.compare(0, 18, "itemkeys: KEY.MfF:") == 0;
    EXPECT_EQ(r.out.find(copy) == std::string::npos, either) << n << ": " << r.err;
    hidden += either;
  }
  EXPECT_GE(hidden, 4);
}

// A missing file's near name is found by listing its folder: when the
// listing fails, the file is told missing as the system tells it.
TEST(Faults, NearNameWhenTheFolderCannotBeListed) {
  scratch_dir scratch;
  fs::path dir = scratch.path / "run";
  fs::create_directory(dir);
  write_fault_inputs(dir);
  fs::rename(dir / "KEY.Hy", dir / "KEY.Hy.txt");
  const std::string near =
      "itemkeys: KEY.Hy: not here, but KEY.Hy.txt is: rename it KEY.Hy (Windows may hide the "
      ".txt)\n";
  outcome clean = run_faulty(dir, "--check", "", dir / ".." / "counts");
  EXPECT_EQ(clean.status, 2);
  EXPECT_EQ(clean.err, near);
  std::map<std::string, long> counts;
  std::istringstream in(read_file(dir / ".." / "counts"));
  for (std::string call; in >> call;) in >> counts[call];
  ASSERT_GE(counts["list"], 1);
  int missing = 0;
  for (long n = 1; n <= counts["list"]; ++n) {
    outcome r = run_faulty(dir, "--check", "list " + std::to_string(n) + " eio");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, clean.out);
    bool plain = r.err == "itemkeys: KEY.Hy: No such file or directory\n";
    EXPECT_TRUE(plain || r.err == near) << n << ": " << r.err;
    missing += plain;
  }
  EXPECT_EQ(missing, 1);
}

}  // namespace
