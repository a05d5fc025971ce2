// The system layer: the few things itemkeys needs from the system it runs
// on.  One implementation file per system (sys_posix.cc, sys_windows.cc,
// sys_dos.cc, sys_wasm.cc), chosen by the build, with sys_libc.cc for what
// the two that stand on a C library share and sys_bare.cc for what the two
// without one share; no other file of the tool includes a system header.
//
// Errors are ints: the system's own error number (errno on POSIX and
// Windows, mapped to the same numbers on DOS), or one of the sys_ codes
// below.  sys_error_text turns any of them into words.
#ifndef ITEMKEYS_SYS_H_
#define ITEMKEYS_SYS_H_

#include <cstddef>
#include <cstdint>

// Input is read a block of sys_block_size bytes at a time, and the listing
// leaves in writes of up to sys_out_size bytes: large on systems with
// memory to spare, small in the 64 KiB of a DOS .COM.  A build may set
// either (ITEMKEYS_BLOCK_SIZE, ITEMKEYS_OUT_SIZE), down to a few bytes, so
// that tests of small inputs reach the ends of blocks and buffers.
#if !defined(ITEMKEYS_BLOCK_SIZE) && defined(ITEMKEYS_DOS)
#define ITEMKEYS_BLOCK_SIZE 512
#elif !defined(ITEMKEYS_BLOCK_SIZE)
#define ITEMKEYS_BLOCK_SIZE (256 * 1024)
#endif
#if !defined(ITEMKEYS_OUT_SIZE) && defined(ITEMKEYS_DOS)
#define ITEMKEYS_OUT_SIZE 512
#elif !defined(ITEMKEYS_OUT_SIZE)
#define ITEMKEYS_OUT_SIZE (64 * 1024)
#endif
constexpr std::size_t sys_block_size = ITEMKEYS_BLOCK_SIZE;
constexpr std::size_t sys_out_size = ITEMKEYS_OUT_SIZE;
static_assert(sys_out_size >= 1, "the output buffer needs room for a byte");

// A position in a file, in bytes from its start.
using sys_offset = std::int64_t;

// A count of the bytes or lines of one file.  DOS's FAT keeps files below
// 4 GiB, so 32 bits do there.
#ifdef ITEMKEYS_DOS
using sys_count = std::uint32_t;
#else
using sys_count = std::uint64_t;
#endif

// What ends a line of a message on standard error: the system's own line
// end.
#if defined(ITEMKEYS_DOS) || defined(_WIN32)
constexpr char sys_message_end[] = "\r\n";
#else
constexpr char sys_message_end[] = "\n";
#endif

// Whether "/" begins an option too ("/CHECK" for --check, "/?" for
// --help), and options are taken whatever their case, as MS-DOS and
// Windows take their commands' switches.
#if defined(ITEMKEYS_DOS) || defined(_WIN32)
constexpr bool sys_slash_options = true;
#else
constexpr bool sys_slash_options = false;
#endif

// Whether --json is there: not on MS-DOS, where no program would read it
// and the segment has no room to spare.
#ifdef ITEMKEYS_DOS
constexpr bool sys_json = false;
#else
constexpr bool sys_json = true;
#endif

// Whether --score is there: everywhere unless the build leaves it out
// with ITEMKEYS_NO_SCORE, as the MS-DOS build does: the segment has no
// room for it (docs/HACKING.md tells what it would cost).
#ifdef ITEMKEYS_NO_SCORE
constexpr bool sys_score = false;
#else
constexpr bool sys_score = true;
#endif

// Whether --help and --version write their texts: everywhere unless the
// build leaves them out with ITEMKEYS_NO_HELP, as the page's module does:
// the page never asks for them, and has no room for them.
#ifdef ITEMKEYS_NO_HELP
constexpr bool sys_help = false;
#else
constexpr bool sys_help = true;
#endif

// The byte that parts a folder's name from the name of a file in it; '/'
// serves on MS-DOS and Windows too.
#if defined(ITEMKEYS_DOS) || defined(_WIN32)
constexpr char sys_path_separator = '\\';
#else
constexpr char sys_path_separator = '/';
#endif

// Whether the N bytes at S are the string WORD, ignoring the case of ASCII
// letters.
inline bool sys_same_ignoring_case(const char *s, std::size_t n, const char *word) {
  for (std::size_t i = 0; i < n; ++i) {
    char a = s[i], b = word[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (b == '\0' || a != b) return false;
  }
  return word[n] == '\0';
}

// Whether a folder's name that ends with C needs sys_path_separator before
// the name of a file in it: not after a separator, nor after the colon of
// a drive ("B:").
inline bool sys_needs_separator(char c) {
  if (c == '/') return false;
  if (sys_path_separator == '\\') return c != '\\' && c != ':';
  return true;
}

// Handles of standard output and standard error.
constexpr int sys_stdout = 1;
constexpr int sys_stderr = 2;

// An error of the tool's own: no file of the name, but several that match
// it ignoring case.
constexpr int sys_ambiguous = -1;

// An error of the tool's own: the handle cannot seek (a pipe, a terminal).
constexpr int sys_no_seek = -2;

#ifdef ITEMKEYS_DOS
// MS-DOS gives a program its command line as one text, the command tail
// in its PSP: splits it at whitespace into *ARGV, the program's name
// first.  Returns the count.
int sys_dos_arguments(char ***argv);
#endif

// Gives back the folder's name ARG as it was typed.  On Windows the C
// runtime reads a backslash before a quote as a quote, so "MY KEYS\"
// arrives as MY KEYS": a last '"' becomes the backslash it was.  Elsewhere
// ARG stays.
#ifdef _WIN32
void sys_folder_argument(char *arg);
#else
inline void sys_folder_argument(char *) {}
#endif

// Prepares standard output to take bytes as they stand (binary mode where
// the system would translate line ends).  Called once, first.
void sys_start();

// Opens NAME, relative to the current directory, for reading bytes as they
// stand.  NAME is tried as it is; where the system tells names apart by
// case and no file of that exact name exists, the one entry of its folder
// (the current one, or the part of NAME before its last separator, taken
// as it stands) whose name equals NAME's last part ignoring ASCII case is
// opened instead, as MS-DOS would find it, and that part of NAME is
// rewritten to that spelling (it has the same length).  Several
// such entries give sys_ambiguous.  An entry that leads to no file (a
// symbolic link to nothing) counts as none.  Returns a handle, or -1 with *ERR set.
int sys_open(char *name, int *err);

// Whether a missing file's near names are looked for in its folder: not in
// the page, whose script hands the module the files chosen, nor on MS-DOS,
// whose 8.3 names leave no room for an added extension.
#if defined(__wasm__) || defined(ITEMKEYS_DOS)
constexpr bool sys_lists_folders = false;
#else
constexpr bool sys_lists_folders = true;
#endif

// Calls SEE with the name of each entry of the folder that the path NAME
// is in (the current one, or the part of NAME before its last separator),
// and DATA, until SEE returns true or the entries end.  Returns false when
// the folder cannot be listed.
bool sys_list_folder(const char *name, bool (*see)(const char *entry, void *data), void *data);

// Whether ERR says that no file has the name asked for.
bool sys_no_file(int err);

// Whether PATH, relative to the current directory, names a folder, whose
// files sys_open can open as PATH, a separator and their names.  Returns
// true, or false with *ERR set: the system's error for "not a directory"
// when PATH names something else, or the error that kept it from telling.
bool sys_is_folder(const char *path, int *err);

// Reads from handle H into BUF until N bytes are read or the file ends,
// retrying interrupted and short reads.  Returns the count (less than N only
// at the end of the file), or -1 with *ERR set.
std::ptrdiff_t sys_read(int h, char *buf, std::size_t n, int *err);

// Writes the N bytes at BUF to handle H, retrying interrupted and short
// writes.  Returns true, or false with *ERR set.
bool sys_write(int h, const char *buf, std::size_t n, int *err);

// Moves the read position of handle H to OFFSET bytes from the file's
// start, so that the next sys_read reads from there.  Returns true, or
// false with *ERR set: sys_no_seek when H is no file that can seek, and
// the system's error when the seek failed.
bool sys_seek(int h, sys_offset offset, int *err);

// Closes handle H.  Returns true, or false with *ERR set.
bool sys_close(int h, int *err);

// Whether ERR says that the handle was not open at all.
bool sys_not_open(int err);

// The system's text for the error ERR.
const char *sys_error_text(int err);

#endif  // ITEMKEYS_SYS_H_
