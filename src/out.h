// Standard output, through one buffer.  out_line and out_newline end lines
// with CR LF, as DOS text (the listing, the key sheet) has them.
#ifndef ITEMKEYS_OUT_H_
#define ITEMKEYS_OUT_H_

#include <cstddef>

// Writes the N bytes at S as they stand, then the DOS line end, CR LF.
// After a failed write all further output is dropped, so that what arrived
// is a prefix of what was meant; out_finish reports the failure.
void out_line(const char *s, std::size_t n);

// Writes the N bytes at S as they stand.
void out_bytes(const char *s, std::size_t n);

// Writes the N bytes at S as a JSON string, quoted: '"', '\\' and bytes
// below 32 or from 127 on escaped, each byte from 127 on as \u00NN.
void out_json(const char *s, std::size_t n);

// Writes an empty line: the DOS line end alone.
void out_newline();

// Writes what is buffered, then sends what follows to handle H: sys_stdout
// (from the start), or sys_stderr, whose failed writes are ignored, as
// messages' are.
void out_use(int handle);

// Writes what is buffered.  Returns 0, or -1 after reporting
// "itemkeys: write error: REASON" for the first failed write since the last
// call; later output is written again.
int out_finish();

// Closes standard output, the last chance to learn that written data did
// not arrive.  Returns 0, or -1 after reporting "itemkeys: write error:
// REASON".  A standard output that was never open is no error when nothing
// was written to it.
int out_close();

#endif  // ITEMKEYS_OUT_H_
