// The system layer in WebAssembly, for the browser page: the files are the
// ones the user chose, which the page's script holds, so open, read, seek,
// write and close are the script's (imported from the module "env").
//
// The script finds a name as the POSIX layer does (the exact name, else the
// one file of its folder equal to it ignoring ASCII case, rewriting NAME;
// several give sys_ambiguous), tells a folder by the files chosen in it,
// reads whole transfers, and takes what is written to
// standard output and standard error.  Its errors are the POSIX numbers
// of sys_bare.h, whose texts sys_bare.cc gives.

#include <cstddef>

#include "sys.h"
#include "sys_bare.h"

extern "C" {
#define ITEMKEYS_IMPORT(name) __attribute__((import_module("env"), import_name(name)))
ITEMKEYS_IMPORT("open") int js_open(char *name, int *err);
ITEMKEYS_IMPORT("read") std::ptrdiff_t js_read(int h, char *buf, std::size_t n, int *err);
ITEMKEYS_IMPORT("seek") int js_seek(int h, double offset, int *err);
ITEMKEYS_IMPORT("write") int js_write(int h, const char *buf, std::size_t n, int *err);
ITEMKEYS_IMPORT("close") int js_close(int h, int *err);
ITEMKEYS_IMPORT("folder") int js_folder(const char *path, int *err);
#undef ITEMKEYS_IMPORT
}

void sys_start() {}

int sys_open(char *name, int *err) { return js_open(name, err); }

// The page and node hand the module chosen files, not a folder to list
// (sys_lists_folders).
bool sys_list_folder(const char *, bool (*)(const char *, void *), void *) { return false; }

bool sys_no_file(int err) { return err == err_noent; }

bool sys_is_folder(const char *path, int *err) { return js_folder(path, err) != 0; }

std::ptrdiff_t sys_read(int h, char *buf, std::size_t n, int *err) {
  return js_read(h, buf, n, err);
}

// The offset goes as a double, which holds every offset up to 2^53 exactly
// and needs no BigInt in the script.
bool sys_seek(int h, sys_offset offset, int *err) {
  return js_seek(h, static_cast<double>(offset), err) != 0;
}

bool sys_write(int h, const char *buf, std::size_t n, int *err) {
  return js_write(h, buf, n, err) != 0;
}

bool sys_close(int h, int *err) { return js_close(h, err) != 0; }
