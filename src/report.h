// The report writer: "TEST.TXT" and answer_table into the listing.
#ifndef ITEMKEYS_REPORT_H_
#define ITEMKEYS_REPORT_H_

#include <cstddef>

// The listing's lines hold at most wrap_width characters before CR LF.
constexpr std::size_t wrap_width = 79;

// Opens "TEST.TXT", writes the title line, then for items 1 to
// report_item_count an empty line, the k-th line that starts with a digit
// (trailing whitespace dropped) wrapped by print_wrapped, and one line
// "NAME\tANSWER" per scale that keys item k; after the last item one more
// empty line.  A file with fewer item lines ends the listing after its last
// one.  Returns the result of closing the file (0, or -1 if the close
// failed), or 1 when it could not be opened or read (reported).
int write_report();

// Returns the length of the first line that print_wrapped makes of the LEN
// bytes at TEXT: all of them when LEN <= wrap_width; otherwise up to and
// including the last whitespace at window positions 1 to wrap_width - 1, or
// wrap_width when there is none there.  Looks at no byte past the window.
std::size_t wrap_line_length(const char *text, std::size_t len);

// Writes the LEN bytes at TEXT as lines of at most wrap_width characters,
// each followed by CR LF, cut where wrap_line_length says.  The lines joined
// give back TEXT exactly.  An empty text gives one empty line.
void print_wrapped(const char *text, std::size_t len);

#endif  // ITEMKEYS_REPORT_H_
