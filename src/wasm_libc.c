/* The C library functions that the WebAssembly build needs and has no
   library for: those the core calls (memchr, memcpy, memmove, memset,
   memcmp, strlen, strcat, strcmp), which the compiler also emits for copies and
   fills.  Built with -mbulk-memory, memcpy, memmove and memset are single
   instructions (memory.copy, memory.fill), so they cannot turn back into
   calls of themselves.

   memchr, which finds every line end, reads eight bytes at a time: a byte
   equal to C shows as a zero byte in the word XOR C repeated, and a word
   holds a zero byte exactly when (w - 0x01..01) & ~w & 0x80..80 is not 0.
   The plain loop is kept beside it, for the bytes before the first
   aligned word and after the last whole one, and as the reference the
   tests hold it to (memchr_plain). */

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

/* Compares the N bytes at A and B as unsigned chars: <0, 0 or >0. */
int memcmp(const void *a, const void *b, size_t n) {
  const unsigned char *p = (const unsigned char *)a;
  const unsigned char *q = (const unsigned char *)b;
  for (; n > 0; --n, ++p, ++q)
    if (*p != *q) return *p < *q ? -1 : 1;
  return 0;
}

/* The number of bytes before the NUL that ends S. */
size_t strlen(const char *s) {
  const char *p = s;
  while (*p != '\0') ++p;
  return (size_t)(p - s);
}

/* Appends the NUL-ended SRC to the NUL-ended DST.  Returns DST. */
char *strcat(char *dst, const char *src) {
  char *d = dst + strlen(dst);
  while ((*d++ = *src++) != '\0') {
  }
  return dst;
}

/* Compares the NUL-ended A and B as unsigned chars: <0, 0 or >0. */
int strcmp(const char *a, const char *b) {
  const unsigned char *p = (const unsigned char *)a;
  const unsigned char *q = (const unsigned char *)b;
  for (; *p != '\0' && *p == *q; ++p, ++q) {
  }
  return *p < *q ? -1 : *p > *q ? 1 : 0;
}
