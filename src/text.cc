// The DOS-text reader.
//
// The file is read a block of sys_block_size bytes at a time into one
// static buffer, after whose last byte of text stands a LF that is not
// text, so that a scan for a LF stops at the block's end without counting.
// A Ctrl-Z found in a block ends the text there, and no further block is
// read.  Pieces of a line run up to the next CR or LF or the block's end;
// the next LF is found once per block, with memchr, and kept, so that a
// line full of CRs costs no more than any other.  Memory is the block,
// whatever the lengths of the file and its lines.
//
// Text already passed can be read again, for a caller that could not keep
// it: the offset of a byte in the file is the block's offset plus its place
// in the block.  text_reread hands out what lies in the block from there,
// and reads what lies before the block once more, through the caller's
// buffer, seeking there and back; so a byte is read at most twice when each
// stretch read again starts after the last one ended.

#include "text.h"

#include <cstring>

#include "error.h"

namespace {

constexpr char ctrl_z = 26;
const char byte_order_mark[] = "\xef\xbb\xbf";

// The current input file: its handle (-1: none) and its name, for messages.
int handle = -1;
const char *handle_name;

// The minimum block: a byte order mark must fit in the first one.
static_assert(sys_block_size >= 3, "a block must hold a byte order mark");

// The block being read, with room for the LF after it.
char block[sys_block_size + 1];
char *pos;                // next unread byte
char *end;                // end of the block's text
char *next_lf;            // the first LF at or after pos; end when there is none
bool last_block;          // no block follows this one
bool in_line;             // a piece of the current line has been delivered
bool read_failed;         // a failed read of this file has been reported
sys_offset block_offset;  // the file offset of block[0]
sys_offset file_offset;   // the file offset of the next block
bool text_in_line;        // the bytes so far end with text after the last LF
const char *after_z;      // the bytes after a Ctrl-Z that ended the text, to
const char *after_end;    // after_end (after_z null: no Ctrl-Z)
bool more_after;          // the file goes on after after_end

// Reports the failure REASON of the current file, once.  Returns
// text_status::error.
text_status failed(const char *reason) {
  report_failure(handle_name, reason);
  read_failed = true;
  return text_status::error;
}

// The same, for the system's error ERR.
text_status failed(int err) { return failed(sys_error_text(err)); }

// Makes sure that the block holds unread text.  Returns text_status::more,
// text_status::end or text_status::error.
text_status fill() {
  if (pos < end) return text_status::more;
  if (last_block) return text_status::end;
  int err;
  std::ptrdiff_t got = sys_read(handle, block, sys_block_size, &err);
  if (got < 0) {
    last_block = true;
    pos = end = next_lf = block;
    return failed(err);
  }
  std::size_t n = static_cast<std::size_t>(got);
  block_offset = file_offset;
  file_offset += static_cast<sys_offset>(n);
  if (n < sys_block_size) last_block = true;
  char *stop = block + n;
  if (void *z = std::memchr(block, ctrl_z, n)) {
    after_z = static_cast<char *>(z) + 1;
    after_end = block + n;
    more_after = !last_block;
    stop = static_cast<char *>(z);
    n = static_cast<std::size_t>(stop - block);
    last_block = true;
  }
  // Whether the text so far ends inside a line with text: the block's last
  // byte other than CR tells, if it has one.
  for (char *p = stop; p > block;) {
    --p;
    if (*p == '\r') continue;
    text_in_line = *p != '\n';
    break;
  }
  block[n] = '\n';
  pos = block;
  end = block + n;
  next_lf = static_cast<char *>(std::memchr(pos, '\n', n + 1));
  return n > 0 ? text_status::more : text_status::end;
}

// Hands the bytes from FROM up to TO to TAKE, in runs between CRs.
void take_text(const char *from, const char *to, void (*take)(const char *, std::size_t)) {
  while (from < to) {
    const char *cr =
        static_cast<const char *>(std::memchr(from, '\r', static_cast<std::size_t>(to - from)));
    if (cr == nullptr) cr = to;
    if (cr > from) take(from, static_cast<std::size_t>(cr - from));
    from = cr + 1;
  }
}

// Readies unread text of the current line, finding the next LF.  Returns
// text_status::more when there is some; otherwise text_status::line_end when the text
// ended after a line without a LF, text_status::end, or text_status::error.
text_status more_of_line() {
  text_status got = fill();
  if (got == text_status::more && next_lf < pos)
    next_lf = static_cast<char *>(std::memchr(pos, '\n', static_cast<std::size_t>(end - pos) + 1));
  if (got == text_status::end && in_line) {
    in_line = false;
    return text_status::line_end;
  }
  return got;
}

}  // namespace

bool text_open(char *name) {
  int err;
  handle = sys_open(name, &err);
  if (handle < 0) {
    report_error(name, err);
    return false;
  }
  handle_name = name;
  pos = end = next_lf = block;
  last_block = false;
  in_line = false;
  read_failed = false;
  block_offset = file_offset = 0;
  text_in_line = false;
  after_z = after_end = nullptr;
  if (fill() == text_status::error) {
    sys_close(handle, &err);
    handle = -1;
    return false;
  }
  if (end - pos >= 2 &&
      (std::memcmp(pos, "\xff\xfe", 2) == 0 || std::memcmp(pos, "\xfe\xff", 2) == 0)) {
    report_failure(name,
                   "UTF-16 text, which no DOS program reads; save it again as plain text (in "
                   "Notepad: Save As, Encoding \"ANSI\")");
    sys_close(handle, &err);
    handle = -1;
    return false;
  }
  if (end - pos >= 3 && std::memcmp(pos, byte_order_mark, 3) == 0) pos += 3;
  return true;
}

text_status text_read(const char **bytes, std::size_t *len) {
  for (;;) {
    text_status got = more_of_line();
    if (got != text_status::more) return got;
    if (pos == next_lf) {
      ++pos;
      in_line = false;
      return text_status::line_end;
    }
    if (*pos == '\r') {
      ++pos;
      continue;
    }
    char *stop = next_lf;
    if (void *cr = std::memchr(pos, '\r', static_cast<std::size_t>(stop - pos)))
      stop = static_cast<char *>(cr);
    *bytes = pos;
    *len = static_cast<std::size_t>(stop - pos);
    pos = stop;
    in_line = true;
    return text_status::more;
  }
}

text_status text_skip_line() {
  for (;;) {
    text_status got = more_of_line();
    if (got != text_status::more) return got;
    if (next_lf < end) {
      pos = next_lf + 1;
      in_line = false;
      return text_status::line_end;
    }
    for (char *p = pos; !in_line && p < end; ++p) in_line = *p != '\r';
    pos = end;
  }
}

text_status read_line(char *line, std::size_t size, std::size_t *len) {
  *len = 0;
  for (;;) {
    const char *bytes;
    std::size_t n;
    text_status got = text_read(&bytes, &n);
    if (got != text_status::more) return got;
    if (n > size - *len) n = size - *len;
    std::memcpy(line + *len, bytes, n);
    *len += n;
    if (*len == size) return text_skip_line();
  }
}

text_status text_block(const char **text, std::size_t *len) {
  text_status got = fill();
  *text = pos;
  *len = static_cast<std::size_t>(end - pos);
  return got;
}

void text_skip(std::size_t n) { pos += n; }

sys_offset text_offset(const char *byte) { return block_offset + (byte - block); }

text_status text_after_ctrl_z(const char **bytes, std::size_t *len, bool *mid_line) {
  *mid_line = text_in_line;
  if (after_z == nullptr) return text_status::end;
  while (after_z == after_end) {
    if (!more_after) return text_status::end;
    int err;
    std::ptrdiff_t got = sys_read(handle, block, sys_block_size, &err);
    if (got < 0) {
      more_after = false;
      return failed(err);
    }
    more_after = static_cast<std::size_t>(got) == sys_block_size;
    after_z = block;
    after_end = block + got;
    pos = end = next_lf = block;
  }
  *bytes = after_z;
  *len = static_cast<std::size_t>(after_end - after_z);
  after_z = after_end;
  return text_status::more;
}

text_status text_reread(sys_offset from, const char *at, char *scratch, std::size_t size,
                        void (*take)(const char *, std::size_t)) {
  int err;
  if (from < block_offset) {
    if (!sys_seek(handle, from, &err))
      return err == sys_no_seek ? failed("line too long") : failed(err);
    for (sys_offset left = block_offset - from; left > 0;) {
      std::size_t want =
          left < static_cast<sys_offset>(size) ? static_cast<std::size_t>(left) : size;
      std::ptrdiff_t got = sys_read(handle, scratch, want, &err);
      if (got < 0) return failed(err);
      if (static_cast<std::size_t>(got) < want) return failed("file shrank while read");
      take_text(scratch, scratch + want, take);
      left -= static_cast<sys_offset>(want);
    }
    if (!sys_seek(handle, file_offset, &err)) return failed(err);
    from = block_offset;
  }
  take_text(block + (from - block_offset), at, take);
  return text_status::more;
}

bool text_close() {
  int err;
  bool closed = sys_close(handle, &err);
  handle = -1;
  if (!closed && !read_failed) report_error(handle_name, err);
  return closed;
}
