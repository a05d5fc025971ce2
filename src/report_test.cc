#include "report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "out.h"
#include "tables.h"
#include "test_util.h"
#include "wrap.h"

namespace {

using lines = std::vector<std::string>;

// The bytes print_wrapped writes for TEXT, fed in pieces of the sizes in
// CUTS (cycled), or whole.
std::string wrapped_bytes(const std::string &text, const std::vector<std::size_t> &cuts = {}) {
  testing::internal::CaptureStdout();
  std::size_t at = 0;
  for (std::size_t i = 0; at < text.size(); ++i) {
    std::size_t n = cuts.empty() ? text.size() : std::min(cuts[i % cuts.size()], text.size() - at);
    print_wrapped(text.data() + at, n);
    at += n;
  }
  print_wrapped_end();
  EXPECT_EQ(out_finish(), 0);
  return testing::internal::GetCapturedStdout();
}

// The lines print_wrapped makes of TEXT, without their CR LF.
lines wrapped(const std::string &text) {
  std::string bytes = wrapped_bytes(text);
  lines got;
  for (std::size_t at = 0, crlf; (crlf = bytes.find("\r\n", at)) != std::string::npos;
       at = crlf + 2)
    got.push_back(bytes.substr(at, crlf - at));
  return got;
}

std::string run(std::size_t n, char c = 'x') { return std::string(n, c); }

TEST(PrintWrapped, Cases) {
  EXPECT_EQ(wrapped(""), lines{""});
  EXPECT_EQ(wrapped(run(78)), lines{run(78)});
  EXPECT_EQ(wrapped(run(70) + " " + run(8)), lines{run(70) + " " + run(8)});  // 79
  EXPECT_EQ(wrapped(run(79)), lines{run(79)});
  // A 60-character word, a space, a 19-character word.
  EXPECT_EQ(wrapped(run(60) + " " + run(19)), (lines{run(60) + " ", run(19)}));
  // The window ends at the end of a word: its last word still moves on.
  EXPECT_EQ(wrapped(run(70) + " " + run(8) + " " + run(5)),
            (lines{run(70) + " ", run(8) + " " + run(5)}));
  // Two spaces: the break is at the second, and the line keeps both.
  EXPECT_EQ(wrapped(run(50) + "  " + run(40)), (lines{run(50) + "  ", run(40)}));
  // A space at position 78 and one just after the window.
  EXPECT_EQ(wrapped(run(78) + "  " + run(5)), (lines{run(78) + " ", " " + run(5)}));
  EXPECT_EQ(wrapped(run(40) + "\t" + run(40)), (lines{run(40) + "\t", run(40)}));
  EXPECT_EQ(wrapped(run(40) + "\v" + run(20) + "\f" + run(20)),
            (lines{run(40) + "\v" + run(20) + "\f", run(20)}));
  // Position 1 is the first that can be a break; position 0 never is, nor
  // the byte after the window.
  EXPECT_EQ(wrapped("1 " + run(100)), (lines{"1 ", run(79), run(21)}));
  EXPECT_EQ(wrapped(" " + run(85)), (lines{" " + run(78), run(7)}));
  EXPECT_EQ(wrapped(run(79) + " " + run(3)), (lines{run(79), " " + run(3)}));
  // An unbroken run is cut after 79 characters.
  EXPECT_EQ(wrapped(run(200)), (lines{run(79), run(79), run(42)}));
  EXPECT_EQ(wrapped(run(100) + " " + run(10)), (lines{run(79), run(21) + " " + run(10)}));
}

// Whatever the text and however it arrives, the lines give it back, none
// is too long, and the pieces make no difference.
TEST(PrintWrapped, KeepsEveryByteInAnyPieces) {
  std::mt19937 random(12345);
  const char alphabet[] = "abc  \t\v\f\x80\xff";
  for (int round = 0; round < 500; ++round) {
    std::string text;
    std::size_t n = random() % 600;
    bool sparse = round % 2 == 0;
    for (std::size_t i = 0; i < n; ++i)
      text += sparse && random() % 40 != 0 ? 'w' : alphabet[random() % (sizeof alphabet - 1)];
    std::string joined;
    for (const std::string &line : wrapped(text)) {
      EXPECT_LE(line.size(), wrap_width);
      joined += line;
    }
    EXPECT_EQ(joined, text);
    std::vector<std::size_t> cuts;
    for (int i = 0; i < 5; ++i) cuts.push_back(1 + random() % (round % 3 == 0 ? 3 : 200));
    EXPECT_EQ(wrapped_bytes(text, cuts), wrapped_bytes(text)) << round;
  }
}

// Whitespace is held until the line shows its fate: written inside an
// item, however long the run, dropped at its end.
TEST(WriteReport, WhitespaceInsideAndAtTheEnd) {
  scratch_dir dir;
  in_dir here(dir.path);
  write_key_files(dir.path);
  std::string inside = "1. a" + std::string(300000, ' ') + "\t\v\f b";
  std::string trailing;
  for (int i = 0; i < 100000; ++i) trailing += "\t \v\f";
  write_file("TEST.TXT", inside + trailing + "\r\n2. c \r\n");
  std::string want =
      "#MMPI FORM R and answer keys.\r\n\r\n" + wrapped_bytes(inside) + "\r\n2. c\r\n";
  std::memset(tables.answers, ' ', sizeof tables.answers);
  testing::internal::CaptureStdout();
  EXPECT_EQ(write_report(), report_status::done);
  EXPECT_EQ(out_finish(), 0);
  EXPECT_TRUE(testing::internal::GetCapturedStdout() == want);
}

// Each item lists the scales that key it, in scale order, whatever bytes
// their answers are; only a space keys nothing.  Item 1 is keyed by every
// scale, the next ones by one or two each, the scales where the row is
// read as two overlapping words among them.
TEST(WriteReport, ScaleLinesOfEachItem) {
  scratch_dir dir;
  in_dir here(dir.path);
  write_key_files(dir.path);
  write_file("TEST.TXT", "1. a\r\n2. b\r\n3. c\r\n4. d\r\n5. e\r\n");
  std::memset(tables.answers, ' ', sizeof tables.answers);
  const char all[] =
      "TF\0\xa0\x7f\x80!~\x01"
      "5.\xffTF";
  for (int scale = 1; scale < scale_count; ++scale) tables.answers[1][scale] = all[scale - 1];
  tables.answers[2][14] = 'T';
  tables.answers[3][7] = 'F';
  tables.answers[3][8] = 'T';
  tables.answers[4][1] = 'F';
  tables.answers[0][3] = 'T';  // row 0 is never listed, nor column 0
  tables.answers[5][0] = 'T';
  std::string want = "#MMPI FORM R and answer keys.\r\n\r\n1. a\r\n";
  for (int scale = 1; scale < scale_count; ++scale) {
    want += scale_names[scale];
    want += '\t';
    want += all[scale - 1];
    want += "\r\n";
  }
  want += "\r\n2. b\r\nL\tT\r\n\r\n3. c\r\nMfM\tF\r\nMfF\tT\r\n\r\n4. d\r\nF\tF\r\n\r\n5. e\r\n";
  testing::internal::CaptureStdout();
  EXPECT_EQ(write_report(), report_status::done);
  EXPECT_EQ(out_finish(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), want);
}

}  // namespace
