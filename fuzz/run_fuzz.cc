// One input split at 0xFE bytes into the fourteen key files and TEST.TXT,
// loaded and listed.  The listing must be byte for byte the one that a
// plain reading of the same files makes here: keys parsed from each line's
// first 254 characters, items taken from TEST.TXT's lines that start with a
// digit, trailing whitespace dropped, wrapped whole.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "keys.h"
#include "out.h"
#include "report.h"
#include "tables.h"

namespace {

bool space(char c) { return c == ' ' || (c >= 9 && c <= 13); }
bool digit(char c) { return c >= '0' && c <= '9'; }

// The listing of FILES (fourteen key files, then TEST.TXT), made plainly.
std::string plain_listing(const std::vector<std::string> &files) {
  std::vector<std::string> keys(14, std::string(1000, ' '));
  for (std::size_t s = 0; s < 14; ++s)
    for (std::string line : dos_lines(files[s])) {
      line = line.substr(0, 254);
      std::size_t i = 0;
      unsigned long number = 0;
      for (; i < line.size() && digit(line[i]); ++i)
        number = std::min(1000ul, number * 10 + static_cast<unsigned long>(line[i] - '0'));
      if (i == 0 || i == line.size() || line[i] != '.') continue;
      for (++i; i < line.size() && space(line[i]); ++i) {
      }
      if (i < line.size() && number < 1000) keys[s][number] = line[i];
    }
  std::string out = "#MMPI FORM R and answer keys.\r\n";
  std::size_t item = 0;
  for (std::string line : dos_lines(files[14])) {
    if (line.empty() || !digit(line[0])) continue;
    ++item;
    while (line.size() > 1 && space(line.back())) line.pop_back();
    out += "\r\n" + wrap_whole(line);
    for (std::size_t s = 0; s < 14; ++s)
      if (keys[s][item] != ' ') out += std::string(fuzz_scales[s]) + "\t" + keys[s][item] + "\r\n";
    if (item == 399) return out + "\r\n";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const std::string dir = fuzz_dir() + "/";
  std::vector<std::string> files = fuzz_input_files(data, size);

  // The tool reads the current directory; the fuzzer's own paths are
  // relative to the one it started in.
  static const std::string start = std::filesystem::current_path().string();
  FUZZ_CHECK(chdir(dir.c_str()) == 0);
  fuzz_take_stdout();
  std::memset(tables.answers, ' ', sizeof tables.answers);
  // A file that is no plain text is refused before anything is written.
  bool refused = refused_mark(files[14]), keys_refused = false;
  for (std::size_t s = 0; s < 14; ++s) keys_refused = keys_refused || refused_mark(files[s]);
  FUZZ_CHECK(load_answer_keys() == !keys_refused);
  if (keys_refused) {
    FUZZ_CHECK(chdir(start.c_str()) == 0);
    return 0;
  }
  FUZZ_CHECK(write_report() == (refused ? report_status::failed : report_status::done));
  FUZZ_CHECK(out_finish() == 0);
  std::string listing = fuzz_take_stdout();
  FUZZ_CHECK(chdir(start.c_str()) == 0);
  FUZZ_CHECK(listing == (refused ? "" : plain_listing(files)));
  return 0;
}
