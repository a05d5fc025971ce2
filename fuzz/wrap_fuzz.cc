// Any text through print_wrapped: the lines joined give back the text, none
// is longer than 79, and every line but the last either ends at the last
// whitespace of window positions 1 to 78, or is a full 79-character cut of a
// window that has no whitespace there.
#include <string>

#include "fuzz_util.h"
#include "report.h"
#include "run.h"

namespace {

bool space(char c) { return is_space(static_cast<unsigned char>(c)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);

  std::string want;
  for (std::size_t at = 0, left = size;;) {
    std::size_t n = wrap_line_length(text.data() + at, left);
    FUZZ_CHECK(n <= wrap_width);
    FUZZ_CHECK(n == left || n > 0);
    if (n < left) {
      std::size_t last = 0;
      for (std::size_t b = 1; b < wrap_width; ++b)
        if (space(text[at + b])) last = b;
      FUZZ_CHECK(last > 0 ? n == last + 1 : n == wrap_width);
    }
    want += text.substr(at, n) + "\r\n";
    at += n;
    left -= n;
    if (left == 0) break;
  }

  std::FILE *out = std::tmpfile();
  FUZZ_CHECK(out != nullptr);
  out_target(out);
  print_wrapped(text.data(), text.size());
  FUZZ_CHECK(out_finish() == 0);
  out_target(nullptr);
  FUZZ_CHECK(fuzz_slurp(out) == want);
  std::fclose(out);
  return 0;
}
