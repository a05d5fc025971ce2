// The system layer on MS-DOS (2.0 or later), for ITEMKEYS.COM: files
// through the handle calls of int 21h (open, read, seek, write, close).
//
// Limits: one 64 KiB segment (DS = SS), so every pointer is a 16-bit
// offset; a transfer is split into calls of at most max_transfer bytes.
// DOS finds a name whatever its case, so no case search is made and
// sys_ambiguous never arises here.  A write that DOS takes only in part
// means a full disk.

#include <cstddef>
#include <cstdint>

#include "sys.h"
#include "sys_bare.h"

#ifndef __i386__
#error "sys_dos.cc is code for a 386 in real mode: it needs -m16 -march=i386"
#endif

extern "C" {
// The command tail in the PSP (from dos.ld): a length byte, then the text,
// ended by a CR.
extern const unsigned char dos_command_tail[];
}

namespace {

// Longest transfer asked of DOS in one call.
constexpr std::size_t max_transfer = 0xFC00;

// The error number for the DOS error CODE.
int from_dos(unsigned code) {
  switch (code) {
    case 2:  // file not found
    case 3:  // path not found
      return err_noent;
    case 4:
      return err_mfile;
    case 5:   // access denied
    case 32:  // sharing violation
    case 33:  // lock violation
      return err_acces;
    case 6:
      return err_badf;
    case 7:  // memory control blocks destroyed
    case 8:
      return err_nomem;
    case 1:   // invalid function
    case 12:  // invalid access code
      return err_inval;
    case 19:
      return err_rofs;
    default:
      return err_io;
  }
}

// Calls int 21h with AX, BX, CX and DX (DS and ES are already the
// program's segment).  Stores DOS's AX in *OUT; returns true if DOS set
// the carry flag, that is, failed with the error code in *OUT.
bool int21(unsigned ax, unsigned bx, unsigned cx, const void *dx, unsigned *out) {
  bool carry;
  std::uintptr_t d = reinterpret_cast<std::uintptr_t>(dx);
  asm volatile("int $0x21" : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(d), "=@ccc"(carry) : : "memory");
  *out = ax & 0xFFFFu;
  return carry;
}

unsigned chunk(std::size_t n) {
  return static_cast<unsigned>(n < max_transfer ? n : max_transfer);
}

}  // namespace

int sys_dos_arguments(char ***argv) {
  // The tail holds at most 127 bytes, so at most 64 words.
  static char words[128];
  static char *list[66] = {const_cast<char *>("ITEMKEYS")};
  std::size_t n = dos_command_tail[0];
  if (n > 127) n = 127;
  int count = 1;
  bool in_word = false;
  for (std::size_t i = 0; i < n && dos_command_tail[1 + i] != '\r'; ++i) {
    char c = static_cast<char>(dos_command_tail[1 + i]);
    bool blank = c == ' ' || c == '\t';
    words[i] = blank ? '\0' : c;
    if (!blank && !in_word) list[count++] = &words[i];
    in_word = !blank;
  }
  words[n] = '\0';
  list[count] = nullptr;
  *argv = list;
  return count;
}

void sys_start() {}

int sys_open(char *name, int *err) {
  unsigned ax;
  if (int21(0x3D00u, 0, 0, name, &ax)) {
    *err = from_dos(ax);
    return -1;
  }
  return static_cast<int>(ax);
}

// DOS lists no folder for near names (sys_lists_folders).
bool sys_list_folder(const char *, bool (*)(const char *, void *), void *) { return false; }

bool sys_no_file(int err) { return err == err_noent; }

// AX=4300h gives a path's attributes in CX; bit 4 is a folder's.  MS-DOS
// gives none for a drive's root (A:\ or \) or current folder (A:): for
// those AH=36h, the drive's free space, tells whether the drive is there
// (AX=FFFFh: no such drive).
bool sys_is_folder(const char *path, int *err) {
  unsigned ax = 0x4300u, cx = 0;
  std::uintptr_t dx = reinterpret_cast<std::uintptr_t>(path);
  bool carry;
  asm volatile("int $0x21" : "+a"(ax), "+c"(cx), "+d"(dx), "=@ccc"(carry) : : "memory");
  if (!carry) {
    if ((cx & 0x10u) != 0) return true;
    *err = err_notdir;
    return false;
  }
  *err = from_dos(ax & 0xFFFFu);
  unsigned drive = 0;
  if (path[0] != '\0' && path[1] == ':') {
    drive = (static_cast<unsigned>(path[0]) | 0x20u) - 'a' + 1;
    path += 2;
  }
  bool root = *path == '\0' ? drive != 0 : (*path == '\\' || *path == '/') && path[1] == '\0';
  if (!root) return false;
  unsigned bx, cx_free;
  ax = 0x3600u;
  asm volatile("int $0x21" : "+a"(ax), "=b"(bx), "=c"(cx_free), "+d"(drive));
  if ((ax & 0xFFFFu) != 0xFFFFu) return true;
  *err = err_noent;
  return false;
}

std::ptrdiff_t sys_read(int h, char *buf, std::size_t n, int *err) {
  std::size_t done = 0;
  while (done < n) {
    unsigned ax;
    if (int21(0x3F00u, static_cast<unsigned>(h), chunk(n - done), buf + done, &ax)) {
      *err = from_dos(ax);
      return -1;
    }
    if (ax == 0) break;
    done += ax;
  }
  return static_cast<std::ptrdiff_t>(done);
}

bool sys_seek(int h, sys_offset offset, int *err) {
  if (offset < 0 || offset > 0xFFFFFFFF) {
    *err = err_inval;
    return false;
  }
  // AX=4200h: move the position to CX:DX from the start.
  std::uint32_t to = static_cast<std::uint32_t>(offset);
  unsigned ax = 0x4200u, cx = to >> 16, dx = to & 0xFFFFu;
  bool carry;
  asm volatile("int $0x21"
               : "+a"(ax), "+c"(cx), "+d"(dx), "=@ccc"(carry)
               : "b"(static_cast<unsigned>(h))
               : "memory");
  if (carry) {
    *err = from_dos(ax & 0xFFFFu);
    return false;
  }
  return true;
}

bool sys_write(int h, const char *buf, std::size_t n, int *err) {
  while (n > 0) {
    unsigned want = chunk(n);
    unsigned ax;
    if (int21(0x4000u, static_cast<unsigned>(h), want, buf, &ax)) {
      *err = from_dos(ax);
      return false;
    }
    if (ax < want) {
      *err = err_nospc;
      return false;
    }
    buf += want;
    n -= want;
  }
  return true;
}

bool sys_close(int h, int *err) {
  unsigned ax;
  if (int21(0x3E00u, static_cast<unsigned>(h), 0, nullptr, &ax)) {
    *err = from_dos(ax);
    return false;
  }
  return true;
}
