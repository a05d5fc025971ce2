// The data the whole run shares: the scale names, the run's tables, the
// listing's bounds, the character classes that decide which lines count,
// and the digits every writer of numbers uses.
#ifndef ITEMKEYS_TABLES_H_
#define ITEMKEYS_TABLES_H_

#include <cstddef>
#include <cstdint>

#include "sys.h"

// Scale abbreviations by scale index.  The index is the scale's column in
// run_tables::answers and the order of the key files, of the scale lines under an
// item and of the key sheet.  Index 0 ("Q") has no key file and is never
// listed.
constexpr int scale_count = 15;
extern const char *const scale_names[scale_count];

// Item numbers 0 to item_rows - 1 are kept (the rows of run_tables::answers).
constexpr int item_rows = 1000;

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

// The size of a key file's name ("KEY." and a scale's name) with its NUL.
constexpr std::size_t key_name_size = 16;

// The rows of the listed items, 0 to report_item_count.
constexpr int listed_rows = report_item_count + 1;

// A line of the file the check reads, as the listing reads it, watched
// for the CRs that the reader drops (check_lines.h reads it).
struct line_watch {
  bool (*starts_line)(const char *, std::size_t);  // whether text starts a line
  sys_count number;                                // the line in hand, from 1
  const char *text;                                // its first bytes, CRs dropped
  std::size_t len;
  char kept[key_line_keep];  // where text is when it is not in the reader's block
  bool marks;                // false only when it holds no dot, slash or digit
  bool longer;               // it is longer than key_line_keep bytes
  bool rest_digits;          // a digit stands past its first key_line_keep bytes
  bool glued;                // a CR alone in it has a line after it, by starts_line
  bool crs_in_first;         // CRs stood inside line 1
  // Line 1's text, when a CR alone in it glued a line on: told once a
  // second line shows that not all line ends are CR alone.
  bool first_glued;
  char first[key_line_keep];
  std::size_t first_len;
  // The text after the last CR alone, up to the next one, while gathered.
  char after_cr[key_line_keep];
  std::size_t after_cr_len;
  bool gathering;
  bool digits_only;      // the line's text so far is digits
  sys_offset piece_end;  // where the last piece ended; -1 at a line's start
};

// The tables of a run.  A run is one listing, key sheet, check, compare or
// scoring, and each uses only its own member (the scoring runs the check
// of the key files first, then loads them as the listing does):
//   - answers: the answer that each scale scores for each item: row =
//     item number (0 to 999), column = scale index.  A space means "not
//     scored"; any other byte is the answer as the key file gave it.
//     Blanked once a run (run.cc), then written by load_answer_keys alone
//     and read by write_report, write_key_sheet or score_sheets.
//   - check: written and read by the check alone.  Its answers are those
//     of the listed items as load_answer_keys would write them (blank for a
//     key file not read whole), blanked by check_key_files and written by
//     check_key_file, which compares the key files by them; keyed_at the
//     line that keyed each listed item last in the key file read (0: none,
//     check_key_file); kept the lines that check_item_file keeps; key_names
//     the key files' names as found, and lines the watcher of the file
//     read (check_key_files, check_files).
//   - compare: both copies' keys of the scale compared, per listed item:
//     the answer (a space: none) and the line that keyed it last; written
//     and read by compare_files alone.
union run_tables {
  char answers[item_rows][scale_count];
  struct {
    char answers[listed_rows][scale_count];
    sys_count keyed_at[listed_rows];
    char kept[3][key_line_keep];
    char key_names[scale_count][key_name_size];
    line_watch lines;
  } check;
  struct {
    char answers[2][listed_rows];
    sys_count lines[2][listed_rows];
  } compare;
};
extern run_tables tables;
static_assert(sizeof(run_tables) == sizeof(char[item_rows][scale_count]),
              "the check and the compare fit in the listing's table");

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
