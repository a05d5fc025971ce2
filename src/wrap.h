// The streaming line wrapper: an item's text into lines of the listing.
#ifndef ITEMKEYS_WRAP_H_
#define ITEMKEYS_WRAP_H_

#include <cstddef>

// The listing's lines hold at most wrap_width characters before CR LF.
constexpr std::size_t wrap_width = 79;

// Writes the LEN bytes at TEXT as the next bytes of an item's text, in
// lines of at most wrap_width characters, each followed by CR LF.  A line
// is cut once the text is known to go on past a window of wrap_width
// characters: after the last whitespace at window positions 1 to
// wrap_width - 1, which stays at the line's end, or after wrap_width
// characters when there is none.  print_wrapped_end writes the last line
// and readies for the next text.  The lines joined give back the text
// exactly, however it was cut into pieces.  Holds one window.
void print_wrapped(const char *text, std::size_t len);
void print_wrapped_end();

#endif  // ITEMKEYS_WRAP_H_
