// The data the whole run shares: the scale names, the answer table, the
// listing's bounds, the character classes that decide which lines count, and
// the digits every writer of numbers uses.
#ifndef ITEMKEYS_TABLES_H_
#define ITEMKEYS_TABLES_H_

#include <cstddef>
#include <cstdint>

#include "sys.h"

// Scale abbreviations by scale index.  The index is the scale's column in
// answer_table and the order of the key files, of the scale lines under an
// item and of the key sheet.  Index 0 ("Q") has no key file and is never
// listed.
constexpr int scale_count = 15;
extern const char *const scale_names[scale_count];

// The answer that each scale scores for each item: row = item number
// (0 to 999), column = scale index.  A space means "not scored"; any other
// byte is the answer as the key file gave it.  The check and the compare
// keep their own data in the bytes they leave blank.
constexpr int item_rows = 1000;
extern char answer_table[item_rows][scale_count];

// Returns NUMBER, a decimal item number read so far, with DIGIT after it,
// saturated at item_rows, which no item has: a number of any length cannot
// overflow.
inline unsigned add_item_digit(unsigned number, unsigned char digit) {
  number = number * 10 + static_cast<unsigned>(digit - '0');
  return number > item_rows ? static_cast<unsigned>(item_rows) : number;
}

// The listing covers items 1 to report_item_count.
constexpr std::int16_t report_item_count = 399;

// The listing's and the key sheet's lines hold at most wrap_width
// characters before CR LF.
constexpr std::size_t wrap_width = 79;

// A key line is judged by its first key_line_keep characters (a DOS line
// buffer's); the rest of a longer line is skipped unread.
constexpr std::size_t key_line_keep = 254;

// Character classes.  Digit: "0" to "9".  Space (whitespace): space and
// bytes 9 to 13.  Blank: space and tab alone.  Every other byte, NUL and 128
// to 255 included, is none of them.
inline bool is_digit(unsigned char c) { return static_cast<unsigned>(c - '0') < 10u; }
inline bool is_space(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }
inline bool is_blank(unsigned char c) { return c == ' ' || c == '\t'; }
// An ASCII letter, either case.
inline bool is_letter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// Byte sequences that look like nothing or like whitespace, or are typed
// by a word processor where a sign belongs, with their words, the first
// hidden_sequences of them those that show nothing; the table ends with a
// null entry.  invisible_at gives the entry that the N bytes at S begin
// with (a control byte but tab and LF is "an invisible control
// character"), or null; invisible_length the length of a sequence that
// shows nothing there, or 0.
struct byte_sequence {
  const char *bytes;
  const char *words;
};
extern const byte_sequence invisible_sequences[];
constexpr int hidden_sequences = 13;
const byte_sequence *invisible_at(const char *s, std::size_t n);
std::size_t invisible_length(const char *s, std::size_t n);

// The hex digits of 0 to 15, lowercase (hex_digits[V]), then uppercase
// (hex_digits[16 + V]).
extern const char hex_digits[33];

// Writes C at TO (room for 4 bytes) as the check and the key sheet show an
// answer: as it stands from 33 to 126, else as \xNN.  Returns the count.
inline std::size_t show_byte(unsigned char c, char *to) {
  if (c >= 33 && c <= 126) {
    to[0] = static_cast<char>(c);
    return 1;
  }
  to[0] = '\\';
  to[1] = 'x';
  to[2] = hex_digits[c >> 4];
  to[3] = hex_digits[c & 15];
  return 4;
}

// Writes N's decimal digits at TO, which has room for them (20 at most).
// Returns their count.
std::size_t write_decimal(sys_count n, char *to);

#endif  // ITEMKEYS_TABLES_H_
