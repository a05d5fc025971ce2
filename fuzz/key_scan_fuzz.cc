// Any bytes as a key file, placed at or just before the end of the first
// block so that their lines also cross it: load_answer_keys, which scans
// blocks in place, must key exactly what read_line and parse_key_line key,
// line by line, in the file's column.  The first byte picks the place.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "fuzz_util.h"
#include "keys.h"
#include "run.h"

namespace {

// LEN bytes of key text: one long line that is no key, then common key
// lines up to the end.
std::string filler(std::size_t len) {
  std::string lines;
  for (unsigned n = 0; n < 64; ++n) lines += std::to_string(100 + n) + ". T\r\n";
  return std::string(len - lines.size() - 1, 'x') + "\n" + lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const int start_dir = open(".", O_RDONLY);
  FUZZ_CHECK(start_dir >= 0 && chdir(fuzz_dir().c_str()) == 0);
  static const bool made = [] {
    for (int s = 2; s < scale_count; ++s) fuzz_write((std::string("KEY.") + scale_names[s]).c_str(), nullptr, 0);
    return true;
  }();
  (void)made;

  std::string text;
  if (size > 0 && data[0] < 0x80) text = filler(block_size - data[0] % 40);
  if (size > 0) text.append(reinterpret_cast<const char *>(data) + 1, size - 1);
  fuzz_write("KEY.F", reinterpret_cast<const std::uint8_t *>(text.data()), text.size());

  std::memset(answer_table, ' ', sizeof answer_table);
  FUZZ_CHECK(load_answer_keys());

  char want[item_rows];
  std::memset(want, ' ', sizeof want);
  text_file *f = open_text("KEY.F");
  FUZZ_CHECK(f != nullptr);
  const char *line;
  std::size_t len;
  while (read_line(f, &line, &len, key_line_keep) > 0) {
    unsigned item;
    char answer;
    if (parse_key_line(line, len, &item, &answer) && item < item_rows) want[item] = answer;
  }
  close_text(f);
  FUZZ_CHECK(fchdir(start_dir) == 0);

  for (int item = 0; item < item_rows; ++item) FUZZ_CHECK(answer_table[item][1] == want[item]);
  return 0;
}
