/* The C string functions that the builds without a C library share, the
   MS-DOS .COM and the WebAssembly module: plain loops, which each build
   compiles so that they cannot turn back into calls of themselves.  The
   copies and fills are each build's own (dos_libc.c, wasm_libc.c), and
   so is the WebAssembly build's memchr, which compares sixteen bytes at a
   time and keeps the plain loop here as its reference. */

#include <stddef.h>

/* The first of the N bytes at S that equals (unsigned char) C, or NULL,
   one byte at a time.  It is the DOS build's memchr. */
void *memchr_plain(const void *s, int c, size_t n) {
  const unsigned char *p = (const unsigned char *)s;
  unsigned char b = (unsigned char)c;
  for (; n > 0; --n, ++p)
    if (*p == b) return (void *)p;
  return NULL;
}

#ifndef __wasm__
void *memchr(const void *s, int c, size_t n) __attribute__((alias("memchr_plain")));
#endif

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
