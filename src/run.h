// Run control and the data the whole run shares: the scale names, the
// answer table, the item count, the two character classes, the line
// reader and the listing's output.
#ifndef ITEMKEYS_RUN_H_
#define ITEMKEYS_RUN_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Scale abbreviations by scale index.  The index is the scale's column in
// answer_table and orders both the reading of the key files and the scale
// lines under each item.  Index 0 ("Q") has no key file and is never listed.
constexpr int scale_count = 15;
extern const char *const scale_names[scale_count];

// The answer that each scale scores for each item: row = item number
// (0 to 999), column = scale index.  A space means "not scored"; any other
// byte is the answer as the key file gave it.  Blanked once by the run,
// then written only by load_answer_keys and read only by write_report.
constexpr int item_rows = 1000;
extern char answer_table[item_rows][scale_count];

// The listing covers items 1 to report_item_count.
extern const std::int16_t report_item_count;

// Character classes.  Digit: "0" to "9".  Whitespace: space and bytes 9 to
// 13.  Every other byte, NUL and 128 to 255 included, is neither.
inline bool is_digit(unsigned char c) { return static_cast<unsigned>(c - '0') < 10u; }
inline bool is_space(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }

// Input files are read in blocks of this many bytes.  A line that crosses
// a block's end is gathered by read_line and left to it by a scan of
// peek_text's block.
constexpr std::size_t block_size = 256 * 1024;

// An input file opened by open_text.  Only one is open at a time.
struct text_file;

// Opens NAME, relative to the current directory, for reading as DOS text.
// NAME is tried as it stands; if no entry of that exact name exists, the one
// entry whose name equals it ignoring ASCII case is opened instead, as
// MS-DOS would find it.  On failure prints "itemkeys: NAME: REASON" and
// returns nullptr.
text_file *open_text(const char *name);

// Reads the next line of F.  A line ends at a line feed (not delivered) or at
// the end of the text; every carriage return is dropped wherever it stands,
// and a Ctrl-Z byte ends the text.  At most KEEP bytes of the line are stored
// and the rest of it is skipped unread, so memory grows with min(KEEP, the
// longest line), never with the file.  On success *LINE points at the line's
// bytes and *LEN is their count (NUL is an ordinary byte); they stay valid
// until the next call.  Returns 1 for a line, 0 at the end of the text, and
// -1 when a read failed, after printing "itemkeys: NAME: REASON".
int read_line(text_file *f, const char **line, std::size_t *len, std::size_t keep);

// For a reader that scans the lines of a block itself.  Shows the unread
// text of F's current block, from the start of a line, reading the next
// block when this one is used up: *TEXT points at it and *LEN is its count.
// The byte at (*TEXT)[*LEN] is a LF that is not text, and the 7 bytes after
// it may be read (they mean nothing), so a scan needs no count; a line whose
// LF is that byte goes on in the next block, or is the text's last, and is
// left to read_line.  Returns 1, 0 at the end of the text, or -1 after a
// failed read was reported.
int peek_text(text_file *f, const char **text, std::size_t *len);

// Marks the first N bytes that peek_text showed as read.  N ends a line.
void skip_text(text_file *f, std::size_t n);

// Closes F.  Returns 0, or -1 if the close failed.
int close_text(text_file *f);

// The listing goes through one large buffer to the output stream (standard
// output unless out_target chose another).  out_text writes bytes as they
// stand; out_newline writes the DOS line end, CR LF.  After a write error
// further output is discarded and out_finish reports it.
void out_text(const char *s, std::size_t n);
void out_newline();

// Sends further output to STREAM, which is written through unbuffered.
void out_target(std::FILE *stream);

// Writes what is buffered and checks the stream, as a close-stream check
// does.  Returns 0, or -1 after printing "itemkeys: write error: REASON".
int out_finish();

// Prints "itemkeys: " and MESSAGE on standard error; if ERR is not 0, adds
// ": " and the system's text for it.
void report_error(const char *message, int err);

// The whole run: blank the table, load the keys, write the report.  Returns
// the exit status: 0, 1 after a reported failure, 255 if closing the item
// file failed.
int run_itemkeys();

#endif  // ITEMKEYS_RUN_H_
