// Huge and hostile inputs, made in a scratch directory by the test: the tool
// must finish, keep its memory within its documented bounds, and lose no byte.
//
// Peak memory is measured by peak_memory, a small program that starts the
// tool, since a child of this large process would count a copy of it.  It
// is not checked under the sanitizers, whose shadow memory dwarfs the
// tool's.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "test_util.h"

namespace fs = std::filesystem;

namespace {

#ifdef ITEMKEYS_SANITIZED
constexpr bool check_memory = false;
#else
constexpr bool check_memory = true;
#endif

// Runs the tool in DIR with the arguments ARGS, with standard output to
// DIR/out and standard error to DIR/err, after the shell commands BEFORE
// (in DIR) if any; prints its peak resident memory as that of WHAT and
// checks that it stays under BOUND_KIB (2 MiB).  Returns the exit status.
int huge_run(const fs::path &dir, const char *what, const std::string &before = "",
             const std::vector<std::string> &args = {}, long bound_kib = 2 * 1024) {
  if (!before.empty()) {
    EXPECT_EQ(std::system(("cd '" + dir.string() + "' && " + before).c_str()), 0);
  }
  std::string exe = tool_path();
  fs::path peak = dir / "peak", out = dir / "out", err = dir / "err";
  std::vector<char *> argv = {const_cast<char *>(ITEMKEYS_PEAK_MEMORY),
                              const_cast<char *>(peak.c_str()), exe.data()};
  for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
        chdir(dir.c_str()) != 0)
      _exit(126);
    execv(ITEMKEYS_PEAK_MEMORY, argv.data());
    _exit(127);
  }
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  long peak_kib = std::stol("0" + read_file(peak));
  fs::remove(peak);
  std::printf("peak memory, %s: %ld KiB\n", what, peak_kib);
  if (check_memory) {
    EXPECT_LT(peak_kib, bound_kib) << what;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Writes every key file empty and TEST.TXT with ITEMS short items.
void plain_inputs(const fs::path &dir, int items) {
  write_key_files(dir);
  std::string test = "A title\r\n";
  for (int k = 1; k <= items; ++k)
    test += std::to_string(k) + ". Item " + std::to_string(k) + ".\r\n";
  write_file(dir / "TEST.TXT", test);
}

TEST(HugeInput, OneGigabyteKeyLine) {
  if (windows_build()) GTEST_SKIP();
  scratch_dir dir;
  plain_inputs(dir.path, 3);
  {
    std::FILE *f = std::fopen((dir.path / "KEY.F").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::string chunk(1 << 20, 'x');
    std::fputs("2. T", f);
    for (int i = 0; i < 1024; ++i)
      ASSERT_EQ(std::fwrite(chunk.data(), 1, chunk.size(), f), chunk.size());
    ASSERT_EQ(std::fclose(f), 0);
  }
  EXPECT_EQ(huge_run(dir.path, "1 GiB key line"), 0);
  EXPECT_EQ(read_file(dir.path / "err"), "");
  EXPECT_EQ(read_file(dir.path / "out"),
            "#MMPI FORM R and answer keys.\r\n\r\n1. Item 1.\r\n\r\n2. Item 2.\r\nF\tT\r\n"
            "\r\n3. Item 3.\r\n");
}

TEST(HugeInput, TenMillionKeyLines) {
  if (windows_build()) GTEST_SKIP();
  scratch_dir dir;
  plain_inputs(dir.path, 399);
  const int lines = 10000000;
  char last[1000] = {};
  {
    std::FILE *f = std::fopen((dir.path / "KEY.Pa").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("Scale Pa\r\n", f);
    for (int i = 0; i < lines; ++i) {
      int item = i % 999 + 1;
      char answer = "TF"[(i / 999) % 2];
      last[item] = answer;
      std::fprintf(f, "%d. %c\r\n", item, answer);
    }
    ASSERT_EQ(std::fclose(f), 0);
  }
  EXPECT_EQ(huge_run(dir.path, "10^7 key lines"), 0);
  EXPECT_EQ(read_file(dir.path / "err"), "");
  std::string want = "#MMPI FORM R and answer keys.\r\n";
  for (int k = 1; k <= 399; ++k)
    want += "\r\n" + std::to_string(k) + ". Item " + std::to_string(k) + ".\r\nPa\t" + last[k] +
            "\r\n";
  want += "\r\n";
  EXPECT_EQ(read_file(dir.path / "out"), want);
}

// Writes PREFIX, then CHUNK COUNT times, then SUFFIX to PATH.
void write_repeated(const fs::path &path, const std::string &prefix, const std::string &chunk,
                    int count, const std::string &suffix) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(prefix.data(), 1, prefix.size(), f), prefix.size());
  for (int i = 0; i < count; ++i)
    ASSERT_EQ(std::fwrite(chunk.data(), 1, chunk.size(), f), chunk.size());
  ASSERT_EQ(std::fwrite(suffix.data(), 1, suffix.size(), f), suffix.size());
  ASSERT_EQ(std::fclose(f), 0);
}

constexpr int gib_chunks = 1024;  // of 1 MiB

// A line that is no item is skipped unstored, however long.
TEST(HugeInput, OneGigabyteLineThatIsNoItem) {
  scratch_dir dir;
  plain_inputs(dir.path, 0);
  write_repeated(dir.path / "TEST.TXT", "Title ", std::string(1 << 20, 't'), gib_chunks,
                 "\r\n7. Last.\r\n");
  EXPECT_EQ(huge_run(dir.path, "1 GiB line that is no item"), 0);
  EXPECT_EQ(read_file(dir.path / "err"), "");
  EXPECT_EQ(read_file(dir.path / "out"), "#MMPI FORM R and answer keys.\r\n\r\n7. Last.\r\n");
}

// Checks that the listing in OUT is the title, then one item of ITEM_SIZE
// bytes, byte I being ITEM_BYTE(I), in lines of at most 79 characters, then
// "2. Next.": read back a block at a time, as it may be larger than memory.
void expect_one_item_listed(const fs::path &out_path, std::size_t item_size,
                            const std::function<char(std::size_t)> &item_byte) {
  std::FILE *out = std::fopen(out_path.c_str(), "rb");
  ASSERT_NE(out, nullptr);
  std::string head = "#MMPI FORM R and answer keys.\r\n\r\n", tail = "\r\n\r\n2. Next.\r\n";
  std::string pending;
  std::size_t item_at = 0, longest = 0;
  bool same = true, started = false;
  char buf[1 << 16];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) {
    pending.append(buf, n);
    if (!started) {
      if (pending.size() < head.size()) continue;
      ASSERT_EQ(pending.substr(0, head.size()), head);
      pending.erase(0, head.size());
      started = true;
    }
    std::size_t at = 0;
    for (std::size_t crlf;
         item_at < item_size && (crlf = pending.find("\r\n", at)) != std::string::npos;
         at = crlf + 2) {
      longest = std::max(longest, crlf - at);
      for (std::size_t i = at; i < crlf && same; ++i)
        same = item_at < item_size && pending[i] == item_byte(item_at++);
    }
    pending.erase(0, at);
  }
  std::fclose(out);
  EXPECT_TRUE(same);
  EXPECT_EQ(item_at, item_size);
  EXPECT_LE(longest, 79u);
  EXPECT_EQ(pending, tail.substr(2));
}

// An item line of a gigabyte of words is wrapped as it streams by: every
// line fits, and the lines joined give back the item.
TEST(HugeInput, OneGigabyteItemOfWords) {
  scratch_dir dir;
  plain_inputs(dir.path, 0);
  std::string chunk;
  std::mt19937 random(7);
  while (chunk.size() < (1 << 20) - 14) {
    chunk.append(1 + random() % 12, static_cast<char>('a' + random() % 26));
    chunk += random() % 50 == 0 ? '\t' : ' ';
  }
  chunk.resize(1 << 20, ' ');
  write_repeated(dir.path / "TEST.TXT", "Title\r\n1. ", chunk, gib_chunks,
                 "end  \t \r\n2. Next.\r\n");
  EXPECT_EQ(huge_run(dir.path, "1 GiB item line"), 0);
  EXPECT_EQ(read_file(dir.path / "err"), "");
  // "1. ", the chunks, "end".
  expect_one_item_listed(dir.path / "out", 3 + chunk.size() * gib_chunks + 3,
                         [&chunk](std::size_t at) {
                           if (at < 3) return "1. "[at];
                           at -= 3;
                           if (at < chunk.size() * gib_chunks) return chunk[at % chunk.size()];
                           return "end"[at - chunk.size() * gib_chunks];
                         });
}

// A gigabyte of whitespace that changes at every byte, at an item's end
// (dropped) and before its last word (listed): read again from the file,
// not held, so memory stays flat.  From a pipe, which cannot seek, the
// same whitespace at the item's end is dropped, and before its last word
// fails the run with "line too long"; memory stays flat too.
TEST(HugeInput, OneGigabyteOfMixedWhitespace) {
  scratch_dir dir;
  plain_inputs(dir.path, 0);
  std::string chunk;
  while (chunk.size() < (1 << 20)) chunk += " \t";
  const std::string head = "#MMPI FORM R and answer keys.\r\n\r\n";
  const std::string pipe = "mv TEST.TXT items && mkfifo TEST.TXT && { cat items >TEST.TXT & }";
  const std::string unpipe = "rm TEST.TXT && mv items TEST.TXT";

  write_repeated(dir.path / "TEST.TXT", "Title\r\n1. a", chunk, gib_chunks, "\r\n2. Next.\r\n");
  EXPECT_EQ(huge_run(dir.path, "1 GiB of mixed whitespace at an item's end"), 0);
  EXPECT_EQ(read_file(dir.path / "err"), "");
  EXPECT_EQ(read_file(dir.path / "out"), head + "1. a\r\n\r\n2. Next.\r\n");
  EXPECT_EQ(huge_run(dir.path, "the same from a pipe", pipe), 0);
  EXPECT_EQ(read_file(dir.path / "err"), "");
  EXPECT_EQ(read_file(dir.path / "out"), head + "1. a\r\n\r\n2. Next.\r\n");
  ASSERT_EQ(std::system(("cd '" + dir.path.string() + "' && " + unpipe).c_str()), 0);

  write_repeated(dir.path / "TEST.TXT", "Title\r\n1. a", chunk, gib_chunks, "b\r\n2. Next.\r\n");
  EXPECT_EQ(huge_run(dir.path, "1 GiB of mixed whitespace before an item's last word"), 0);
  EXPECT_EQ(read_file(dir.path / "err"), "");
  const std::size_t blanks = chunk.size() * gib_chunks;
  expect_one_item_listed(dir.path / "out", 4 + blanks + 1, [blanks](std::size_t at) {
    return at < 4 ? "1. a"[at] : at < 4 + blanks ? " \t"[at % 2] : 'b';
  });
  EXPECT_EQ(huge_run(dir.path, "the same from a pipe", pipe), 1);
  EXPECT_EQ(read_file(dir.path / "err"), "itemkeys: TEST.TXT: line too long\n");
  EXPECT_EQ(read_file(dir.path / "out"), head);
}

// The compare streams both item files side by side: an item of half a
// gigabyte of words that differs in its last byte alone, and one that is
// followed by half a gigabyte of whitespace in one copy, which the listing
// drops.
TEST(HugeInput, CompareOfGigabyteItemFiles) {
  if (windows_build()) GTEST_SKIP();
  scratch_dir scratch;
  fs::path here = scratch.path / "run", other = scratch.path / "other";
  for (const fs::path &dir : {here, other}) {
    fs::create_directory(dir);
    write_key_files(dir);
  }
  std::string words;
  while (words.size() < (1 << 20)) words += "word ";
  words.resize(1 << 20);
  write_repeated(here / "TEST.TXT", "A title\r\n1. ", words, gib_chunks / 2, "end\r\n2. Two.\r\n");
  write_repeated(other / "TEST.TXT", "A title\r\n1. ", words, gib_chunks / 2, "ene\r\n2. Two.");
  {
    std::FILE *f = std::fopen((other / "TEST.TXT").c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::string blanks(1 << 20, ' ');
    for (int i = 0; i < gib_chunks / 2; ++i)
      ASSERT_EQ(std::fwrite(blanks.data(), 1, blanks.size(), f), blanks.size());
    ASSERT_EQ(std::fclose(f), 0);
  }
  EXPECT_EQ(huge_run(here, "compare of 1 GiB item files", "", {"--compare", "../other"}), 1);
  EXPECT_EQ(read_file(here / "out"), "TEST.TXT:2: item 1 differs from ../other/TEST.TXT:2\n");
  EXPECT_EQ(read_file(here / "err"), "itemkeys: 1 difference in 1 file\n");
}

// A gigabyte of answer sheets, each its own id, and one sheet whose line
// is half a gigabyte: the scoring's memory is its fixed tables (the ids'
// 4 MiB among them), whatever the sheets.
TEST(HugeInput, GigabyteOfAnswerSheets) {
  if (windows_build()) GTEST_SKIP();
  scratch_dir scratch;
  fs::path dir = scratch.path / "run";
  fs::create_directory(dir);
  write_key_files(dir, [](int s) {
    return std::to_string(s) + ". T\r\n" + std::to_string(s + 1) + ". F\r\n";
  });
  std::string answers;
  for (int i = 0; i < 399; ++i) answers += i % 3 == 0 ? ",F" : ",T";
  {
    std::FILE *f = std::fopen((dir / "ANSWERS.CSV").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::string chunk;
    long sheets = 0;
    for (long bytes = 0; bytes < (1l << 30); bytes += static_cast<long>(chunk.size())) {
      chunk.clear();
      for (int k = 0; k < 1000; ++k) chunk += "P" + std::to_string(++sheets) + answers + "\r\n";
      ASSERT_EQ(std::fwrite(chunk.data(), 1, chunk.size(), f), chunk.size());
    }
    std::string wide(1 << 20, 'T');
    for (std::size_t i = 1; i < wide.size(); i += 2) wide[i] = ',';
    ASSERT_GE(std::fputs("LONG,", f), 0);
    for (int i = 0; i < gib_chunks / 2; ++i)
      ASSERT_EQ(std::fwrite(wide.data(), 1, wide.size(), f), wide.size());
    ASSERT_GE(std::fputs("T\r\n", f), 0);
    ASSERT_EQ(std::fclose(f), 0);
  }
  EXPECT_EQ(huge_run(dir, "scores of 1.5 GiB of sheets", "", {"--score", "ANSWERS.CSV"}, 8 * 1024),
            1);
  std::string err = read_file(dir / "err");
  EXPECT_NE(err.find(": error: 268435457 answers, and the first sheet on line 1 has 399"),
            std::string::npos)
      << err.substr(0, 2000);
  EXPECT_NE(err.find("itemkeys: "), std::string::npos);
  EXPECT_NE(err.find(" with errors\n"), std::string::npos) << err.substr(err.size() - 200);
}

TEST(HugeInput, RandomBytesEverywhere) {
  if (windows_build()) GTEST_SKIP();
  scratch_dir dir;
  std::mt19937 random(99);
  auto noise = [&random] {
    std::string bytes(1 << 20, '\0');
    for (char &c : bytes) c = static_cast<char>(random());
    return bytes;
  };
  write_key_files(dir.path, [&noise](int) { return noise(); });
  write_file(dir.path / "TEST.TXT", noise());
  EXPECT_EQ(huge_run(dir.path, "random bytes"), 0);
  EXPECT_EQ(read_file(dir.path / "err"), "");
  // The listing is the one the plain reading of the rules makes.
  std::string reference = "'" ITEMKEYS_PYTHON "' '" ITEMKEYS_SOURCE_DIR
                          "/tests/reference_listing' '" +
                          dir.path.string() + "' >'" + (dir.path / "reference").string() + "'";
  ASSERT_EQ(std::system(reference.c_str()), 0);
  EXPECT_TRUE(read_file(dir.path / "out") == read_file(dir.path / "reference"));
}

}  // namespace
