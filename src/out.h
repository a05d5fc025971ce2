// The listing's output: standard output as DOS text, through one buffer.
#ifndef ITEMKEYS_OUT_H_
#define ITEMKEYS_OUT_H_

#include <cstddef>

// Writes the N bytes at S as they stand, then the DOS line end, CR LF.
// After a failed write, further output is dropped, so what reached the
// output stays a prefix of what was meant; out_finish reports the failure.
void out_line(const char *s, std::size_t n);

// Writes the N bytes at S as they stand.
void out_bytes(const char *s, std::size_t n);

// Writes an empty line: the DOS line end alone.
void out_newline();

// Writes what is buffered.  Returns 0, or -1 after reporting
// "itemkeys: write error: REASON" for the first failed write; output is
// then taken again.
int out_finish();

// Closes standard output, the last chance to learn that written data did
// not arrive.  A standard output that was never open is no error if
// nothing was written to it.  Returns 0, or -1 after reporting
// "itemkeys: write error: REASON".
int out_close();

#endif  // ITEMKEYS_OUT_H_
