// Any bytes as a file of answer sheets, scored with fixed keys (the first
// byte picks the codes: T and F, 10 or YN): the scores written must be byte
// for byte those of the plain scorer of tests/plain_scorer.h, and a file
// the tool refuses as no text (UTF-16, or a NUL in its first block) gives
// none.
#include <fcntl.h>

#include <string>

#include "../tests/plain_scorer.h"
#include "findings.h"
#include "fuzz_util.h"
#include "out.h"
#include "score.h"
#include "sys.h"
#include "tables.h"

namespace {

// Scale s keys item s + 1 T and s + 2 F, scale 2 also item 400 F: a key
// past the sheets of most inputs.
key_set fuzz_keys() {
  key_set keys(14);
  for (int s = 0; s < 14; ++s) keys[static_cast<std::size_t>(s)] = {{s + 1, 'T'}, {s + 2, 'F'}};
  keys[2][400] = 'F';
  return keys;
}

// Whether the tool refuses BYTES as no text, by its first block.
bool no_text(const std::string &bytes) {
  if (refused_mark(bytes)) return true;
  std::string first = bytes.substr(0, sys_block_size);
  first = first.substr(0, first.find('\x1a'));
  if (first.compare(0, 3, "\xef\xbb\xbf") == 0) first.erase(0, 3);
  return first.find('\0') != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const std::string path = fuzz_dir() + "/ANSWERS.CSV";
  static const int quiet = open("/dev/null", O_WRONLY);
  static const int saved_stderr = dup(2);
  static const key_set keys = fuzz_keys();
  if (size == 0) return 0;
  const char *const codes[] = {nullptr, "10", "YN"};
  const char *chosen = codes[data[0] % 3];
  std::string sheets(reinterpret_cast<const char *>(data) + 1, size - 1);
  fuzz_write(path, sheets.data(), sheets.size());

  std::memset(tables.answers, ' ', sizeof tables.answers);
  for (std::size_t s = 0; s < 14; ++s)
    for (const auto &[item, answer] : keys[s]) tables.answers[item][s + 1] = answer;
  fuzz_take_stdout();
  std::string name = path;
  // The findings go to /dev/null, the checks' words to the real standard
  // error.
  FUZZ_CHECK(quiet >= 0 && saved_stderr >= 0 && dup2(quiet, 2) == 2);
  findings_start(false);
  int status = score_sheets(&name[0], chosen, false);
  FUZZ_CHECK(dup2(saved_stderr, 2) == 2);
  FUZZ_CHECK(out_finish() == 0);
  std::string got = fuzz_take_stdout();

  bool refused = no_text(sheets);
  FUZZ_CHECK((status == score_trouble) == refused);
  if (refused) {
    FUZZ_CHECK(got.empty());
    return 0;
  }
  plain_scorer plain;
  plain.keys = keys;
  if (chosen != nullptr) plain.codes = chosen;
  plain.words = chosen == nullptr;
  std::string want = plain.scores(sheets);
  if (got != want) {
    std::fprintf(stderr, "tool:\n%s\nplain:\n%s\n", got.c_str(), want.c_str());
    FUZZ_CHECK(got == want);
  }
  return 0;
}
