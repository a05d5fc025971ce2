// Any bytes as a key line: either no key, or an item number that matches the
// line's digits (saturated at 1000) and an answer byte taken from the line,
// the first non-whitespace byte after the dot.  The line is copied to a heap
// block of its exact size, so reading past it is caught.
#include <cstring>
#include <memory>

#include "fuzz_util.h"
#include "keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::unique_ptr<char[]> line(new char[size]);
  if (size > 0) std::memcpy(line.get(), data, size);
  unsigned item = 0;
  char answer = 0;
  bool keyed = parse_key_line(line.get(), size, &item, &answer);

  std::size_t i = 0;
  unsigned long long number = 0;
  while (i < size && data[i] >= '0' && data[i] <= '9') {
    if (number < 1000000) number = number * 10 + (data[i] - '0');
    ++i;
  }
  bool shape = i > 0 && i < size && data[i] == '.';
  std::size_t a = i + 1;
  while (shape && a < size && (data[a] == ' ' || (data[a] >= 9 && data[a] <= 13))) ++a;
  shape = shape && a < size;

  FUZZ_CHECK(keyed == shape);
  if (keyed) {
    FUZZ_CHECK(item == (number >= 1000 ? 1000 : number));
    FUZZ_CHECK(answer == static_cast<char>(data[a]));
  }
  return 0;
}
