// The DOS-text reader: input files as MS-DOS wrote them.  A line ends at a
// LF; every CR is dropped wherever it stands, so CR LF and LF read alike;
// a Ctrl-Z byte ends the text; the bytes EF BB BF (a UTF-8 byte order mark)
// at the very start of a file are not text.  Any other byte, NUL and 128 to
// 255 included, is text as it stands.  Lines may be of any length: they are
// handed out in pieces, never held whole.
//
// The calls take no file: they read the file open in the current slot,
// which text_open opens and text_close ends.  There are two slots, so
// that a reader can compare two files as they stream; slot 0 is current
// unless text_use chose another.
#ifndef ITEMKEYS_TEXT_H_
#define ITEMKEYS_TEXT_H_

#include <cstddef>

#include "sys.h"

// Parts the block between slots 0 and 1 if TWO, else gives it whole to
// slot 0, for the files opened after it.  Call with no file open.
void text_split(bool two);

// Makes SLOT (0 or 1) the current slot, which the calls below act on.
void text_use(int slot);

// What the reader's calls return.
enum class text_status {
  error,     // a read failed; it has been reported
  end,       // no further line
  more,      // text was delivered or shown
  line_end,  // the current line has ended
};

// Opens NAME, relative to the current directory, found as sys_open finds it
// (NAME is rewritten to the spelling found, and must stay valid until
// text_close, as messages name it), and reads its first block.  A file
// that starts with FF FE or FE FF is UTF-16, whose lines are no DOS text,
// and is refused.  Returns true, or false after reporting
// "itemkeys: NAME: REASON" (the file is then not open).
bool text_open(char *name);

// Delivers the next piece of the current line: *BYTES and *LEN are a
// non-empty run of its text, valid until the next call.  Returns
// text_status::more; text_status::line_end once the line has ended (at its LF, or at the
// end of the text after a line without one), text_status::end at the start of a
// line when the text has ended, or text_status::error.
text_status text_read(const char **bytes, std::size_t *len);

// Skips the rest of the current line, its LF included, with memchr.
// Returns text_status::line_end, text_status::end when no line was left, or text_status::error.
text_status text_skip_line();

// Finds the next item line of the open file, the next line whose text
// (CRs dropped) starts with a digit, skipping the lines before it, and adds
// the count of lines passed (ended) to *PASSED.  Returns text_status::more
// with the line's first piece in *BYTES and *LEN, text_status::end, or
// text_status::error.
text_status find_item_line(const char **bytes, std::size_t *len, sys_count *passed);

// Reads the next line into LINE, at most SIZE bytes of it; the rest of a
// longer line is skipped unread.  *LEN is the count stored.  Returns
// text_status::line_end for a line, text_status::end, or text_status::error.
text_status read_line(char *line, std::size_t size, std::size_t *len);

// For a reader that scans whole lines in place.  At the start of a line,
// shows the unread text of the current block, reading the next block when
// this one is used up: *TEXT points at it and *LEN is its count.  The byte
// (*TEXT)[*LEN] is a LF that is not text, so a scan for a LF needs no count;
// a line whose LF is that byte goes on in the next block, or is the text's
// last, and is left to the calls above.  Returns text_status::more, text_status::end or
// text_status::error.
text_status text_block(const char **text, std::size_t *len);

// Marks the first N bytes that text_block showed as read.  N must end a
// line.
void text_skip(std::size_t n);

// For a reader that lets text go by and may want it again.  text_offset is
// the offset in the file of BYTE, a byte of the piece that text_read
// delivered last.
sys_offset text_offset(const char *byte);

// Hands the text of the current file from offset FROM, given by
// text_offset, up to the byte AT of the piece that text_read delivered
// last, to TAKE again, in runs with no CR, and leaves the reader where it
// was.  What lies in the current block is taken from there; what lies
// before it is read again from the file through the SIZE bytes at
// SCRATCH.  Returns text_status::more, or text_status::error after
// reporting a failed seek or read, or "line too long" when that text lies
// before the block and the file cannot seek (a pipe).
text_status text_reread(sys_offset from, const char *at, char *scratch, std::size_t size,
                        void (*take)(const char *, std::size_t));

// For a reader that wants what a Ctrl-Z hides.  Once the text has ended
// at a Ctrl-Z, hands out the bytes of the file after it as they stand, in
// runs (*BYTES, *LEN), reading the rest of the file; *MID_LINE tells whether
// the Ctrl-Z stands after text of its line (a byte other than CR since the
// last LF).  Returns text_status::more, text_status::end when there is no
// Ctrl-Z or nothing more, or text_status::error.
text_status text_after_ctrl_z(const char **bytes, std::size_t *len, bool *mid_line);

// For a reader that goes back and forth in a file.  Moves the reader of
// the current file to offset AT, given by text_offset of the first byte of
// a line's text (none before it but CRs), as if the line started there:
// within a block of 4 KiB or more without a read.  Returns text_status::more, or
// text_status::error after reporting a failed seek.
text_status text_seek(sys_offset at);

// Closes the current file.  Returns true, or false after reporting
// "itemkeys: NAME: REASON", unless a failed read of the file was reported
// already: a failure is told once.
bool text_close();

#endif  // ITEMKEYS_TEXT_H_
