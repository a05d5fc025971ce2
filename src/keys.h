// Answer-key loading: the fourteen key files into tables.answers.
#ifndef ITEMKEYS_KEYS_H_
#define ITEMKEYS_KEYS_H_

#include <cstddef>

#include "tables.h"
#include "text.h"

// Reads KEY.F ... KEY.L in scale order into tables.answers, which must be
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
// NAME, which has room for key_name_size bytes (tables.h).
void key_file_name(int scale, char *name);

// Reads the next line of the open input file with read_line and, if it is
// a key line whose item is below item_rows, sets that item's entry of
// COLUMN (item_rows bytes) to its answer.  Returns read_line's result.
text_status read_key_line(char *column);

// Read the key lines of the open input file to its end into COLUMN, as
// read_key_line does for each.  read_key_lines is the plain loop over
// read_key_line; scan_key_lines scans blocks in place and keys exactly the
// same, faster, with the build's fastest block scan; scan_key_lines_portable
// does the same with the scan that every build has, so that both scans are
// tested on one machine.  All return text_status::end, or text_status::error
// after a failed read (reported).
text_status read_key_lines(char *column);
text_status scan_key_lines(char *column);
text_status scan_key_lines_portable(char *column);

// The block scan with SSE2 (keys_scan_sse2.cc), wherever the compiler
// targets it (every x86-64), unless the build asks for the portable scan
// alone with ITEMKEYS_PORTABLE_SCAN.
#if defined(__SSE2__) && !defined(ITEMKEYS_PORTABLE_SCAN)
#define ITEMKEYS_SCAN_SSE2 1

// Keys the lines of the 64 bytes at P, the start of a line after at least
// four bytes of text, in COLUMN.  Returns the count of bytes judged: up to
// the end of the last line that ends there, or to the start of the first
// line it leaves; 0 when it judges none.
std::size_t key_chunk_sse2(char *column, const unsigned char *p);
#endif

#endif  // ITEMKEYS_KEYS_H_
