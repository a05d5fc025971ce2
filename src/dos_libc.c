/* The C library functions that ITEMKEYS.COM needs and links no library
   for: those the core calls (memcpy, memmove, memset, and in
   bare_libc.c, which the build compiles alike, memchr, memcmp, strlen
   and strcat) and those the compiler emits calls to for copies and
   fills (memcpy, memmove, memset, memcmp).  Written in C because in C++ they
   would clash with the library headers' overloads.

   Limits: the program's one segment, so a length is below 0x10000 and
   every pointer is an offset in DS (= ES).  Copies and fills are string
   instructions, which the compiler cannot turn back into calls to these
   functions; the build also compiles this file with -fno-builtin. */

#include <stddef.h>

#ifndef __i386__
#error "dos_libc.c is code for a 386 in real mode: it needs -m16 -march=i386"
#endif

/* Copies N bytes from SRC to DST, which do not overlap.  Returns DST. */
void *memcpy(void *dst, const void *src, size_t n) {
  void *d = dst;
  __asm__ volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
  return dst;
}

/* Copies N bytes from SRC to DST, which may overlap.  Returns DST. */
void *memmove(void *dst, const void *src, size_t n) {
  if (n == 0 || dst == src) return dst;
  if ((const char *)dst < (const char *)src) return memcpy(dst, src, n);
  {
    char *d = (char *)dst + n - 1;
    const char *s = (const char *)src + n - 1;
    __asm__ volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
  }
  return dst;
}

/* Sets the N bytes at DST to (unsigned char) C.  Returns DST. */
void *memset(void *dst, int c, size_t n) {
  void *d = dst;
  __asm__ volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
  return dst;
}
