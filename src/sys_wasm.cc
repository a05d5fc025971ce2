// The system layer in WebAssembly, for the browser page: the files are the
// ones the user chose, which the page's script holds, so open, read, write
// and close are the script's (imported from the module "env"); memory is
// the module's own.
//
// The script finds a name as the POSIX layer does (the exact name, else the
// one file equal to it ignoring ASCII case, rewriting NAME; several give
// sys_ambiguous), reads whole transfers, and takes what is written to
// standard output and standard error.  Its errors are the POSIX numbers
// below, which it must use alike.  The block of sys_grow starts at the
// end of the module's data, __heap_base, and grows the memory in 64 KiB
// pages, up to the limit the link sets.

#include <cstddef>
#include <cstdint>

#include "sys.h"

extern "C" {
extern unsigned char __heap_base;

#define ITEMKEYS_IMPORT(name) __attribute__((import_module("env"), import_name(name)))
ITEMKEYS_IMPORT("open") int js_open(char *name, int *err);
ITEMKEYS_IMPORT("read") std::ptrdiff_t js_read(int h, char *buf, std::size_t n, int *err);
ITEMKEYS_IMPORT("write") int js_write(int h, const char *buf, std::size_t n, int *err);
ITEMKEYS_IMPORT("close") int js_close(int h, int *err);
#undef ITEMKEYS_IMPORT
}

namespace {

// The error numbers the script gives, with the POSIX systems' numbers.
enum : int {
  err_noent = 2,
  err_io = 5,
  err_badf = 9,
  err_nomem = 12,
  err_acces = 13,
  err_isdir = 21,
  err_nospc = 28,
  err_pipe = 32,
};

constexpr std::size_t page_size = 64 * 1024;

}  // namespace

void sys_start() {}

int sys_open(char *name, int *err) { return js_open(name, err); }

std::ptrdiff_t sys_read(int h, char *buf, std::size_t n, int *err) { return js_read(h, buf, n, err); }

bool sys_write(int h, const char *buf, std::size_t n, int *err) { return js_write(h, buf, n, err) != 0; }

bool sys_close(int h, int *err) { return js_close(h, err) != 0; }

bool sys_not_open(int err) { return err == err_badf; }

// The one block always starts at __heap_base, so it grows in place.
void *sys_grow(void *, std::size_t n) {
  std::uintptr_t base = reinterpret_cast<std::uintptr_t>(&__heap_base);
  std::size_t have = __builtin_wasm_memory_size(0) * page_size;
  if (n > have - base) {
    std::size_t more = (n - (have - base) + page_size - 1) / page_size;
    if (__builtin_wasm_memory_grow(0, more) == static_cast<std::size_t>(-1)) return nullptr;
  }
  return &__heap_base;
}

const char *sys_error_text(int err) {
  switch (err) {
    case 0:
      return "Success";
    case sys_ambiguous:
      return "several files match ignoring case";
    case err_noent:
      return "No such file or directory";
    case err_badf:
      return "Bad file descriptor";
    case err_nomem:
      return "Cannot allocate memory";
    case err_acces:
      return "Permission denied";
    case err_isdir:
      return "Is a directory";
    case err_nospc:
      return "No space left on device";
    case err_pipe:
      return "Broken pipe";
    default:
      return "Input/output error";
  }
}
