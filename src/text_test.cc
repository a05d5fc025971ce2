#include "text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sys.h"
#include "tables.h"
#include "test_util.h"

namespace {

using lines = std::vector<std::string>;

// Every line of a file holding BYTES, gathered from text_read's pieces.
lines read_all(const std::string &bytes) {
  scratch_dir dir;
  std::string path = (dir.path / "in").string();
  write_file(path, bytes);
  EXPECT_TRUE(text_open(&path[0]));
  lines got;
  std::string line;
  const char *piece;
  std::size_t len;
  text_status r;
  while ((r = text_read(&piece, &len)) != text_status::end && r != text_status::error) {
    if (r == text_status::more) {
      EXPECT_GT(len, 0u);
      line.append(piece, len);
    } else {
      got.push_back(line);
      line.clear();
    }
  }
  EXPECT_EQ(r, text_status::end);
  EXPECT_EQ(line, "");
  EXPECT_TRUE(text_close());
  return got;
}

// Every line that read_line delivers with a buffer of SIZE bytes.
lines read_kept(const std::string &bytes, std::size_t size) {
  scratch_dir dir;
  std::string path = (dir.path / "in").string();
  write_file(path, bytes);
  EXPECT_TRUE(text_open(&path[0]));
  lines got;
  std::string buf(size, '?');
  std::size_t len;
  text_status r;
  while ((r = read_line(&buf[0], size, &len)) == text_status::line_end)
    got.emplace_back(buf, 0, len);
  EXPECT_EQ(r, text_status::end);
  EXPECT_TRUE(text_close());
  return got;
}

std::string nul_line() { return std::string("a\0b", 3); }

TEST(TextRead, DosText) {
  EXPECT_EQ(read_all(""), lines{});
  EXPECT_EQ(read_all("a\nb\n"), (lines{"a", "b"}));
  EXPECT_EQ(read_all("a\r\nb\r\n"), (lines{"a", "b"}));
  EXPECT_EQ(read_all("a\rb\r\r\n\rc"), (lines{"ab", "c"}));  // CR anywhere
  EXPECT_EQ(read_all("\n\r\n\n"), (lines{"", "", ""}));
  EXPECT_EQ(read_all("last"), lines{"last"});  // no final LF
  EXPECT_EQ(read_all("last\r"), lines{"last"});
  EXPECT_EQ(read_all("a\n\r"), lines{"a"});  // only a CR after the last LF
  EXPECT_EQ(read_all("a\n\x1a"
                     "b\n"),
            lines{"a"});  // Ctrl-Z ends the text
  EXPECT_EQ(read_all("ab\x1a"
                     "cd\n"),
            lines{"ab"});
  EXPECT_EQ(read_all("\x1a"), lines{});
  EXPECT_EQ(read_all(nul_line() + "\r\n"), lines{nul_line()});
  EXPECT_EQ(read_all("\x80\xff\t \n"), lines{"\x80\xff\t "});
}

// A byte order mark is skipped at the very start of a file, and nowhere else.
TEST(TextRead, ByteOrderMark) {
  EXPECT_EQ(read_all("\xef\xbb\xbf"
                     "1. T\r\n"),
            lines{"1. T"});
  EXPECT_EQ(read_all("\xef\xbb\xbf"), lines{});
  EXPECT_EQ(read_all("\xef\xbb\xbf\xef\xbb\xbf"
                     "x"),
            lines{"\xef\xbb\xbf"
                  "x"});
  EXPECT_EQ(read_all("a\n\xef\xbb\xbf"
                     "b\n"),
            (lines{"a",
                   "\xef\xbb\xbf"
                   "b"}));
  EXPECT_EQ(read_all("\xef\xbb"
                     "1\n"),
            lines{"\xef\xbb"
                  "1"});
  EXPECT_EQ(read_all("\r\xef\xbb\xbf"
                     "1\n"),
            lines{"\xef\xbb\xbf"
                  "1"});
}

// Lines longer than a block, and line ends on either side of a block's end.
TEST(TextRead, WholeLinesAcrossBlocks) {
  std::string big(3 * sys_block_size + 300, 'x');
  big[254] = '7';  // a DOS line buffer would have begun a line here
  EXPECT_EQ(read_all(big + "\r\n5. T\r\n"), (lines{big, "5. T"}));
  EXPECT_EQ(read_all(big), lines{big});

  for (std::size_t at :
       {sys_block_size - 2, sys_block_size - 1, sys_block_size, sys_block_size + 1}) {
    std::string head(at, 'y');
    EXPECT_EQ(read_all(head + "\r\nz\r\n"), (lines{head, "z"})) << at;
    EXPECT_EQ(read_all(head + "\rq\nz"), (lines{head + "q", "z"})) << at;
    EXPECT_EQ(read_all(head + "\r"), (lines{head})) << at;
    EXPECT_EQ(read_all(head + "\n\r"), (lines{head})) << at;
  }

  std::string tail(sys_block_size + 5, 'w');
  EXPECT_EQ(read_all("a\n" + tail +
                     "\x1a"
                     "b\n"),
            (lines{"a", tail}));
}

// read_line stores the start of a line and skips the rest, however long.
TEST(ReadLine, KeepsOnlyTheStart) {
  std::string big(sys_block_size + 1000, 'k');
  EXPECT_EQ(read_kept("12. T" + big + "\n7. F\n", 4), (lines{"12. ", "7. F"}));
  EXPECT_EQ(read_kept("1\r2\r3\r4\r5\n", 3), lines{"123"});
  EXPECT_EQ(read_kept("abc\nabcd\nab", 3), (lines{"abc", "abc", "ab"}));
  EXPECT_EQ(read_kept(big, 2), lines{"kk"});
  EXPECT_EQ(read_kept("\r\n\n", 2), (lines{"", ""}));
}

// Skipping a line reads it to its LF, whatever it holds.
TEST(TextSkipLine, SkipsToTheLineFeed) {
  scratch_dir dir;
  std::string path = (dir.path / "in").string();
  write_file(path, "title\r" + std::string(2 * sys_block_size, 't') + "\r\n1. x\n\r\r");
  ASSERT_TRUE(text_open(&path[0]));
  const char *piece;
  std::size_t len;
  EXPECT_EQ(text_read(&piece, &len), text_status::more);
  EXPECT_EQ(text_skip_line(), text_status::line_end);
  EXPECT_EQ(text_read(&piece, &len), text_status::more);
  EXPECT_EQ(std::string(piece, len), "1. x");
  EXPECT_EQ(text_read(&piece, &len), text_status::line_end);
  EXPECT_EQ(text_skip_line(), text_status::end);
  EXPECT_TRUE(text_close());

  // At the start of a last line without a LF, and of a line of CRs alone.
  write_file(path, "x");
  ASSERT_TRUE(text_open(&path[0]));
  EXPECT_EQ(text_skip_line(), text_status::line_end);
  EXPECT_EQ(text_skip_line(), text_status::end);
  EXPECT_TRUE(text_close());
  write_file(path, "\r\r");
  ASSERT_TRUE(text_open(&path[0]));
  EXPECT_EQ(text_skip_line(), text_status::end);
  EXPECT_TRUE(text_close());
}

TEST(TextOpen, ReadFailureIsReported) {
  scratch_dir dir;
  std::string path = dir.path.string();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(text_open(&path[0]));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "itemkeys: " + path + ": Is a directory\n");
}

TEST(TextOpen, FindsNamesWhateverTheirCase) {
  scratch_dir dir;
  in_dir here(dir.path);
  write_file("key.hs", "lower\n");
  write_file("KEY.MFM", "upper\n");
  write_file("KEY.Pa", "exact\n");
  write_file("KEY.PA", "other\n");
  write_file("key.sc", "one\n");
  write_file("KEY.SC", "two\n");

  // The first line of the file found, and the name it was found by.
  auto first_line = [](std::string name) {
    if (!text_open(&name[0])) return std::string("(none)");
    char buf[16];
    std::size_t len;
    std::string got =
        read_line(buf, sizeof buf, &len) == text_status::line_end ? std::string(buf, len) : "";
    EXPECT_TRUE(text_close());
    return name + " " + got;
  };
  testing::internal::CaptureStderr();
  EXPECT_EQ(first_line("KEY.Hs"), "key.hs lower");
  EXPECT_EQ(first_line("KEY.MfM"), "KEY.MFM upper");
  EXPECT_EQ(first_line("KEY.Pa"), "KEY.Pa exact");
  EXPECT_EQ(first_line("KEY.Sc"), "(none)");
  EXPECT_EQ(first_line("KEY.Ma"), "(none)");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "itemkeys: KEY.Sc: several files match ignoring case\n"
            "itemkeys: KEY.Ma: No such file or directory\n");
}

TEST(CharacterClasses, DigitsAndWhitespace) {
  std::string digits, spaces;
  for (int c = 0; c < 256; ++c) {
    if (is_digit(static_cast<unsigned char>(c))) digits += static_cast<char>(c);
    if (is_space(static_cast<unsigned char>(c))) spaces += static_cast<char>(c);
  }
  EXPECT_EQ(digits, "0123456789");
  EXPECT_EQ(spaces, "\t\n\v\f\r ");
}

}  // namespace
