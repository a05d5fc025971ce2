/*
 * Tests the reading of input text and the character classes on small files made for each case.
 * Most line tests go through read_all, which writes the bytes to a scratch file, collects what
 * read_line delivers and checks that reading and closing ended without error. The tests of
 * failures and of file names call open_text themselves and compare the exact messages on standard
 * error.
 */
#include "run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace {

using lines = std::vector<std::string>;
// The largest size_t, so no line is long enough to be cut.
constexpr std::size_t all = static_cast<std::size_t>(-1);

// Every line that read_line delivers from a file holding BYTES.
lines read_all(const std::string &bytes, std::size_t keep = all) {
  scratch_dir dir;
  write_file(dir.path / "in", bytes);
  text_file *f = open_text((dir.path / "in").string().c_str());
  EXPECT_NE(f, nullptr);
  lines got;
  const char *line;
  std::size_t len;
  // Outlives the loop because its last value tells the end of the text (0) from a failed read
  // (-1).
  int r;
  while ((r = read_line(f, &line, &len, keep)) > 0) got.emplace_back(line, len);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(close_text(f), 0);
  return got;
}

// The length is given because a string built from the pointer alone would end at the NUL, as "a".
std::string nul_line() { return std::string("a\0b", 3); }

TEST(ReadLine, DosText) {
  EXPECT_EQ(read_all(""), lines{});
  EXPECT_EQ(read_all("a\nb\n"), (lines{"a", "b"}));
  EXPECT_EQ(read_all("a\r\nb\r\n"), (lines{"a", "b"}));
  EXPECT_EQ(read_all("a\rb\r\r\n\rc"), (lines{"ab", "c"}));  // CR anywhere
  EXPECT_EQ(read_all("\n\r\n\n"), (lines{"", "", ""}));
  EXPECT_EQ(read_all("last"), lines{"last"});  // no final LF
  EXPECT_EQ(read_all("last\r"), lines{"last"});
  EXPECT_EQ(read_all("a\n\r"), lines{"a"});  // only a CR after the last LF
  // The literal is split because \x1ab would be read as one hex escape.
  EXPECT_EQ(read_all("a\n\x1a" "b\n"), lines{"a"});  // Ctrl-Z ends the text
  EXPECT_EQ(read_all("ab\x1a" "cd\n"), lines{"ab"});
  EXPECT_EQ(read_all("\x1a"), lines{});
  EXPECT_EQ(read_all(nul_line() + "\r\n"), lines{nul_line()});
  EXPECT_EQ(read_all("\x80\xff\t \n"), lines{"\x80\xff\t "});
}

// Lines longer than a block, and line ends on either side of a block's end.
TEST(ReadLine, WholeLinesAcrossBlocks) {
  std::string big(3 * block_size + 17, 'x');
  big[254] = '7';  // a DOS line buffer would have begun a line here
  EXPECT_EQ(read_all(big + "\r\n5. T\r\n"), (lines{big, "5. T"}));
  EXPECT_EQ(read_all(big), lines{big});

  // With block_size - 1 the CR is the last byte of one block and the LF the first of the next; the
  // other lengths move the pair to either side.
  for (std::size_t at : {block_size - 2, block_size - 1, block_size, block_size + 1}) {
    std::string head(at, 'y');
    EXPECT_EQ(read_all(head + "\r\nz\r\n"), (lines{head, "z"})) << at;
    EXPECT_EQ(read_all(head + "\rq\nz"), (lines{head + "q", "z"})) << at;
  }

  std::string tail(block_size + 5, 'w');
  EXPECT_EQ(read_all("a\n" + tail + "\x1a" "b\n"), (lines{"a", tail}));
}

// KEEP stores the start of a line and skips the rest, however long.
TEST(ReadLine, KeepsOnlyTheStart) {
  std::string big(600 * 1024, 'k');
  EXPECT_EQ(read_all("12. T" + big + "\n7. F\n", 4), (lines{"12. ", "7. F"}));
  // KEEP counts characters after the CRs are dropped: three are kept, though they span five bytes
  // of the file.
  EXPECT_EQ(read_all("1\r2\r3\r4\r5\n", 3), lines{"123"});
  EXPECT_EQ(read_all(big, 2), lines{"kk"});
}

TEST(ReadLine, ReadFailureIsReported) {
  scratch_dir dir;
  // POSIX systems open a directory for reading and fail only at the read, which gives the error
  // wanted here.
  text_file *f = open_text(dir.path.string().c_str());
  if (f == nullptr) GTEST_SKIP() << "directories cannot be opened here";
  const char *line;
  std::size_t len;
  testing::internal::CaptureStderr();
  EXPECT_EQ(read_line(f, &line, &len, all), -1);
  std::string err = testing::internal::GetCapturedStderr();
  close_text(f);
  EXPECT_EQ(err, "itemkeys: " + dir.path.string() + ": Is a directory\n");
}

// An exact name wins over other spellings, a single other spelling is accepted, and two without an
// exact one open nothing.
TEST(OpenText, FindsNamesWhateverTheirCase) {
  scratch_dir dir;
  in_dir here(dir.path);
  write_file("key.hs", "lower\n");
  write_file("KEY.MFM", "upper\n");
  write_file("KEY.Pa", "exact\n");
  write_file("KEY.PA", "other\n");
  write_file("key.sc", "one\n");
  write_file("KEY.SC", "two\n");

  auto first_line = [](const char *name) {
    text_file *f = open_text(name);
    if (f == nullptr) return std::string("(none)");
    const char *line;
    std::size_t len;
    std::string got = read_line(f, &line, &len, all) > 0 ? std::string(line, len) : "";
    close_text(f);
    return got;
  };
  // One capture spans all five lookups, so it also shows that the three successful ones print
  // nothing.
  testing::internal::CaptureStderr();
  EXPECT_EQ(first_line("KEY.Hs"), "lower");
  EXPECT_EQ(first_line("KEY.MfM"), "upper");
  EXPECT_EQ(first_line("KEY.Pa"), "exact");
  EXPECT_EQ(first_line("KEY.Sc"), "(none)");
  EXPECT_EQ(first_line("KEY.Ma"), "(none)");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "itemkeys: KEY.Sc: several files match ignoring case\n"
            "itemkeys: KEY.Ma: No such file or directory\n");
}

TEST(CharacterClasses, DigitsAndWhitespace) {
  std::string digits, spaces;
  // An int, since an unsigned char would wrap from 255 to 0 and the loop would not end.
  for (int c = 0; c < 256; ++c) {
    if (is_digit(static_cast<unsigned char>(c))) digits += static_cast<char>(c);
    if (is_space(static_cast<unsigned char>(c))) spaces += static_cast<char>(c);
  }
  EXPECT_EQ(digits, "0123456789");
  EXPECT_EQ(spaces, "\t\n\v\f\r ");
}

}  // namespace
