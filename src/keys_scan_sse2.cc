// The block scan of key files with SSE2, on x86-64, where every processor
// has it.  keys_scan.cc holds the portable scan and scan_key_line, which
// this one leaves the lines to that it does not judge itself; both must key
// exactly what read_key_line keys.
//
// The text is taken 64 bytes at a time.  Compares make a bit mask of each
// class of byte that a key line is made of (LF, digit, dot, blank = space
// or tab, CR, and answer = any byte above the space), and a few operations
// on the masks judge every line that ends in the 64 bytes at once, with no
// branch on the lines' shapes: the line starts follow from the LFs; adding
// the digits that start a line to the digit mask carries through each
// line's leading number and stops just after it, at the dot of a key line;
// a key line then has its answer one byte on, or two with one blank
// between.  Lines that start with a CR other than CR LF alone, numbers
// followed by a CR, by a dot with no such answer, or of five digits and
// more, are left to scan_key_line.  Every other line keys nothing.  The
// masks depend on the bytes alone, not on the lines before, so that the
// lines of a chunk are keyed independently of each other: for each key line
// only its item (the digits before the dot, up to four, summed in a word
// with two multiplies) and its answer are read.  The next chunk starts
// after the last LF; a line longer than a chunk, the lines of the first
// bytes of a block (a word is read up to three bytes before a line) and of
// its last 64 go to scan_key_line.
//
// Where the lines are of the commonest shape, the runs of them are taken
// before the chunks: two lines "123. T" of one line end at a time, by one
// 16-byte compare of their bytes against the bounds of each; the lines of a
// pair that fails go one at a time to the word tests of keys_scan.cc.
//
// Limits: little-endian, as x86-64 is; no load reaches past the LF that
// ends the block's text.

#include "keys.h"

#ifdef ITEMKEYS_SCAN_SSE2

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tables.h"

namespace {

constexpr std::ptrdiff_t chunk_size = 64;

// The four bytes at P as one number, in the machine's order.
inline std::uint32_t load_le32(const unsigned char *p) {
  std::uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// The bytes of V that equal C, as bits.
inline std::uint64_t bytes_equal(__m128i v, char c) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
}

// The byte masks of the class masks of one chunk.
struct chunk_masks {
  std::uint64_t lf, digit, dot, blank, cr, answer;
};

// Fills M for the 64 bytes at P.
inline void classify(const unsigned char *p, chunk_masks *m) {
  const __m128i zero = _mm_set1_epi8('0');
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i above_space = _mm_set1_epi8(' ' + 1);
  *m = {};
  for (int i = 0; i < 4; ++i) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * i));
    __m128i d = _mm_sub_epi8(v, zero);
    std::uint64_t digit =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, nine), d)));
    std::uint64_t answer =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, above_space), v)));
    int at = 16 * i;
    m->lf |= bytes_equal(v, '\n') << at;
    m->digit |= digit << at;
    m->dot |= bytes_equal(v, '.') << at;
    m->blank |= (bytes_equal(v, ' ') | bytes_equal(v, '\t')) << at;
    m->cr |= bytes_equal(v, '\r') << at;
    m->answer |= answer << at;
  }
}

// For a run of digits that ends just before a byte, given which of the
// four bytes before it are digits of line-leading numbers (bit 3 the
// nearest), the mask of the low nibbles of the run's own digits: those
// from the nearest back to the first that is not one, so that the number
// of an earlier line that ends close before is left out.
constexpr std::uint32_t nibbles[16] = {
    0,          0,          0,          0,          0,          0,          0,          0,
    0x0f000000, 0x0f000000, 0x0f000000, 0x0f000000, 0x0f0f0000, 0x0f0f0000, 0x0f0f0f00, 0x0f0f0f0f,
};

// Sets the keys of the key lines whose dots are the bits of DOTS, in the
// chunk at P with masks M and the digits of line-leading numbers in RUN.
inline void key_lines(char *column, const unsigned char *p, const chunk_masks &m,
                      std::uint64_t run, std::uint64_t dots) {
  char sink;  // the answer of an item above the table
  for (; dots != 0; dots &= dots - 1) {
    unsigned t = static_cast<unsigned>(__builtin_ctzll(dots));
    // The number's digits, right-aligned in a word of four: the digit
    // values, in pairs, then the pairs joined.
    std::uint32_t x = load_le32(p + t - 4) & nibbles[(run << (64 - t)) >> 60];
    x = x * 10 + (x >> 8);
    unsigned item = (x & 0xff) * 100 + ((x >> 16) & 0xff);
    unsigned char answer = p[t + 1 + ((m.blank >> (t + 1)) & 1)];
    *(item < item_rows ? column + item : &sink) = static_cast<char>(answer);
  }
}

// The item of the three digits at P.
inline unsigned three_digits(const unsigned char *p) {
  return static_cast<unsigned>(p[0]) * 100 + static_cast<unsigned>(p[1]) * 10 + p[2] - '0' * 111;
}

// The bounds of each byte of a pair of lines "123. T" and CR LF (row 0),
// or LF (row 1): a digit, the dot, the space, an answer above the space,
// the line end; the two bytes after a pair with LF are free.
alignas(16) constexpr unsigned char pair_low[2][16] = {
    {'0', '0', '0', '.', ' ', '!', '\r', '\n', '0', '0', '0', '.', ' ', '!', '\r', '\n'},
    {'0', '0', '0', '.', ' ', '!', '\n', '0', '0', '0', '.', ' ', '!', '\n', 0, 0},
};
alignas(16) constexpr unsigned char pair_high[2][16] = {
    {'9', '9', '9', '.', ' ', 0xff, '\r', '\n', '9', '9', '9', '.', ' ', 0xff, '\r', '\n'},
    {'9', '9', '9', '.', ' ', 0xff, '\n', '9', '9', '9', '.', ' ', 0xff, '\n', 0xff, 0xff},
};

// Keys the run of pairs of lines "123. T" and CR LF, or LF if LF, at P,
// two in one 16-byte test; returns the start of the first pair that is
// not two such lines.
template <bool lf>
inline const unsigned char *common_pairs(char *column, const unsigned char *p,
                                         const unsigned char *end) {
  constexpr int size = lf ? 7 : 8;
  const __m128i low = _mm_load_si128(reinterpret_cast<const __m128i *>(pair_low[lf]));
  const __m128i high = _mm_load_si128(reinterpret_cast<const __m128i *>(pair_high[lf]));
  if (end - p < 16) return p;
  for (const unsigned char *last = end - 16; p <= last; p += 2 * size) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    __m128i in = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(v, low), v),
                               _mm_cmpeq_epi8(_mm_min_epu8(v, high), v));
    if (_mm_movemask_epi8(in) != 0xffff) break;
    column[three_digits(p)] = static_cast<char>(p[5]);
    column[three_digits(p + size)] = static_cast<char>(p[size + 5]);
  }
  return p;
}

// Keys the run of common lines at P, as scan_common_lines does: two lines
// of three digits at a time where they follow each other, with the line
// end that the last such pair had, else one at a time.
const unsigned char *common_run(char *column, const unsigned char *p, const unsigned char *end) {
  bool lf = false;
  for (;;) {
    const unsigned char *q =
        lf ? common_pairs<true>(column, p, end) : common_pairs<false>(column, p, end);
    if (q == p) {
      q = lf ? common_pairs<false>(column, p, end) : common_pairs<true>(column, p, end);
      if (q != p) lf = !lf;
    }
    // The pair at Q is not two such lines: its lines one at a time.
    for (int i = 0; i < 2; ++i) {
      if (end - q < 8) return q;
      const unsigned char *next = scan_common_key_line(column, q);
      if (next == nullptr) return q;
      q = next;
    }
    p = q;
  }
}

}  // namespace

std::size_t scan_key_block_sse2(char *column, const unsigned char *text, std::size_t len) {
  const unsigned char *p = text;
  const unsigned char *end = text + len;
  while (p - text < 3 && p < end) {
    const unsigned char *next = scan_key_line(column, p, end);
    if (next == nullptr) return static_cast<std::size_t>(p - text);
    p = next;
  }
  // Chunks to take before the word tests are tried again: where they
  // found only a short run, the lines are mostly of other shapes.
  int chunks_left = 0;
  // Whether the last line was longer than a chunk: the next is then taken
  // by scan_key_line too, whose memchr goes faster over long lines.
  bool long_line = false;
  for (;;) {
    if (chunks_left == 0) {
      const unsigned char *run_end = common_run(column, p, end);
      if (run_end - p < chunk_size / 2) chunks_left = 32;
      p = run_end;
    } else {
      --chunks_left;
    }
    if (end - p < chunk_size) break;
    const unsigned char *next;
    if (long_line) {
      next = scan_key_line(column, p, end);
      if (next == nullptr) return static_cast<std::size_t>(p - text);
      long_line = next - p > chunk_size;
      p = next;
      continue;
    }
    chunk_masks m;
    classify(p, &m);
    if (m.lf == 0) {
      next = scan_key_line(column, p, end);
      long_line = true;
    } else {
      unsigned last = 63 - static_cast<unsigned>(__builtin_clzll(m.lf));
      std::uint64_t lines = last == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << last) - 1;
      std::uint64_t starts = (m.lf << 1) | 1;
      std::uint64_t carried = (starts & m.digit) + m.digit;
      std::uint64_t run = m.digit & ~carried;
      std::uint64_t after_run = carried & ~m.digit;
      std::uint64_t dots = after_run & m.dot;
      std::uint64_t keys = dots & ((m.answer >> 1) | ((m.blank >> 1) & (m.answer >> 2)));
      std::uint64_t five = run & (run << 1) & (run << 2) & (run << 3) & (run << 4);
      std::uint64_t exact =
          ((dots & ~keys) | (after_run & m.cr) | (starts & m.cr & ~(m.lf >> 1)) | five) & lines;
      if (exact == 0) {
        key_lines(column, p, m, run, keys & lines);
        next = p + last + 1;
      } else {
        // Up to the start of the first line that scan_key_line must judge.
        unsigned first = static_cast<unsigned>(__builtin_ctzll(exact));
        std::uint64_t before = m.lf & ((std::uint64_t{1} << first) - 1);
        unsigned start = before == 0 ? 0 : 64 - static_cast<unsigned>(__builtin_clzll(before));
        key_lines(column, p, m, run, keys & ((std::uint64_t{1} << start) - 1));
        next = scan_key_line(column, p + start, end);
        if (next == nullptr) return static_cast<std::size_t>(p + start - text);
      }
    }
    if (next == nullptr) return static_cast<std::size_t>(p - text);
    p = next;
  }
  while (p < end) {
    const unsigned char *next = scan_key_line(column, p, end);
    if (next == nullptr) break;
    p = next;
  }
  return static_cast<std::size_t>(p - text);
}

#endif  // ITEMKEYS_SCAN_SSE2
