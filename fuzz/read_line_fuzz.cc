// Any bytes as a file: the lines read_line delivers hold no CR, stop at the
// first Ctrl-Z, and joined with LF give back the text before the Ctrl-Z with
// every CR removed.  With a small KEEP each line is the start of the full one.
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const std::string path = fuzz_dir() + "/in";
  fuzz_write(path.c_str(), data, size);

  std::string text(reinterpret_cast<const char *>(data), size);
  text = text.substr(0, text.find('\x1a'));
  std::string want;
  for (char c : text)
    if (c != '\r') want += c;

  std::vector<std::string> lines;
  for (std::size_t keep : {static_cast<std::size_t>(-1), std::size_t{3}}) {
    text_file *f = open_text(path.c_str());
    FUZZ_CHECK(f != nullptr);
    std::string joined;
    const char *line;
    std::size_t len, count = 0;
    int got;
    while ((got = read_line(f, &line, &len, keep)) > 0) {
      std::string s(line, len);
      FUZZ_CHECK(s.find('\r') == std::string::npos);
      FUZZ_CHECK(s.find('\n') == std::string::npos);
      FUZZ_CHECK(s.find('\x1a') == std::string::npos);
      if (keep == 3) {
        FUZZ_CHECK(count < lines.size());
        FUZZ_CHECK(s == lines[count].substr(0, 3));
      } else {
        lines.push_back(s);
        joined += s + "\n";
      }
      ++count;
    }
    FUZZ_CHECK(got == 0);
    FUZZ_CHECK(close_text(f) == 0);
    if (keep == 3) {
      FUZZ_CHECK(count == lines.size());
    } else {
      FUZZ_CHECK(joined == want || joined == want + "\n");
    }
  }
  return 0;
}
