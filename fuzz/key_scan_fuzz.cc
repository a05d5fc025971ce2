// Any bytes as a key file, placed at or just before the end of a block so
// that their lines also cross it: scan_key_lines, which scans blocks in
// place, and scan_key_lines_portable, the scan of builds without SSE2, must
// key exactly what read_key_lines, the plain loop, keys.  The first byte
// picks the place.
#include <cstring>
#include <string>

#include "fuzz_util.h"
#include "keys.h"
#include "sys.h"
#include "tables.h"
#include "text.h"

namespace {

// LEN bytes of key text: one long line that is no key, then common key
// lines up to the end.
std::string filler(std::size_t len) {
  std::string lines;
  for (unsigned n = 0; n < 64; ++n) lines += std::to_string(100 + n) + ". T\r\n";
  return std::string(len - lines.size() - 1, 'x') + "\n" + lines;
}

// The column that READ keys from the file at PATH; empty when the reader
// refuses the file (UTF-16 text).
std::string keyed(const std::string &path, text_status (*read)(char *)) {
  std::string column(item_rows, ' ');
  std::string name = path;
  if (!text_open(&name[0])) return "";
  FUZZ_CHECK(read(&column[0]) == text_status::end);
  FUZZ_CHECK(text_close());
  return column;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static std::string path = fuzz_dir() + "/KEY.F";
  std::string text;
  // The end of the first block that a filler can reach: the block's own,
  // or in a build with blocks of a few bytes a later one.
  constexpr std::size_t block_end = (600 / sys_block_size + 1) * sys_block_size;
  if (size > 0 && data[0] < 0x80) text = filler(block_end - data[0] % 40);
  if (size > 0) text.append(reinterpret_cast<const char *>(data) + 1, size - 1);
  if (refused_mark(text)) return 0;  // refused by both
  fuzz_write(path, text.data(), text.size());
  std::string want = keyed(path, read_key_lines);
  FUZZ_CHECK(keyed(path, scan_key_lines) == want);
  FUZZ_CHECK(keyed(path, scan_key_lines_portable) == want);
  return 0;
}
