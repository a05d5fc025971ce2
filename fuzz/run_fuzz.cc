// One input split at 0xFE bytes into the fourteen key files and TEST.TXT,
// loaded and listed.  The listing must end every line with CR LF, start with
// the title, and parse back into at most 399 item blocks whose text lines
// fit 79 columns and whose scale lines are exactly those that answer_table
// holds for the item, in scale order.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "keys.h"
#include "report.h"
#include "run.h"

namespace {

const char separator = '\xfe';

std::vector<std::string> split_lines(const std::string &bytes) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t lf; (lf = bytes.find('\n', at)) != std::string::npos; at = lf + 1) {
    FUZZ_CHECK(lf > 0 && bytes[lf - 1] == '\r');
    lines.push_back(bytes.substr(at, lf - 1 - at));
  }
  FUZZ_CHECK(at == bytes.size());
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  // The tool reads the current directory; the fuzzer's own paths are
  // relative to the one it started in.
  static const int start_dir = open(".", O_RDONLY);
  FUZZ_CHECK(start_dir >= 0 && chdir(fuzz_dir().c_str()) == 0);

  const char *bytes = reinterpret_cast<const char *>(data);
  const char *end = bytes + size;
  for (int file = 1; file <= scale_count; ++file) {
    const char *cut = static_cast<const char *>(std::memchr(bytes, separator, static_cast<std::size_t>(end - bytes)));
    if (cut == nullptr || file == scale_count) cut = end;
    std::string name = file < scale_count ? std::string("KEY.") + scale_names[file] : "TEST.TXT";
    fuzz_write(name.c_str(), reinterpret_cast<const std::uint8_t *>(bytes), static_cast<std::size_t>(cut - bytes));
    bytes = cut < end ? cut + 1 : end;
  }

  std::memset(answer_table, ' ', sizeof answer_table);
  FUZZ_CHECK(load_answer_keys());
  std::FILE *out = std::tmpfile();
  FUZZ_CHECK(out != nullptr);
  out_target(out);
  FUZZ_CHECK(write_report() == 0);
  FUZZ_CHECK(out_finish() == 0);
  out_target(nullptr);
  std::vector<std::string> lines = split_lines(fuzz_slurp(out));
  std::fclose(out);
  FUZZ_CHECK(fchdir(start_dir) == 0);

  FUZZ_CHECK(!lines.empty() && lines[0] == "#MMPI FORM R and answer keys.");
  int item = 0;
  std::size_t at = 1;
  while (at < lines.size()) {
    FUZZ_CHECK(lines[at].empty());
    ++at;
    if (at == lines.size()) {
      FUZZ_CHECK(item == report_item_count);  // the closing empty line
      break;
    }
    ++item;
    FUZZ_CHECK(item <= report_item_count);
    std::size_t block_end = at;
    while (block_end < lines.size() && !lines[block_end].empty()) ++block_end;
    std::vector<std::string> scales;
    for (int s = 1; s < scale_count; ++s)
      if (answer_table[item][s] != ' ')
        scales.push_back(std::string(scale_names[s]) + '\t' + answer_table[item][s]);
    FUZZ_CHECK(block_end - at > scales.size());
    std::size_t text_end = block_end - scales.size();
    FUZZ_CHECK(is_digit(static_cast<unsigned char>(lines[at][0])));
    for (std::size_t t = at; t < text_end; ++t) FUZZ_CHECK(lines[t].size() <= wrap_width);
    for (std::size_t s = 0; s < scales.size(); ++s) FUZZ_CHECK(lines[text_end + s] == scales[s]);
    at = block_end;
  }
  return 0;
}
