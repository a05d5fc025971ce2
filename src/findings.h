// Findings: the rules of findings.def, and the one writer of them.
#ifndef ITEMKEYS_FINDINGS_H_
#define ITEMKEYS_FINDINGS_H_

#include <cstddef>

#include "sys.h"

// A difference (of --compare from the other copy) is serious as an error
// is, and its text has no severity word.
enum class severity : unsigned char { error, warning, note, difference };

enum class rule : unsigned char {
#define RULE(name, level, message) name,
#include "findings.def"
#undef RULE
};

// A field's value, and whether it was given: the writer shows a field that
// its rule's message uses but that was not given as byte 1 and "<%F missing>".
// On DOS and in the page, short of room, every field counts as given: the
// same code is checked on the other systems.
template <typename T>
struct given {
  T v{};
#if defined(ITEMKEYS_DOS) || defined(__wasm__)
  static constexpr bool set = true;
  constexpr given(T x = T{}) : v(x) {}  // NOLINT: given as plain values
#else
  bool set = false;
  constexpr given() = default;
  constexpr given(T x) : v(x), set(true) {}  // NOLINT: given as plain values
#endif
};

// The values of a finding's fields: %1 %2 %3, %a %b, %s %t, and %w, the
// LEAD_LEN bytes at LEAD.
struct finding_values {
  given<sys_count> n[3] = {};
  given<unsigned char> b[2] = {};
  const char *s[2] = {};
  const char *lead = nullptr;
  std::size_t lead_len = 0;
};

// The values of a difference's fields: %1 to %8, %c %d (bytes, shown bare
// as show_byte shows them), %s %t %u, and %o, the other copy's file OTHER
// and line OTHER_LINE (0: none); when HAS_TAIL, the message of the rule
// TAIL, with the same values, ends it after ", and ".
struct difference_values {
  sys_count n[8] = {};
  unsigned char b[2] = {};
  const char *s[3] = {};
  const char *other = nullptr;
  sys_count other_line = 0;
  bool has_tail = false;
  rule tail = {};
};

// Where a finding is: the file's name, the line (0: the whole file), and
// the line's text as the listing reads it (LEN bytes at TEXT; null: not
// kept).
struct finding_place {
  const char *file;
  sys_count line;
  const char *text;
  std::size_t len;
};

// Starts a run of findings: as JSON Lines if JSON, else as text.
void findings_start(bool json);

// Writes the finding of rule R at AT with values V on standard output:
// "FILE:LINE: SEVERITY: MESSAGE" ("FILE: SEVERITY: MESSAGE" for a whole
// file; a difference without "SEVERITY: "), or a JSON object of file,
// line, severity, rule, message and text (line and text null for a whole
// file, text null when not kept), and for a difference other_file and
// other_line (null: none), its texts as out_json_field writes them; each
// ended by the system's line end.
void report(const finding_place &at, rule r, const finding_values &v);
void report(const finding_place &at, rule r, const difference_values &v);

// Whether an error or a warning was written since findings_start.
bool findings_serious();

// Sends the findings written from now on to handle H: standard output
// (findings_start's choice), standard error, or findings_nowhere, where
// they are counted and not written.
constexpr int findings_nowhere = -1;
void findings_to(int handle);

// The count of findings of severity LEVEL written since findings_start.
sys_count findings_count(severity level);

// The count of differences written since findings_start.
sys_count findings_differences();

// Writes that count, in FILES files, on standard error, as
// "itemkeys: 3 differences in 2 files" ("1 difference in 1 file").
void report_difference_count(sys_count files);

#endif  // ITEMKEYS_FINDINGS_H_
