// Any text through the streaming print_wrapped, fed in pieces whose sizes
// the input's first bytes choose: the listing must be byte for byte what
// the plain whole-text wrapper, wrap_whole, makes of the text.
#include <string>

#include "fuzz_util.h"
#include "out.h"
#include "wrap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::size_t head = size < 4 ? size : 4;
  std::string text(reinterpret_cast<const char *>(data) + head, size - head);
  fuzz_take_stdout();
  for (std::size_t at = 0, i = 0; at < text.size(); ++i) {
    std::size_t n = head > 0 ? 1 + data[i % head] % 200u : text.size();
    if (n > text.size() - at) n = text.size() - at;
    print_wrapped(text.data() + at, n);
    at += n;
  }
  print_wrapped_end();
  FUZZ_CHECK(out_finish() == 0);
  FUZZ_CHECK(fuzz_take_stdout() == wrap_whole(text));
  return 0;
}
