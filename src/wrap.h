// The streaming line wrapper: an item's text into lines of the listing.
#ifndef ITEMKEYS_WRAP_H_
#define ITEMKEYS_WRAP_H_

#include <cstddef>

#include "tables.h"

// Writes the LEN bytes at TEXT as the next bytes of an item's text, in
// lines of at most wrap_width characters, each ended by CR LF;
// print_wrapped_end writes the last line and readies for the next text.
// A line is cut only when the text goes on past its wrap_width characters:
//   - after its last whitespace among characters 2 to wrap_width, which
//     stays at the line's end;
//   - else after wrap_width characters.
// The lines joined give back the text exactly, however it came in pieces.
// Memory: one line.
void print_wrapped(const char *text, std::size_t len);
void print_wrapped_end();

#endif  // ITEMKEYS_WRAP_H_
