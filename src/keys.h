// Answer-key loading: the fourteen key files into answer_table.
#ifndef ITEMKEYS_KEYS_H_
#define ITEMKEYS_KEYS_H_

#include <cstddef>

#include "tables.h"
#include "text.h"

// Reads KEY.F ... KEY.L in scale order into answer_table, which must be
// blank, and sets, for every key line whose item number is 999 or less,
// that item's cell in the scale's column; a later line for the same item
// wins, and every other cell of the column stays a space.  Returns false after a file could not be
// opened, read or closed (the failure is reported; every later file is still opened, so that each
// one that fails is named, but none is read).
bool load_answer_keys();

// What a line keys, as parse_key_line reads it.
enum class key_line {
  keyed,      // an item below item_rows and its answer
  not_key,    // no digit first: a heading, a note, an empty line
  no_dot,     // digits with no "." directly after them
  over_999,   // digits and a dot, the number item_rows or more
  no_answer,  // digits, a dot and nothing but whitespace after it
};

// Reads the LEN bytes at LINE as a key line "%d. %c": a digit first, a
// decimal item number, "." directly after it, optional whitespace, then the
// answer, the first non-whitespace byte after the dot; the rest is ignored.
// Returns what the line keys, checked in the order of key_line; for all
// but not_key sets *ITEM (saturated at item_rows), and for keyed
// *ANSWER_AT, the answer's offset in LINE.  Reads nothing past LINE + LEN.
key_line parse_key_line(const char *line, std::size_t len, unsigned *item, std::size_t *answer_at);

// The name of scale SCALE's key file, "KEY." and the scale's name, into
// NAME, which has room for key_name_size bytes.
constexpr std::size_t key_name_size = 16;
void key_file_name(int scale, char *name);

// Reads the next line of the open input file with read_line and, if it is
// a key line whose item is below item_rows, sets that item's entry of
// COLUMN (item_rows bytes) to its answer.  Returns read_line's result.
text_status read_key_line(char *column);

// Read the key lines of the open input file to its end into COLUMN, as
// read_key_line does for each.  read_key_lines is the plain loop over
// read_key_line; scan_key_lines scans blocks in place and keys exactly the
// same, faster, with the build's fastest block scan (SSE2 on x86-64);
// scan_key_lines_portable does the same with the portable block scan that
// every build has, so that both scans are tested on one machine.  All
// return text_status::end, or text_status::error after a failed read (reported).
text_status read_key_lines(char *column);
text_status scan_key_lines(char *column);
text_status scan_key_lines_portable(char *column);

// For the block scans (keys_scan.cc, keys_scan_sse2.cc).  P is the start of
// a line in the text of a block, shown as text_block shows it, whose end is
// END.  Judges that one line as read_key_line would and sets its key in
// COLUMN; returns the start of the next line, or nullptr when the line must
// be left to read_key_line (it goes on past END, or holds a CR where the
// reader's dropping of it could change the line's key).
const unsigned char *scan_key_line(char *column, const unsigned char *p, const unsigned char *end);

// For the block scans.  Keys the run of the commonest key lines ("123. T"
// and CR LF or LF, the answer above the space) that starts at P, a line's
// start in a block whose text ends at END; returns the start of the first
// line after the run.
const unsigned char *scan_common_lines(char *column, const unsigned char *p,
                                       const unsigned char *end);

#if defined(__x86_64__) || defined(_M_X64)
// SSE2 is part of every x86-64 processor: the block scan that uses it needs
// no test at run time.
#define ITEMKEYS_SCAN_SSE2 1
// Sets the keys of the lines in the LEN bytes at TEXT, shown as text_block
// shows them, in COLUMN.  Returns the length of the lines judged: LEN, or
// the offset of the first line left to read_key_line.
std::size_t scan_key_block_sse2(char *column, const unsigned char *text, std::size_t len);

// For the SSE2 scan.  Whether the line at P, with a word's bytes there, is
// a common key line as scan_common_lines keys them; if so sets its key and
// returns the start of the next line, else nullptr.
const unsigned char *scan_common_key_line(char *column, const unsigned char *p);
#endif

#endif  // ITEMKEYS_KEYS_H_
