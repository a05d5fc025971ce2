// The key scan with SSE2: the lines of 64 bytes of key text judged at once,
// with no branch on their shapes.  It calls nothing of the other scans; the
// lines it leaves, keys_scan.cc judges.
//
// Compares give a bit mask of each class of byte a key line is made of (LF,
// digit, dot, blank = space or tab, CR, answer = any byte above the space):
//   - the line starts are the bytes after the LFs, and the first
//   - adding the digits that start a line to the digit mask carries through
//     the line's leading number and stops just after it
//   - a key line has its dot there, then its answer, or a blank and its answer
//   - a line is left when its number is followed by a CR, or by a dot with no
//     such answer, or has four digits or more, or when it starts with a CR
//     other than CR LF alone
//   - every other line keys nothing
// Only the lines that end in the 64 bytes are judged.
//
// Limits: little-endian, as every x86 is; reads the 64 bytes at the start of
// a line and the 4 bytes before them.

#include "keys.h"

#ifdef ITEMKEYS_SCAN_SSE2

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tables.h"

namespace {

// The bytes of V that equal C, as bits.
inline unsigned bytes_equal(__m128i v, char c) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
}

// The digits of V, as bits.
inline unsigned digits(__m128i v) {
  __m128i value = _mm_sub_epi8(v, _mm_set1_epi8('0'));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(value, _mm_set1_epi8(9)), value)));
}

// The bytes of V above the space, as bits.
inline unsigned above_space(__m128i v) {
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(' ' + 1)), v)));
}

// The index of the highest bit set in M, not 0.
inline unsigned highest_bit(std::uint64_t m) {
  return 63 - static_cast<unsigned>(__builtin_clzll(m));
}

// For the four bytes before a key line's dot, by which of them are digits of
// numbers that start a line (bit 3 the nearest): the bytes of the dot's own
// number of one to three digits, from the nearest back to the first that is
// not one.
constexpr std::uint32_t own_digits[16] = {
    0,          0,          0,          0,          0,          0,          0,          0,
    0xff000000, 0xff000000, 0xff000000, 0xff000000, 0xffff0000, 0xffff0000, 0xffffff00, 0xffffff00,
};

static_assert(item_rows > 999, "an item of three digits has its entry in the column");

}  // namespace

std::size_t key_chunk_sse2(char *column, const unsigned char *p) {
  std::uint64_t lf = 0, digit = 0, dot = 0, blank = 0, cr = 0, answer = 0;
  for (int i = 0; i < 4; ++i) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * i));
    int at = 16 * i;
    lf |= std::uint64_t{bytes_equal(v, '\n')} << at;
    digit |= std::uint64_t{digits(v)} << at;
    dot |= std::uint64_t{bytes_equal(v, '.')} << at;
    blank |= std::uint64_t{bytes_equal(v, ' ') | bytes_equal(v, '\t')} << at;
    cr |= std::uint64_t{bytes_equal(v, '\r')} << at;
    answer |= std::uint64_t{above_space(v)} << at;
  }
  if (lf == 0) return 0;
  unsigned last = highest_bit(lf);
  std::uint64_t lines = last == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << last) - 1;
  std::uint64_t starts = (lf << 1) | 1;
  std::uint64_t carried = (starts & digit) + digit;
  std::uint64_t number = digit & ~carried;
  std::uint64_t after = carried & ~digit;
  std::uint64_t dots = after & dot;
  std::uint64_t keys = dots & ((answer >> 1) | ((blank >> 1) & (answer >> 2)));
  std::uint64_t four = number & (number << 1) & (number << 2) & (number << 3);
  std::uint64_t left = ((dots & ~keys) | (after & cr) | (starts & cr & ~(lf >> 1)) | four) & lines;
  std::size_t judged = last + 1;
  if (left != 0) {
    // Up to the start of the first line left.
    unsigned first = static_cast<unsigned>(__builtin_ctzll(left));
    judged = highest_bit(starts & ((std::uint64_t{2} << first) - 1));
    keys &= (std::uint64_t{1} << judged) - 1;
  }
  for (keys &= lines; keys != 0; keys &= keys - 1) {
    unsigned at = static_cast<unsigned>(__builtin_ctzll(keys));
    // The item, of one to three digits: the four bytes before the dot as
    // one number, low byte first (as on every x86), cut to the digits of the
    // line's own number, then their values joined in pairs (none over 99).
    std::uint32_t x;
    std::memcpy(&x, p + at - 4, sizeof x);
    x = (x ^ 0x30303030) & own_digits[(number << (64 - at)) >> 60];
    x = x * 10 + (x >> 8);
    unsigned item = (x & 0xff) * 100 + ((x >> 16) & 0xff);
    column[item] = static_cast<char>(p[at + 1 + ((blank >> (at + 1)) & 1)]);
  }
  return judged;
}

#endif  // ITEMKEYS_SCAN_SSE2
