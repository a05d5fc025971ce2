// Fault injection: the tool built over a system layer that fails on command
// (itemkeys_faulty, see fault.cc) is run once for every open, read, write
// and close that a clean run makes, with every fault that the call can
// meet.  Faults that the layer must ride out (EINTR, short reads and
// writes) must leave the listing whole; any other must end the run with
// status 1 (255 when closing TEST.TXT fails), exactly one message that
// names the file or says "write error", and a standard output that is a
// prefix of the listing.
//
// The fixture is made so that TEST.TXT spans two blocks and the listing
// several output buffers, so that faults also strike in the middle.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "sys.h"
#include "test_util.h"

namespace fs = std::filesystem;

namespace {

using outcome = run_outcome;

// Runs itemkeys_faulty in DIR with the fault plan PLAN ("" for none).
outcome run_faulty(const fs::path &dir, const std::string &plan, const fs::path &counts = {}) {
  std::string env = "ITEMKEYS_FAULT='" + plan + "'";
  if (!counts.empty()) env += " ITEMKEYS_FAULT_COUNTS='" + counts.string() + "'";
  fs::path out = dir / ".." / "stdout", err = dir / ".." / "stderr";
  std::string command = "cd '" + dir.string() + "' && " + env + " '" ITEMKEYS_FAULTY "' </dev/null >'" +
                        out.string() + "' 2>'" + err.string() + "'";
  return run_shell(command, out, err);
}

// Whether ERR is exactly one message "itemkeys: WHAT: REASON" and its LF,
// WHAT a key file's name (KEY. and letters), TEST.TXT or "write error", and
// REASON not empty.
bool one_message(const std::string &err) {
  const std::string head = "itemkeys: ";
  if (err.compare(0, head.size(), head) != 0 || err.empty() || err.back() != '\n' ||
      err.find('\n') != err.size() - 1)
    return false;
  std::size_t colon = err.find(": ", head.size());
  if (colon == std::string::npos || colon + 2 >= err.size() - 1) return false;
  std::string what = err.substr(head.size(), colon - head.size());
  if (what == "TEST.TXT" || what == "write error") return true;
  if (what.compare(0, 4, "KEY.") != 0 || what.size() == 4) return false;
  for (std::size_t i = 4; i < what.size(); ++i)
    if (!std::isalpha(static_cast<unsigned char>(what[i]))) return false;
  return true;
}

TEST(Faults, EveryCallOfARun) {
  scratch_dir scratch;
  fs::path dir = scratch.path / "run";
  fs::create_directory(dir);
  write_large_inputs(dir);
  ASSERT_GT(fs::file_size(dir / "TEST.TXT"), sys_block_size);

  outcome clean = run_faulty(dir, "", scratch.path / "counts");
  ASSERT_EQ(clean.status, 0);
  ASSERT_EQ(clean.err, "");
  ASSERT_GT(clean.out.size(), 3 * sys_out_size);
  std::map<std::string, long> counts;
  std::istringstream in(read_file(scratch.path / "counts"));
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
    for (long n = 1; n <= counts[call]; ++n) {
      for (const std::string &effect : kinds) {
        std::string plan = call + " " + std::to_string(n) + " " + effect;
        SCOPED_TRACE(plan);
        outcome r = run_faulty(dir, plan);
        ++points;
        bool recoverable = effect == "short" || effect == "eintr";
        if (recoverable) {
          EXPECT_EQ(r.status, 0);
          EXPECT_EQ(r.err, "");
          EXPECT_TRUE(r.out == clean.out);
          continue;
        }
        bool closing_items = call == "close" && n == counts["close"] - 1;
        EXPECT_EQ(r.status, closing_items ? 255 : 1);
        EXPECT_TRUE(one_message(r.err)) << r.err;
        if (closing_items) {
          EXPECT_EQ(r.err, "itemkeys: TEST.TXT: Input/output error\n");
        }
        EXPECT_EQ(r.out, clean.out.substr(0, r.out.size()));
        EXPECT_LE(r.out.size(), clean.out.size());
      }
    }
  }
  // A read that fails and then the close of the same file, KEY.F's or
  // TEST.TXT's (its second block): one message.
  for (const std::string &plan : {std::string("read 1 eio; close 1 eio"),
                                  "read " + std::to_string(counts["read"] - 1) + " eio; close " +
                                      std::to_string(counts["close"] - 1) + " eio"}) {
    SCOPED_TRACE(plan);
    outcome r = run_faulty(dir, plan);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(one_message(r.err)) << r.err;
  }
  std::printf("fault points run: %d (open %ld, read %ld, write %ld, close %ld calls)\n", points,
              counts["open"], counts["read"], counts["write"], counts["close"]);
}

}  // namespace
