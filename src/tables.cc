// The shared tables: the scale names, and the run's tables.
#include "tables.h"

#include <cstring>

// Defines the data shared across the run, a decimal writer and the lookup of invisible or
// word-processor bytes. The lookup scans its table in order and returns the matching entry;
// invisible_length then uses that entry's position to tell hidden sequences from visible ones, so
// the table's order matters.
const char *const scale_names[scale_count] = {
    "Q", "F", "K", "Hs", "D", "Hy", "Pd", "MfM", "MfF", "Pa", "Pt", "Sc", "Ma", "Si", "L",
};

// Static storage starts as zero bytes, not the spaces that mean "not scored".
run_tables tables;

const char hex_digits[33] = "0123456789abcdef0123456789ABCDEF";

std::size_t write_decimal(sys_count n, char *to) {
  char digits[20];
  std::size_t k = sizeof digits;
  // Digits come out last first, so they fill the buffer from its end; testing after the first pass
  // makes 0 give "0".
  do {
    digits[--k] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  std::memcpy(to, digits + k, sizeof digits - k);
  return sizeof digits - k;
}

// The no-break spaces first: 0xA0 alone in Windows text, 0xFF in DOS text.
const byte_sequence invisible_sequences[] = {
    {"\xef\xbb\xbf", "a byte order mark"},
    {"\xc2\xa0", "a no-break space from a word processor"},
    {"\xe2\x80\xaf", "a no-break space from a word processor"},
    {"\xa0", "a no-break space from a word processor"},
    {"\xff", "a no-break space from DOS"},
    {"\xe2\x80\x8b", "a zero-width space"},
    {"\xe2\x80\x8c", "a zero-width space"},
    {"\xe2\x80\x8d", "a zero-width space"},
    {"\xe2\x81\xa0", "a zero-width space"},
    {"\xc2\xad", "a soft hyphen"},
    {"\xad", "a soft hyphen"},
    {"\f", "a form feed (a page break)"},
    {"\x01", "an invisible control character"},
    {"\xe2\x80\xa2", "a bullet from a word processor"},
    {"\xe2\x80\x93", "a dash from a word processor"},
    {"\xe2\x80\x94", "a dash from a word processor"},
    {"\x95", "a bullet from a word processor"},
    {nullptr, nullptr},
};

const byte_sequence *invisible_at(const char *s, std::size_t n) {
  if (n == 0) return nullptr;
  unsigned char u = static_cast<unsigned char>(s[0]);
  for (const byte_sequence *q = invisible_sequences; q->bytes != nullptr; ++q) {
    std::size_t len = std::strlen(q->bytes);
    // This one entry stands for every control byte but tab, LF and form feed: 0x1B, CR and NUL all
    // match it.
    if (q->bytes[0] == '\x01' && (u < 32 || u == 127) && u != '\t' && u != '\n' && u != '\f')
      return q;
    // A sequence cut short by N does not match: E2 80 alone gives null.
    if (n >= len && std::memcmp(s, q->bytes, len) == 0) return q;
  }
  return nullptr;
}

std::size_t invisible_length(const char *s, std::size_t n) {
  const byte_sequence *q = invisible_at(s, n);
  // Entries 0 to 12 show nothing; a bullet, at index 13, gives 0.
  return q != nullptr && q - invisible_sequences < hidden_sequences ? std::strlen(q->bytes) : 0;
}
