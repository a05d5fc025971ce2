// Findings: the rules of findings.def, and the one writer of them.
#ifndef ITEMKEYS_FINDINGS_H_
#define ITEMKEYS_FINDINGS_H_

#include <cstddef>

#include "sys.h"

enum class severity : unsigned char { error, warning, note };

enum class rule : unsigned char {
#define RULE(name, level, message) name,
#include "findings.def"
#undef RULE
};

// The values of a message's fields: %1 %2 %3, %a %b, %s %t, and %w, the
// LEAD_LEN bytes at LEAD.
struct finding_values {
  sys_count n[3] = {};
  unsigned char b[2] = {};
  const char *s[2] = {};
  const char *lead = nullptr;
  std::size_t lead_len = 0;
};

// Where a finding is: the file's name, the line (0: the whole file), and
// the line's text as the listing reads it (LEN bytes at TEXT).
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
// file), or a JSON object of file, line, severity, rule, message and text
// (line and text null for a whole file; bytes from 128 on as \u00NN); each
// ended by the system's line end.
void report(const finding_place &at, rule r, const finding_values &v);

// Whether an error or a warning was written since findings_start.
bool findings_serious();

#endif  // ITEMKEYS_FINDINGS_H_
