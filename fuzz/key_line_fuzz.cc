// Any bytes as a key line: what it keys, or why it keys nothing; an item
// number that matches the line's digits (saturated at 1000) and an answer
// byte taken from the line, the first non-whitespace byte after the dot.  The line is copied to a
// heap block of its exact size, so reading past it is caught.
#include <cstring>
#include <memory>

#include "fuzz_util.h"
#include "keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::unique_ptr<char[]> line(new char[size]);
  if (size > 0) std::memcpy(line.get(), data, size);
  unsigned item = 0;
  std::size_t at = 0;
  key_line got = parse_key_line(line.get(), size, &item, &at);

  std::size_t i = 0;
  unsigned long long number = 0;
  while (i < size && data[i] >= '0' && data[i] <= '9') {
    if (number < 1000000) number = number * 10 + (data[i] - '0');
    ++i;
  }
  bool dot = i > 0 && i < size && data[i] == '.';
  std::size_t a = i + 1;
  while (dot && a < size && (data[a] == ' ' || (data[a] >= 9 && data[a] <= 13))) ++a;
  key_line want = i == 0           ? key_line::not_key
                  : !dot           ? key_line::no_dot
                  : number >= 1000 ? key_line::over_999
                  : a == size      ? key_line::no_answer
                                   : key_line::keyed;

  FUZZ_CHECK(got == want);
  if (got != key_line::not_key) FUZZ_CHECK(item == (number >= 1000 ? 1000 : number));
  if (got == key_line::keyed) FUZZ_CHECK(line[at] == static_cast<char>(data[a]));
  return 0;
}
