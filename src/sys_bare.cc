// The error texts of the system layers without a C library, the words
// the C libraries of POSIX systems give for the same numbers.

#include "sys.h"
#include "sys_bare.h"

bool sys_not_open(int err) { return err == err_badf; }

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
    case err_notdir:
      return "Not a directory";
    case err_isdir:
      return "Is a directory";
    case err_inval:
      return "Invalid argument";
    case err_mfile:
      return "Too many open files";
    case err_nospc:
      return "No space left on device";
    case err_rofs:
      return "Read-only file system";
    case err_pipe:
      return "Broken pipe";
    default:
      return "Input/output error";
  }
}
