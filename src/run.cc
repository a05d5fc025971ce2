// Run control, the shared tables, the line reader and the listing's output.
//
// Input is read in blocks of block_size bytes straight into one static
// buffer, where a LF that is not text follows the block's last byte, so that
// a scan stops at the end without counting.  read_line finds lines with
// memchr.  A line that lies inside a block and has no CR but at its end is
// handed out in place; any other line (one that crosses a block, holds a CR
// elsewhere, or starts a freshly read block) is copied, CRs dropped, into
// one growing buffer, of which read_line stores at most its caller's KEEP
// bytes.  peek_text shows a reader the block itself, to scan lines in place.
// A Ctrl-Z found in a block ends the text there, and no further block is
// read.  At most one input file is open at a time.
//
// Output goes through one static buffer and leaves in writes of
// out_buffer_size bytes to an unbuffered stream.  The first write error is
// remembered with its errno; later output is dropped, and out_finish
// reports the error.
//
// The few things that differ between systems (finding a file whatever the
// case of its name, binary standard output on Windows) are kept together
// under "Platform layer" below.

#include "run.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "keys.h"
#include "report.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

const char *const scale_names[scale_count] = {
    "Q", "F", "K", "Hs", "D", "Hy", "Pd", "MfM", "MfF", "Pa", "Pt", "Sc", "Ma", "Si", "L",
};

char answer_table[item_rows][scale_count];

const std::int16_t report_item_count = 399;

struct text_file {
  std::FILE *fp;
  std::string name;  // as the caller gave it, for messages
  char *pos;         // next unread byte of the block
  char *end;         // end of the block's text
  bool last_block;   // nothing is read after this block
  int read_errno;    // errno of a failed read, or 0
};

namespace {

// Room after a block for its closing LF and the rest of a word read there.
constexpr std::size_t block_slack = 8;
constexpr std::size_t out_buffer_size = 64 * 1024;
constexpr std::size_t short_line = 32;
constexpr char ctrl_z = 26;

std::FILE *open_dos_name(const char *name, bool *ambiguous);
void platform_init();
bool refill(text_file *f);
int fill(text_file *f);
bool has_cr(const char *s, std::size_t n);
void append_without_cr(const char *s, std::size_t n, std::size_t keep);
void out_flush();

// The one input file that may be open, and the block it is read into.
text_file input;
char block[block_size + block_slack];

// A line that could not be handed out in place, CRs dropped.
std::string held;

// The listing's buffer and where it goes.
char out_buffer[out_buffer_size];
std::size_t out_length;
std::FILE *out_stream;  // nullptr: standard output
bool out_wrote;         // anything was passed to the stream
int out_errno;          // errno of the first failed write, or 0
bool out_failed;

// Platform layer --------------------------------------------------------

#ifndef _WIN32
// Windows, like MS-DOS, finds a name whatever its case; elsewhere the
// directory is searched for it.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool same_ignoring_case(const std::string &a, const char *b) {
  std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}
#endif

// Opens NAME in binary mode, so that the reader sees every CR and Ctrl-Z
// itself.  Where names are case-sensitive and NAME does not exist, opens the
// single directory entry that matches it ignoring ASCII case; when several
// do, sets *AMBIGUOUS.  On failure returns nullptr with errno set.
std::FILE *open_dos_name(const char *name, bool *ambiguous) {
  *ambiguous = false;
  std::FILE *fp = std::fopen(name, "rb");
  if (fp != nullptr || errno != ENOENT) return fp;
#ifndef _WIN32
  std::error_code ec;
  std::string match;
  int matches = 0;
  for (std::filesystem::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (same_ignoring_case(entry, name)) {
      match = entry;
      ++matches;
    }
  }
  if (matches == 1) return std::fopen(match.c_str(), "rb");
  *ambiguous = matches > 1;
#endif
  errno = ENOENT;
  return nullptr;
}

void platform_init() {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  std::setvbuf(stdout, nullptr, _IONBF, 0);
}

// Reading ---------------------------------------------------------------

// Reads the next block of F.  Returns false when no text is left.
bool refill(text_file *f) {
  if (f->last_block) return false;
  std::size_t n = std::fread(block, 1, block_size, f->fp);
  if (n < block_size) {
    if (std::ferror(f->fp)) f->read_errno = errno != 0 ? errno : EIO;
    f->last_block = true;
  }
  if (void *z = std::memchr(block, ctrl_z, n)) {
    n = static_cast<std::size_t>(static_cast<char *>(z) - block);
    f->last_block = true;
    f->read_errno = 0;
  }
  block[n] = '\n';
  f->pos = block;
  f->end = block + n;
  return n > 0;
}

// Makes sure that F has unread text in its block.  Returns 1, 0 at the end
// of the text, or -1 after reporting a failed read.
int fill(text_file *f) {
  if (f->pos < f->end || refill(f)) return 1;
  if (f->read_errno == 0) return 0;
  report_error(f->name.c_str(), f->read_errno);
  return -1;
}

// Appends the N bytes at S to the held line, CRs dropped, until it holds
// KEEP bytes.
void append_without_cr(const char *s, std::size_t n, std::size_t keep) {
  while (n > 0 && held.size() < keep) {
    const void *cr = std::memchr(s, '\r', n);
    std::size_t run = cr ? static_cast<std::size_t>(static_cast<const char *>(cr) - s) : n;
    held.append(s, std::min(run, keep - held.size()));
    if (cr == nullptr) break;
    s += run + 1;
    n -= run + 1;
  }
}

// Whether the N bytes at S hold a CR: a plain loop for the short lines of
// a key file, memchr for longer ones.
bool has_cr(const char *s, std::size_t n) {
  if (n > short_line) return std::memchr(s, '\r', n) != nullptr;
  bool cr = false;
  for (std::size_t i = 0; i < n; ++i) cr |= s[i] == '\r';
  return cr;
}

// Output ----------------------------------------------------------------

void out_flush() {
  if (out_length > 0 && !out_failed) {
    std::FILE *stream = out_stream ? out_stream : stdout;
    out_wrote = true;
    errno = 0;
    if (std::fwrite(out_buffer, 1, out_length, stream) != out_length) {
      out_errno = errno != 0 ? errno : EIO;
      out_failed = true;
    }
  }
  out_length = 0;
}

}  // namespace

text_file *open_text(const char *name) {
  bool ambiguous;
  std::FILE *fp = open_dos_name(name, &ambiguous);
  if (fp == nullptr) {
    int err = errno;
    std::string message = name;
    if (ambiguous) message += ": several files match ignoring case";
    report_error(message.c_str(), ambiguous ? 0 : err);
    return nullptr;
  }
  std::setvbuf(fp, nullptr, _IONBF, 0);
  input = text_file{fp, name, block, block, false, 0};
  return &input;
}

int read_line(text_file *f, const char **line, std::size_t *len, std::size_t keep) {
  // The common case: a line inside the block with no CR but at its end is
  // handed out in place.  Any other line, and the first of each block, is
  // gathered in the held line.
  if (f->pos < f->end) {
    char *start = f->pos;
    char *nl = static_cast<char *>(std::memchr(start, '\n', static_cast<std::size_t>(f->end - start)));
    if (nl != nullptr) {
      std::size_t n = static_cast<std::size_t>(nl - start);
      if (n > 0 && start[n - 1] == '\r') --n;
      if (!has_cr(start, n)) {
        f->pos = nl + 1;
        *line = start;
        *len = std::min(n, keep);
        return 1;
      }
    }
  }
  held.clear();
  for (;;) {
    int got = fill(f);
    if (got < 0) return -1;
    if (got == 0) {
      if (held.empty()) return 0;
      break;
    }
    char *start = f->pos;
    std::size_t avail = static_cast<std::size_t>(f->end - start);
    char *nl = static_cast<char *>(std::memchr(start, '\n', avail));
    std::size_t run = nl ? static_cast<std::size_t>(nl - start) : avail;
    f->pos = nl ? nl + 1 : f->end;
    append_without_cr(start, run, keep);
    if (nl != nullptr) break;
  }
  *line = held.data();
  *len = held.size();
  return 1;
}

int peek_text(text_file *f, const char **text, std::size_t *len) {
  int got = fill(f);
  *text = f->pos;
  *len = static_cast<std::size_t>(f->end - f->pos);
  return got;
}

void skip_text(text_file *f, std::size_t n) { f->pos += n; }

int close_text(text_file *f) {
  return std::fclose(f->fp) == 0 ? 0 : -1;
}

void out_text(const char *s, std::size_t n) {
  if (n > out_buffer_size - out_length) {
    out_flush();
    if (n >= out_buffer_size) {
      std::memcpy(out_buffer, s, out_buffer_size);
      out_length = out_buffer_size;
      out_flush();
      out_text(s + out_buffer_size, n - out_buffer_size);
      return;
    }
  }
  std::memcpy(out_buffer + out_length, s, n);
  out_length += n;
}

void out_newline() { out_text("\r\n", 2); }

void out_target(std::FILE *stream) {
  out_flush();
  out_stream = stream;
  out_wrote = false;
  out_errno = 0;
  out_failed = false;
  if (stream != nullptr) std::setvbuf(stream, nullptr, _IONBF, 0);
}

int out_finish() {
  out_flush();
  std::FILE *stream = out_stream ? out_stream : stdout;
  if (!out_failed && (std::fflush(stream) != 0 || std::ferror(stream))) {
    out_errno = errno != 0 ? errno : EIO;
    out_failed = true;
  }
  if (!out_failed) return 0;
  report_error("write error", out_errno);
  return -1;
}

void report_error(const char *message, int err) {
  if (err != 0)
    std::fprintf(stderr, "itemkeys: %s: %s\n", message, std::strerror(err));
  else
    std::fprintf(stderr, "itemkeys: %s\n", message);
}

int run_itemkeys() {
  platform_init();
  std::memset(answer_table, ' ', sizeof answer_table);
  int status;
  if (!load_answer_keys())
    status = 1;
  else
    status = write_report() & 0xff;
  if (out_finish() != 0) return 1;
  // Closing standard output is the last chance to learn that the data did
  // not arrive; a closed descriptor that was never written to is no error.
  errno = 0;
  if (std::fclose(stdout) != 0 && (out_wrote || errno != EBADF)) {
    report_error("write error", errno != 0 ? errno : EIO);
    return 1;
  }
  return status;
}
