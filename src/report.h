// The report writer: "TEST.TXT" and answer_table into the listing.
#ifndef ITEMKEYS_REPORT_H_
#define ITEMKEYS_REPORT_H_

#include <cstddef>

// The listing's lines hold at most wrap_width characters before CR LF.
constexpr std::size_t wrap_width = 79;

// Opens "TEST.TXT", reads its first block, writes the title line, then for
// items 1 to report_item_count an empty line, the k-th line that starts
// with a digit (trailing whitespace dropped) wrapped by print_wrapped, and
// one line "NAME\tANSWER" per scale that keys item k; after the last item
// one more empty line.  A file with fewer item lines ends the listing after
// its last one.  Returns 0; -1 if closing the file failed; 1 when it could
// not be opened or read, or a run of blanks outgrew memory.  Every failure
// is reported.
int write_report();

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

#endif  // ITEMKEYS_REPORT_H_
