// The scoring of answer sheets with the keys in tables.answers: raw scale
// scores, one row a sheet, in the sheets' order.
#ifndef ITEMKEYS_SCORE_H_
#define ITEMKEYS_SCORE_H_

#include "sys.h"

// What score_sheets returns.
constexpr int score_clean = 0;     // every sheet scored, no finding but notes
constexpr int score_findings = 1;  // an error or a warning, or keys not proven
constexpr int score_trouble = 2;   // a file could not be read (reported)

// Whether CODES, the text after --codes, names two codes, for True and
// then False: two different printable characters, neither a quote, a
// separator (",", ";"), a space, nor one of "?", "-", "*" and "|", which
// have meanings of their own; letters match either case.
bool score_codes_valid(const char *codes);

// Scores the answer sheets in the file NAME (a path, rewritten to the
// spelling found) with the keys of items 1 to 999 that load_answer_keys
// left in tables.answers, whose bytes it then uses as its own.  CODES names
// the codes for True and False (score_codes_valid), or is null for T, F,
// True and False.  Writes on standard output a header line and a row a
// sheet, as CSV (CR LF), or as JSON Lines if JSON; its findings go to
// standard error through the findings' writer (findings_start already
// called), as text or JSON.  The sheets (the manual's SCORE section):
//   - wide: an id, then an answer a field, fields parted by the first
//     ",", ";" or tab of the first line outside quotes; RFC 4180 quotes;
//   - answer strings: an id, blanks, then an answer a character;
//   - a first line whose answers are mostly no codes is a header;
//   - every sheet has as many answers as the first line.
// Returns score_clean, score_findings, or score_trouble after a failed
// open or read (reported), which wins.  Memory is fixed, whatever the
// number of sheets or the length of a line.
int score_sheets(char *name, const char *codes, bool json);

// Writes on standard error the count of sheets that score_sheets read
// ("itemkeys: 120 sheets scored, 2 with errors, 1 with warnings"), once
// they reached standard output; nothing when it read none.
void score_tell_count();

// Writes on standard error that ERRORS errors and WARNINGS warnings of the
// check in the key files kept the sheets from being scored.
void score_tell_unproven(sys_count errors, sys_count warnings);

#endif  // ITEMKEYS_SCORE_H_
