// What a line's text holds that could key an item or number one: its
// key-like parts.  A key-like part is a number at a word's start (digits,
// and letters that look like them: O o 0, l I 1, Z 2, S 5, B 8, g 9) with
// what stands before it and after it in one of the forms of the grammar's
// table (line_scan.cc), as a lexer's table states its tokens: the key line
// "12. T", and what it would be but for a space, a sign or an invisible
// byte before the number or the dot, a spreadsheet's separator for the
// dot, or no dot at all ("12 T", "12T", "12) F"), or numbers in a row after
// an answer ("F: 12, 14").  A lone answer is T or F
// (either case), True or False, with no letter or digit after it.
#ifndef ITEMKEYS_LINE_SCAN_H_
#define ITEMKEYS_LINE_SCAN_H_

#include <cstddef>

// Which forms find_key_part takes:
//   key     a part a key line could be
//   second  a key after a key: the dot form with a lone answer
//   item    an item line's start: the dot form, digits alone
enum class part_mode : unsigned char { key, second, item };

// What a key-like part is, by its form.
enum class key_form : unsigned char {
  keyed,      // "12. T": as the listing reads a key line, but for a lead
  no_answer,  // "12."
  space_dot,  // "12 . T"
  inside,     // invisible bytes between the number and the dot
  sheet,      // "12,T", "12;T", "12<TAB>T", "\"12\",\"T\"", "T<TAB>12"
  no_dot,     // "12 T", "12T", "12) T"
  alone,      // "12" alone on a line
  lead,       // "- 12. T": signs or invisible bytes before the number
  note,       // "Item 12. T": words before it
  retype,     // "1 2. T": digits before it
  row,        // "False: 12, 14": an answer before a row of numbers
  column,     // a second key after blanks alone (second)
  item_mark,  // "12, text": an item's number, OCR's sign for its dot (item)
};

struct key_part {
  std::size_t start;      // the number's first byte
  std::size_t end;        // the byte after the number
  std::size_t answer_at;  // the answer's first byte (the line's length: none)
  unsigned item;          // the number, letters read as digits, saturated at 1000
  char letter;            // the first letter typed for a digit, or 0
  char sep;               // the separator of a sheet or an item_mark
  key_form form;
};

// Finds the first key-like part of MODE in the LEN bytes at S that starts
// at FROM or later, what stands before it counted from FROM.  Returns false
// when there is none.
bool find_key_part(const char *s, std::size_t len, std::size_t from, part_mode mode,
                   key_part *part);

// The offset of a second lone answer after the answer at S[AT], with only
// signs or whitespace between (the grammar's "s*A"), or 0.
std::size_t second_answer_at(const char *s, std::size_t len, std::size_t at);

// Whether the LEN bytes at S end, but for whitespace, in T or F (either
// case) with no letter before it: the only key-like parts with neither a
// dot nor a digit end so.
bool ends_in_answer(const char *s, std::size_t len);

// The digit that the letter C looks like, or 0.
char digit_for(char c);

// Whether the LEN bytes at S, a line that starts with no digit, are a page
// header: a page number (digits, or a roman numeral) and maybe a count,
// with signs around them ("- 3 -", "[iv]") or the words Page, p. and of,
// in any case; a running title may come first, after a form feed or a wide
// gap.
bool is_page_header(const char *s, std::size_t len);

// The length of the first two words of the LEN bytes at S when one of them
// is "scale" or the first is "KEY." and a name, in any case; else 0.
std::size_t heading_words(const char *s, std::size_t len);

// The scales that the LEN bytes at S name as a heading does, bit S for
// scale S: the name a word of its own in "Scale Hy", "Hy scale" or
// "KEY.Hy" (any case of "scale" and "key").
unsigned scales_named(const char *s, std::size_t len);

#endif  // ITEMKEYS_LINE_SCAN_H_
