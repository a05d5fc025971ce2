// Any bytes as a file: the lines text_read delivers in pieces are exactly
// the lines of a plain reading of the DOS text, pieces are never empty and
// hold no CR or LF, and read_line with a small buffer gives each line's
// start.
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static std::string path = fuzz_dir() + "/in";
  fuzz_write(path, data, size);
  std::vector<std::string> want =
      dos_lines(std::string(reinterpret_cast<const char *>(data), size));

  std::string name = path;
  if (refused_mark(std::string(reinterpret_cast<const char *>(data), size))) {
    FUZZ_CHECK(!text_open(&name[0]));
    return 0;
  }
  FUZZ_CHECK(text_open(&name[0]));
  std::vector<std::string> got(1);
  const char *piece;
  std::size_t len;
  text_status r;
  bool line_open = false;
  while ((r = text_read(&piece, &len)) != text_status::end) {
    FUZZ_CHECK(r != text_status::error);
    if (r == text_status::line_end) {
      got.emplace_back();
      line_open = false;
      continue;
    }
    std::string s(piece, len);
    FUZZ_CHECK(!s.empty() && s.find_first_of("\r\n") == std::string::npos);
    got.back() += s;
    line_open = true;
  }
  FUZZ_CHECK(!line_open);
  got.pop_back();
  FUZZ_CHECK(text_close());
  FUZZ_CHECK(got == want);

  FUZZ_CHECK(text_open(&name[0]));
  char buf[3];
  for (const std::string &line : want) {
    FUZZ_CHECK(read_line(buf, sizeof buf, &len) == text_status::line_end);
    FUZZ_CHECK(std::string(buf, len) == line.substr(0, sizeof buf));
  }
  FUZZ_CHECK(read_line(buf, sizeof buf, &len) == text_status::end);
  FUZZ_CHECK(text_close());
  return 0;
}
