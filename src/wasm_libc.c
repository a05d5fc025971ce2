/* The C library functions that the WebAssembly build needs and has no
   library for: memchr, memcpy, memmove and memset here (memcmp, strlen,
   strcat and strcmp are in bare_libc.c).  Built with -mbulk-memory,
   memcpy, memmove and memset are single instructions (memory.copy,
   memory.fill), so they cannot turn back into calls of themselves.

   memchr, which finds every line end, reads eight bytes at a time: a byte
   equal to C shows as a zero byte in the word XOR C repeated, and a word
   holds a zero byte exactly when (w - 0x01..01) & ~w & 0x80..80 is not 0.
   The plain loop is kept beside it (memchr_plain), as its reference and
   for the bytes before the first aligned word and after the last whole
   one. */

#include <stddef.h>
#include <stdint.h>

static const uint64_t ones = 0x0101010101010101u;
static const uint64_t highs = 0x8080808080808080u;

/* The first of the N bytes at S that equals (unsigned char) C, or NULL,
   one byte at a time. */
void *memchr_plain(const void *s, int c, size_t n) {
  const unsigned char *p = (const unsigned char *)s;
  unsigned char b = (unsigned char)c;
  for (; n > 0; --n, ++p)
    if (*p == b) return (void *)p;
  return NULL;
}

/* memchr_plain, a word at a time. */
void *memchr(const void *s, int c, size_t n) {
  const unsigned char *p = (const unsigned char *)s;
  unsigned char b = (unsigned char)c;
  for (; n > 0 && ((uintptr_t)p & 7u) != 0; --n, ++p)
    if (*p == b) return (void *)p;
  uint64_t pattern = ones * b;
  for (; n >= 8; n -= 8, p += 8) {
    uint64_t w;
    __builtin_memcpy(&w, p, 8);
    w ^= pattern;
    if (((w - ones) & ~w & highs) != 0) break;
  }
  return memchr_plain(p, c, n);
}

void *memcpy(void *dst, const void *src, size_t n) { return __builtin_memcpy(dst, src, n); }

void *memmove(void *dst, const void *src, size_t n) { return __builtin_memmove(dst, src, n); }

void *memset(void *dst, int c, size_t n) { return __builtin_memset(dst, c, n); }
