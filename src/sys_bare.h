// What the system layers without a C library share (sys_dos.cc,
// sys_wasm.cc): the error numbers they give, each the number that POSIX
// systems give its text, and in sys_bare.cc the texts themselves
// (sys_error_text) and sys_not_open.
#ifndef ITEMKEYS_SYS_BARE_H_
#define ITEMKEYS_SYS_BARE_H_

enum : int {
  err_noent = 2,
  err_io = 5,
  err_badf = 9,
  err_nomem = 12,
  err_acces = 13,
  err_notdir = 20,
  err_isdir = 21,
  err_inval = 22,
  err_mfile = 24,
  err_nospc = 28,
  err_rofs = 30,
  err_pipe = 32,
};

#endif  // ITEMKEYS_SYS_BARE_H_
