/* The C library functions that the WebAssembly build needs and has no
   library for: memchr, memcpy, memmove and memset here (memcmp, strlen,
   strcat and memchr_plain are in bare_libc.c).  Built with
   -mbulk-memory, memcpy, memmove and memset are single instructions
   (memory.copy, memory.fill), so they cannot turn back into calls of
   themselves.

   memchr, which finds every line end, compares sixteen bytes at a time
   with WebAssembly's 128-bit SIMD (which every current browser runs; this
   file alone is built with -msimd128), four such vectors a step while no
   byte matches.  The plain loop (memchr_plain, in bare_libc.c) is its
   reference and takes the last bytes, fewer than sixteen. */

#include <stddef.h>
#include <stdint.h>
#include <wasm_simd128.h>

#ifndef __wasm_bulk_memory__
#error "wasm_libc.c needs -mbulk-memory: without it memcpy and memset would call themselves"
#endif

/* In bare_libc.c: the plain loop, one byte at a time. */
void *memchr_plain(const void *s, int c, size_t n);

/* memchr_plain, sixteen bytes at a time.  A load never reaches past the
   N bytes. */
void *memchr(const void *s, int c, size_t n) {
  const unsigned char *p = (const unsigned char *)s;
  v128_t pattern = wasm_i8x16_splat((int8_t)c);
  for (; n >= 64; n -= 64, p += 64) {
    v128_t a = wasm_i8x16_eq(wasm_v128_load(p), pattern);
    v128_t b = wasm_i8x16_eq(wasm_v128_load(p + 16), pattern);
    v128_t d = wasm_i8x16_eq(wasm_v128_load(p + 32), pattern);
    v128_t e = wasm_i8x16_eq(wasm_v128_load(p + 48), pattern);
    if (wasm_v128_any_true(wasm_v128_or(wasm_v128_or(a, b), wasm_v128_or(d, e)))) break;
  }
  for (; n >= 16; n -= 16, p += 16) {
    uint32_t found = wasm_i8x16_bitmask(wasm_i8x16_eq(wasm_v128_load(p), pattern));
    if (found != 0) return (void *)(p + __builtin_ctz(found));
  }
  return memchr_plain(p, c, n);
}

void *memcpy(void *dst, const void *src, size_t n) { return __builtin_memcpy(dst, src, n); }

void *memmove(void *dst, const void *src, size_t n) { return __builtin_memmove(dst, src, n); }

void *memset(void *dst, int c, size_t n) { return __builtin_memset(dst, c, n); }
