#include "keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "run.h"
#include "test_util.h"

namespace {

// "ITEM ANSWER" for a key line, "-" for a line that keys nothing.
std::string parsed(const std::string &line) {
  unsigned item;
  char answer;
  if (!parse_key_line(line.data(), line.size(), &item, &answer)) return "-";
  return std::to_string(item) + " " + std::string(1, answer);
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
  EXPECT_EQ(parsed("1000. T"), "1000 T");
  EXPECT_EQ(parsed("70000. T"), "1000 T");
  EXPECT_EQ(parsed("123456789012345678901234567890. F"), "1000 F");
  EXPECT_EQ(parsed("000000000000000000000000000007. F"), "7 F");
  EXPECT_EQ(parsed(std::string("5. \0", 4)), std::string("5 \0", 3));
  // No key: not a digit first, or no dot, or nothing after the dot.
  EXPECT_EQ(parsed(""), "-");
  EXPECT_EQ(parsed(" 5. T"), "-");
  EXPECT_EQ(parsed("\t5. T"), "-");
  EXPECT_EQ(parsed("A5. T"), "-");
  EXPECT_EQ(parsed("23 T"), "-");
  EXPECT_EQ(parsed("23"), "-");
  EXPECT_EQ(parsed("23."), "-");
  EXPECT_EQ(parsed("23.   "), "-");
  EXPECT_EQ(parsed("23,T"), "-");
}

TEST(ParseKeyLine, ReadsNothingPastTheLine) {
  const char line[] = "23.   T";
  unsigned item;
  char answer;
  EXPECT_FALSE(parse_key_line(line, 6, &item, &answer));
  EXPECT_FALSE(parse_key_line(line, 2, &item, &answer));
}

// Writes the fourteen key files, KEY.F from F_TEXT and every other one empty
// but for the given overrides, and loads them.
class LoadAnswerKeys : public testing::Test {
 protected:
  void SetUp() override {
    std::memset(answer_table, ' ', sizeof answer_table);
    for (int i = 1; i < scale_count; ++i)
      write_file(dir.path / ("KEY." + std::string(scale_names[i])), "");
  }
  void key(const char *scale, const std::string &text) {
    write_file(dir.path / ("KEY." + std::string(scale)), text);
  }
  bool load() {
    in_dir here(dir.path);
    return load_answer_keys();
  }
  scratch_dir dir;
};

TEST_F(LoadAnswerKeys, FillsEachScalesOwnColumn) {
  key("F", "Scale F\r\n\r\n5. T\r\n 6. T\r\nx7. T\r\n5. F\r\n999. T\r\n1000. T\r\n70000. F\r\n0. T\r\n");
  key("L", "3. F\n12 T\n13.\n14.   \n4.T");  // last line without LF
  key("D", "1. T\r\n\x1a" "2. F\r\n");
  ASSERT_TRUE(load());
  EXPECT_EQ(answer_table[5][1], 'F');  // the later line wins
  EXPECT_EQ(answer_table[6][1], ' ');
  EXPECT_EQ(answer_table[7][1], ' ');
  EXPECT_EQ(answer_table[999][1], 'T');
  EXPECT_EQ(answer_table[0][1], 'T');
  EXPECT_EQ(answer_table[3][14], 'F');
  EXPECT_EQ(answer_table[4][14], 'T');
  // A number with no dot or no answer keys nothing; it takes no answer
  // from an earlier line.
  EXPECT_EQ(answer_table[12][14], ' ');
  EXPECT_EQ(answer_table[13][14], ' ');
  EXPECT_EQ(answer_table[14][14], ' ');
  EXPECT_EQ(answer_table[1][4], 'T');
  EXPECT_EQ(answer_table[2][4], ' ');  // after the Ctrl-Z
  int keyed = 0;
  for (auto &row : answer_table)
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
  EXPECT_EQ(answer_table[8][2], 'T');
  EXPECT_EQ(answer_table[9][2], ' ');
  EXPECT_EQ(answer_table[10][2], ' ');
  EXPECT_EQ(answer_table[11][2], 'T');
  EXPECT_EQ(answer_table[12][13], ' ');
}

TEST_F(LoadAnswerKeys, MissingFileFails) {
  std::filesystem::remove(dir.path / "KEY.Pd");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(load());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "itemkeys: KEY.Pd: No such file or directory\n");
}

}  // namespace
