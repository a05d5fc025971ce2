// Huge and hostile inputs, made in a scratch directory by the test: the tool
// must finish, keep its memory to what the Parts allow, and lose no byte.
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
#include <random>
#include <string>

#include "tables.h"
#include "test_util.h"

namespace fs = std::filesystem;

namespace {

#ifdef ITEMKEYS_SANITIZED
constexpr bool check_memory = false;
#else
constexpr bool check_memory = true;
#endif

struct child_run {
  int status;
  long peak_kib;
};

// Runs the tool in DIR with standard output to OUT and standard error to
// ERR, and returns its status and peak resident memory.
child_run run_tool(const fs::path &dir, const fs::path &out, const fs::path &err) {
  std::string exe = tool_path();
  fs::path peak = dir / "peak";
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
        chdir(dir.c_str()) != 0)
      _exit(126);
    execl(ITEMKEYS_PEAK_MEMORY, ITEMKEYS_PEAK_MEMORY, peak.c_str(), exe.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  long peak_kib = std::stol("0" + read_file(peak));
  fs::remove(peak);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), peak_kib};
}

// Prints the run's peak memory and checks it against LIMIT_KIB.
void check_peak(const child_run &r, long limit_kib, const char *what) {
  std::printf("peak memory, %s: %ld KiB\n", what, r.peak_kib);
  if (check_memory) {
    EXPECT_LT(r.peak_kib, limit_kib) << what;
  }
}

// Writes every key file empty and TEST.TXT with ITEMS short items.
void plain_inputs(const fs::path &dir, int items) {
  for (int i = 1; i < scale_count; ++i) write_file(dir / ("KEY." + std::string(scale_names[i])), "");
  std::string test = "A title\r\n";
  for (int k = 1; k <= items; ++k) test += std::to_string(k) + ". Item " + std::to_string(k) + ".\r\n";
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
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(std::fwrite(chunk.data(), 1, chunk.size(), f), chunk.size());
    ASSERT_EQ(std::fclose(f), 0);
  }
  child_run r = run_tool(dir.path, dir.path / "out", dir.path / "err");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(dir.path / "err"), "");
  EXPECT_EQ(read_file(dir.path / "out"),
            "#MMPI FORM R and answer keys.\r\n\r\n1. Item 1.\r\n\r\n2. Item 2.\r\nF\tT\r\n"
            "\r\n3. Item 3.\r\n");
  check_peak(r, 4 * 1024, "1 GiB key line");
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
  child_run r = run_tool(dir.path, dir.path / "out", dir.path / "err");
  EXPECT_EQ(r.status, 0);
  std::string want = "#MMPI FORM R and answer keys.\r\n";
  for (int k = 1; k <= 399; ++k)
    want += "\r\n" + std::to_string(k) + ". Item " + std::to_string(k) + ".\r\nPa\t" + last[k] + "\r\n";
  want += "\r\n";
  EXPECT_EQ(read_file(dir.path / "out"), want);
  check_peak(r, 4 * 1024, "10^7 key lines");
}

TEST(HugeInput, HundredMegabyteItem) {
  if (windows_build()) GTEST_SKIP();
  scratch_dir dir;
  plain_inputs(dir.path, 0);
  const std::size_t size = 100 * 1000 * 1000;
  std::string item = "1. ";
  std::mt19937 random(7);
  while (item.size() < size) {
    item.append(1 + random() % 12, static_cast<char>('a' + random() % 26));
    item += random() % 50 == 0 ? '\t' : ' ';
  }
  item += "end";
  write_file(dir.path / "TEST.TXT", "Title\r\n" + item + "\r\n2. Next.\r\n");
  child_run r = run_tool(dir.path, dir.path / "out", dir.path / "err");
  EXPECT_EQ(r.status, 0);
  std::string out = read_file(dir.path / "out");
  std::string head = "#MMPI FORM R and answer keys.\r\n\r\n", tail = "\r\n\r\n2. Next.\r\n";
  ASSERT_GT(out.size(), head.size() + tail.size());
  EXPECT_EQ(out.substr(0, head.size()), head);
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  std::string joined;
  joined.reserve(item.size());
  std::size_t longest = 0;
  for (std::size_t at = head.size(), end = out.size() - tail.size() + 2; at < end;) {
    std::size_t crlf = out.find("\r\n", at);
    longest = std::max(longest, crlf - at);
    joined.append(out, at, crlf - at);
    at = crlf + 2;
  }
  EXPECT_LE(longest, 79u);
  EXPECT_TRUE(joined == item);
  check_peak(r, static_cast<long>(2 * size / 1024), "100 MB item line");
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
  for (int i = 1; i < scale_count; ++i)
    write_file(dir.path / ("KEY." + std::string(scale_names[i])), noise());
  write_file(dir.path / "TEST.TXT", noise());
  child_run r = run_tool(dir.path, dir.path / "out", dir.path / "err");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(dir.path / "err"), "");
}

}  // namespace
