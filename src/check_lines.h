// The check's reader: the lines of the open file as the listing reads them,
// watched for the CRs that the reader drops.
#ifndef ITEMKEYS_CHECK_LINES_H_
#define ITEMKEYS_CHECK_LINES_H_

#include <cstddef>

#include "sys.h"
#include "tables.h"
#include "text.h"

struct line_watch {
  bool (*starts_line)(const char *, std::size_t);  // whether text starts a line
  sys_count number;                                // the line in hand, from 1
  const char *text;                                // its first bytes, CRs dropped
  std::size_t len;
  char kept[key_line_keep];  // where text is when it is not in the reader's block
  bool marks;                // false only when it holds no dot, slash or digit
  bool longer;               // it is longer than key_line_keep bytes
  bool rest_digits;          // a digit stands past its first key_line_keep bytes
  bool glued;                // a CR alone in it has a line after it, by starts_line
  bool crs_in_first;         // CRs stood inside line 1
  // Line 1's text, when a CR alone in it glued a line on: told once a
  // second line shows that not all line ends are CR alone.
  bool first_glued;
  char first[key_line_keep];
  std::size_t first_len;
  // The text after the last CR alone, up to the next one, while gathered.
  char after_cr[key_line_keep];
  std::size_t after_cr_len;
  bool gathering;
  bool digits_only;      // the line's text so far is digits
  sys_offset piece_end;  // where the last piece ended; -1 at a line's start
};

// Starts watching the open file, whose lines a CR alone glues on when
// STARTS_LINE holds for the text after it.
void watch_start(line_watch *w, bool (*starts_line)(const char *, std::size_t));

// Reads the next line into W: its number, its first key_line_keep bytes,
// whether it goes on past them, and whether a CR alone glued a line on.
// Returns text_status::line_end, or text_status::end or text_status::error
// with the last line still in W.
text_status watch_line(line_watch *w);

// What the text of the open file, read to its end, hides past a Ctrl-Z:
// the line of the Ctrl-Z (0: none), whether text of that line follows it,
// and how many lines after it would start a line by COUNTS.
struct hidden_text {
  sys_count ctrl_z_line;
  bool rest_of_line;
  sys_count lines_after;
  bool in_line;  // the text ends after text of its last line, with no LF
};

// Reads the open file, after W's last line, past the Ctrl-Z that ended its
// text, if one did.  Returns false after a failed
// read (reported).
bool read_hidden(const line_watch *w, bool (*counts)(const char *, std::size_t),
                 hidden_text *hidden);

#endif  // ITEMKEYS_CHECK_LINES_H_
