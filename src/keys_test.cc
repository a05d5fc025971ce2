#include "keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>
#include <string>

#include "sys.h"
#include "tables.h"
#include "test_util.h"
#include "text.h"

namespace {

// "ITEM ANSWER" for a key line; for a line that keys nothing "-", or why
// the digits it starts with key nothing.
std::string parsed(const std::string &line) {
  unsigned item;
  std::size_t at;
  switch (parse_key_line(line.data(), line.size(), &item, &at)) {
    case key_line::keyed:
      return std::to_string(item) + " " + line[at];
    case key_line::not_key:
      return "-";
    case key_line::no_dot:
      return "no dot";
    case key_line::over_999:
      return "over 999";
    case key_line::no_answer:
      return "no answer";
  }
  return "?";
}

TEST(ParseKeyLine, Cases) {
  EXPECT_EQ(parsed("23. T"), "23 T");
  EXPECT_EQ(parsed("23.T"), "23 T");
  EXPECT_EQ(parsed("23.   F"), "23 F");
  EXPECT_EQ(parsed("23.\t\v\fF"), "23 F");
  EXPECT_EQ(parsed("23. TF"), "23 T");
  EXPECT_EQ(parsed("0023. F"), "23 F");
  EXPECT_EQ(parsed("1.5. T"), "1 5");
  EXPECT_EQ(parsed("5. t"), "5 t");
  EXPECT_EQ(parsed("0. T"), "0 T");
  EXPECT_EQ(parsed("999. T"), "999 T");
  EXPECT_EQ(parsed("1000. T"), "over 999");
  EXPECT_EQ(parsed("70000."), "over 999");
  EXPECT_EQ(parsed("123456789012345678901234567890. F"), "over 999");
  EXPECT_EQ(parsed("000000000000000000000000000007. F"), "7 F");
  EXPECT_EQ(parsed(std::string("5. \0", 4)), std::string("5 \0", 3));
  // No key: not a digit first, or no dot, or nothing after the dot.
  EXPECT_EQ(parsed(""), "-");
  EXPECT_EQ(parsed(" 5. T"), "-");
  EXPECT_EQ(parsed("\t5. T"), "-");
  EXPECT_EQ(parsed("A5. T"), "-");
  EXPECT_EQ(parsed("23 T"), "no dot");
  EXPECT_EQ(parsed("23"), "no dot");
  EXPECT_EQ(parsed("23."), "no answer");
  EXPECT_EQ(parsed("23.   "), "no answer");
  EXPECT_EQ(parsed("23,T"), "no dot");
}

TEST(ParseKeyLine, ReadsNothingPastTheLine) {
  const char line[] = "23.   T";
  unsigned item;
  std::size_t at;
  EXPECT_EQ(parse_key_line(line, 6, &item, &at), key_line::no_answer);
  EXPECT_EQ(parse_key_line(line, 2, &item, &at), key_line::no_dot);
}

// The column that READ (a scan or the plain loop) keys from the file at
// PATH.
std::string keyed_by(const std::filesystem::path &path, text_status (*read)(char *)) {
  std::string column(item_rows, ' ');
  std::string name = path.string();
  EXPECT_TRUE(text_open(&name[0]));
  EXPECT_EQ(read(&column[0]), text_status::end);
  EXPECT_TRUE(text_close());
  return column;
}

// The readers of a whole key file: the plain loop, the reference, first.
struct reader {
  const char *name;
  text_status (*read)(char *);
};
const reader readers[] = {{"read_key_lines", read_key_lines},
                          {"scan_key_lines", scan_key_lines},
                          {"scan_key_lines_portable", scan_key_lines_portable}};

// Checks that every scan keys TEXT, as a key file, exactly as the plain loop does.
void expect_scans_agree(const scratch_dir &dir, const std::string &text) {
  std::filesystem::path path = dir.path / "KEY.F";
  write_file(path, text);
  std::string want = keyed_by(path, read_key_lines);
  for (std::size_t scan = 1; scan < std::size(readers); ++scan)
    EXPECT_EQ(keyed_by(path, readers[scan].read), want) << readers[scan].name;
}

// Writes the fourteen key files, empty but for the given overrides, and
// loads them into a blank table.
class LoadAnswerKeys : public testing::Test {
 protected:
  void SetUp() override { write_key_files(dir.path); }
  void key(const char *scale, const std::string &text) {
    write_file(dir.path / ("KEY." + std::string(scale)), text);
  }
  bool load() {
    std::memset(tables.answers, ' ', sizeof tables.answers);
    in_dir here(dir.path);
    return load_answer_keys();
  }
  scratch_dir dir;
};

TEST_F(LoadAnswerKeys, FillsEachScalesOwnColumn) {
  // Numbers past 2^32 and 2^64 would wrap to items 1 and 1 without the
  // saturation.
  key("F",
      "Scale F\r\n\r\n5. T\r\n 6. T\r\nx7. T\r\n5. F\r\n999. T\r\n1000. T\r\n70000. F\r\n0. T\r\n"
      "4294967297. T\r\n18446744073709551617. F\r\n");
  key("L", "3. F\n12 T\n13.\n14.   \n4.T");  // last line without LF
  key("D",
      "1. T\r\n\x1a"
      "2. F\r\n");
  ASSERT_TRUE(load());
  EXPECT_EQ(tables.answers[5][1], 'F');  // the later line wins
  EXPECT_EQ(tables.answers[6][1], ' ');
  EXPECT_EQ(tables.answers[7][1], ' ');
  EXPECT_EQ(tables.answers[999][1], 'T');
  EXPECT_EQ(tables.answers[0][1], 'T');
  EXPECT_EQ(tables.answers[1][1], ' ');
  EXPECT_EQ(tables.answers[3][14], 'F');
  EXPECT_EQ(tables.answers[4][14], 'T');
  // A number with no dot or no answer keys nothing; it takes no answer
  // from an earlier line.
  EXPECT_EQ(tables.answers[12][14], ' ');
  EXPECT_EQ(tables.answers[13][14], ' ');
  EXPECT_EQ(tables.answers[14][14], ' ');
  EXPECT_EQ(tables.answers[1][4], 'T');
  EXPECT_EQ(tables.answers[2][4], ' ');  // after the Ctrl-Z
  int keyed = 0;
  for (auto &row : tables.answers)
    for (char cell : row) keyed += cell != ' ';
  EXPECT_EQ(keyed, 6);
}

// A key line counts once, by its start, however long it is: the tail of a
// long line is never read as a line of its own.
TEST_F(LoadAnswerKeys, LongLineCountsOnce) {
  std::string filler(key_line_keep - 4, ' ');
  key("K", "8. T" + filler + "9. F" + std::string(100000, ' ') + "10. F\r\n11. T\r\n");
  key("Si", std::string(300, '0') + "12. T\n");
  ASSERT_TRUE(load());
  EXPECT_EQ(tables.answers[8][2], 'T');
  EXPECT_EQ(tables.answers[9][2], ' ');
  EXPECT_EQ(tables.answers[10][2], ' ');
  EXPECT_EQ(tables.answers[11][2], 'T');
  EXPECT_EQ(tables.answers[12][13], ' ');
}

// The answer that lines_up_to gives item N, 500 to 563.
char filler_answer(std::size_t n) { return "TF"[n % 2]; }

// Key text of LEN bytes that ends with common key lines for items 500 to
// 563, "500. T", "501. F" and so on with CR LF, after one long line that
// keys nothing.
std::string lines_up_to(std::size_t len) {
  std::string lines;
  for (std::size_t n = 500; n < 564; ++n)
    lines += std::to_string(n) + ". " + filler_answer(n) + "\r\n";
  return std::string(len - lines.size() - 1, '-') + "\n" + lines;
}

// The end of the first block that lines_up_to can reach: the block's own
// end, or in a build with blocks of a few bytes a later one.
constexpr std::size_t block_end = (700 / sys_block_size + 1) * sys_block_size;

// Every kind of line, starting at each place from shortly before the end of
// a block to just after it, so that the block ends inside it at
// every point.  The column that each reader keys must hold the keys of the
// lines before it, the line's own key, and the key of the line after it,
// "46. F", unless a Ctrl-Z in the line ends the text.
TEST(KeyLines, EveryLineAcrossABlockEnd) {
  struct Case {
    std::string line;
    int item;  // -1: keys nothing
    char answer;
  };
  const Case cases[] = {
      {"123. T\r\n", 123, 'T'},
      {"12. F\r\n", 12, 'F'},
      {"5.T\n", 5, 'T'},
      {"12.\t F \r\n", 12, 'F'},
      {"12\r. T\r\n", 12, 'T'},
      {"\r12. F\r\n", 12, 'F'},
      {"12.\r T\r\n", 12, 'T'},
      {"123. \rT\r\n", 123, 'T'},
      {"12.\v\fF\r\n", 12, 'F'},
      {std::string("123. \0\r\n", 8), 123, '\0'},
      {"123.\x01\r\n", 123, '\x01'},
      {"0012. T\r\n", 12, 'T'},
      {std::string(249, '0') + "12. T\r\n", 12, 'T'},
      {std::string(250, '0') + "12. T\r\n", -1, 0},
      {"7. T " + std::string(3000, 'n') + "\r\n", 7, 'T'},
      {"1.T2.F3.T4.F5.T6.F\r\n", 1, 'T'},
      {"123. T\rx7. F\r\n", 123, 'T'},
      {"1000. T\r\n", -1, 0},
      {"562.  \r\n", -1, 0},  // keeps the earlier line's answer
      {"1/3. T\r\n", -1, 0},
      {"12:. T\r\n", -1, 0},
      {"12 T\r\n", -1, 0},
      {"12.\r\n", -1, 0},
      {"12. \r\n", -1, 0},
      {"12\r\n", -1, 0},
      {"Scale 12. T\r\n", -1, 0},
      {"\r\n", -1, 0},
      {"123. T\x1a\r\n", 123, 'T'},
      {"12.\x1aT\r\n", -1, 0},
  };
  scratch_dir dir;
  std::filesystem::path path = dir.path / "KEY.F";
  for (const Case &c : cases) {
    for (std::size_t start = block_end - 10; start <= block_end + 1; ++start) {
      SCOPED_TRACE(testing::Message() << testing::PrintToString(c.line) << " at " << start);
      write_file(path, lines_up_to(start) + c.line + "46. F\r\n");
      std::string want(item_rows, ' ');
      for (std::size_t n = 500; n < 564; ++n) want[n] = filler_answer(n);
      if (c.item >= 0) want[static_cast<std::size_t>(c.item)] = c.answer;
      if (c.line.find('\x1a') == std::string::npos) want[46] = 'F';
      for (const reader &r : readers) ASSERT_EQ(keyed_by(path, r.read), want) << r.name;
    }
  }
  // The text's last line, with no LF, ending at the block's end or in it.
  for (std::size_t start = block_end - 10; start <= block_end; ++start) {
    SCOPED_TRACE(start);
    write_file(path, lines_up_to(start - 6) + "999. F");
    for (const reader &r : readers) {
      std::string column = keyed_by(path, r.read);
      EXPECT_EQ(column[999], 'F') << r.name;
      EXPECT_EQ(column[563], 'F') << r.name;
    }
  }
}

// Both block scans key what the plain loop keys, for runs of lines of
// every shape they tell apart, shifted by 0 to 70 bytes so that each line
// meets every place in a 64-byte chunk.  Each copy of a run has answers of
// its own, and a long line ends the text, so that no copy can hide a wrong
// key of an earlier one.
TEST(ScanKeyLines, AgreesWithThePlainLoop) {
  const char *runs[] = {
      "123. T\r\n45. F\r\n6. T\r\n789. F\r\n",
      "123. T\n45. F\n6. T\n789. F\n12.T\n3.\tF note\n",
      "5\n12. T\n7\n3. F\n88\n456. T\n",  // a number's digits end at its line
      "5\n\n3. F\n45\n6. T\n9\n\n12. F\n\n\n\n7. T\n4\n123. T\n",
      "1234. T\r\n0012. F\r\n12345. T\r\n999. T\t\t\r\n  5. T\r\n\r\n\n",
      "12\r. T\r\n12.\r T\n123. \rT\r\n\r12. F\n12.\v F\n12.  T\n12. \r\n12.\n",
      "1.5. T\n23. TF\r\nScale 12. T\r\n12 T\n12:. T\n7. \x01\n8. \x80\n",
      "101. T\r\n102. F\r\n103. T\r\n103. F\r\n104. T\n105. F\n106. \x01\r\n107. T\r\n108.  T\r\n",
  };
  scratch_dir dir;
  for (const char *run : runs) {
    for (std::size_t shift = 0; shift <= 70; ++shift) {
      SCOPED_TRACE(testing::Message()
                   << testing::PrintToString(std::string(run)) << " after " << shift);
      std::string text = std::string(shift, 'x') + "\n";
      for (char i = 0; i < 8; ++i) {
        std::string copy = run;
        for (char &c : copy)
          c = c == 'T' ? static_cast<char>('G' + i) : c == 'F' ? static_cast<char>('P' + i) : c;
        text += copy;
      }
      expect_scans_agree(dir, text + std::string(70, 'x') + "\n");
    }
  }
}

// Both block scans key what the plain loop keys on long lines, on numbers of
// many digits, and after a byte order mark.
TEST(ScanKeyLines, AgreeOnLongLinesAndAMark) {
  const std::string texts[] = {
      "8. T" + std::string(key_line_keep - 4, ' ') + "9. F" + std::string(100000, ' ') +
          "10. F\r\n11. T\r\n",
      std::string(300, '0') + "12. T\n",
      std::string(70, '1') + "2. T\n" + std::string(61, '0') + "13. F\n",
      "\xef\xbb\xbf"
      "1. T\r\n2. F\r\n",
      "\xef\xbb\xbf"
      "Scale Ma\r\n3. T\r\n",
  };
  scratch_dir dir;
  for (const std::string &text : texts) {
    SCOPED_TRACE(testing::PrintToString(text.substr(0, 80)));
    expect_scans_agree(dir, text);
  }
}

// A byte order mark before the first key line does not hide it.
TEST_F(LoadAnswerKeys, ByteOrderMark) {
  key("Hy",
      "\xef\xbb\xbf"
      "1. T\r\n2. F\r\n");
  key("Ma",
      "\xef\xbb\xbf"
      "Scale Ma\r\n3. T\r\n");
  ASSERT_TRUE(load());
  EXPECT_EQ(tables.answers[1][5], 'T');
  EXPECT_EQ(tables.answers[2][5], 'F');
  EXPECT_EQ(tables.answers[3][12], 'T');
}

// Key files of random lines, of every shape the scans treat apart and of
// random bytes, with random line ends: every scan keys what the plain loop
// keys.
TEST(ScanKeyLines, AgreeOnRandomFiles) {
  std::mt19937 random(2026);
  const char *const shapes[] = {"{n}. T",      "{n}.F",        "{n}.\t F",    "{n}\r. T",
                                "{n}.\r T",    "{n}. \v\fX",   "{n} T",       "{n}.",
                                "Note {n}. T", "{n}. T {pad}", "00{n}. F",    "",
                                "{n}. Z",      "{n}.  {pad}",  "{pad}{n}. T", "{n}. \x1aT",
                                "{n}. \xff",   "{n}",          "{n}\r"};
  const char *const ends[] = {"\r\n", "\n", "\r\r\n", "", "\n\r"};
  scratch_dir dir;
  for (int file = 0; file < 560; ++file) {
    std::string text;
    std::size_t size = random() % (file % 4 == 0 ? 3 * sys_block_size + 600 : 600);
    while (text.size() < size) {
      if (random() % 30 == 0) {
        for (auto i = random() % 20; i > 0; --i) text += static_cast<char>(random());
        continue;
      }
      std::string line = shapes[random() % (sizeof shapes / sizeof *shapes)];
      std::string n = std::to_string(random() % (random() % 5 == 0 ? 1200 : 1000));
      std::string pad(random() % (random() % 8 == 0 ? 400 : 6), "x "[random() % 2]);
      for (std::size_t at; (at = line.find("{n}")) != std::string::npos;) line.replace(at, 3, n);
      for (std::size_t at; (at = line.find("{pad}")) != std::string::npos;)
        line.replace(at, 5, pad);
      text += line + ends[random() % (sizeof ends / sizeof *ends)];
    }
    SCOPED_TRACE(file);
    expect_scans_agree(dir, text);
    if (HasFailure()) return;
  }
}

TEST_F(LoadAnswerKeys, MissingFileFails) {
  std::filesystem::remove(dir.path / "KEY.Pd");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(load());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "itemkeys: KEY.Pd: No such file or directory\n");
}

}  // namespace
