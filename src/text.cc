// The DOS-text reader.
//
// The file is read a block of sys_block_size bytes at a time into one
// static buffer, after whose last byte of text stands a LF that is not
// text, so that a scan for a LF stops at the block's end without counting.
// Two files read at once part the buffer, each reading half a block.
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
#include "tables.h"

namespace {

constexpr char ctrl_z = 26;
const char byte_order_mark[] = "\xef\xbb\xbf";

// What a file that is no plain text begins with (its first bytes, any
// case of its letters), what it is, and how to save it as plain text.
struct file_kind {
  const char *start;
  const char *kind;
  const char *how;
};
const char in_notepad[] = "in Notepad: Save As, Encoding \"ANSI\"";
const char in_its_program[] = "in its program: Save As, \"Plain Text\"";
const char in_office[] = "in its program: Save As, \"Plain Text\", or \"CSV\" for a spreadsheet";
const file_kind other_kinds[] = {
    {"\xff\xfe", "UTF-16 text", in_notepad},
    {"\xfe\xff", "UTF-16 text", in_notepad},
    {"{\\rtf", "rich text (RTF)", in_its_program},
    {"PK\x03\x04", "a word processor's or spreadsheet's file (.docx, .xlsx or .odt)", in_office},
    {"\xd0\xcf\x11\xe0", "a Word or Excel file (.doc or .xls)", in_office},
    {"%PDF", "a PDF", in_its_program},
    {"<html", "a web page (HTML)", in_its_program},
    {"<!doc", "a web page (HTML)", in_its_program},
};

// Whether the N bytes at S begin with START, ignoring ASCII case.
bool begins_with(const char *s, std::size_t n, const char *start) {
  std::size_t len = std::strlen(start);
  return n >= len && sys_same_ignoring_case(s, len, start);
}

// Appends the texts of PARTS to TO, which has room for SIZE bytes.
void join(char *to, std::size_t size, const char *const *parts, std::size_t count) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < count; ++i)
    for (const char *c = parts[i]; *c != '\0' && n + 1 < size; ++c) to[n++] = *c;
  to[n] = '\0';
}

// Tells, for the missing file NAME, a file in its folder whose name is
// NAME's but for spaces, a "(1)", a "_" for the dot or an added extension,
// as a file saved or copied on Windows gets.  Returns whether there was
// one.
struct near_miss {
  const char *base;  // NAME's last part
  char found[64];
  const char *extension;  // where the added extension begins in found, or null
};

// Whether ENTRY, with spaces, parentheses, digits (the names asked for
// have none) and one last extension dropped and "_" read as ".", is M's
// base ignoring case; notes it in M.
bool is_near_miss(const char *entry, void *data) {
  near_miss *m = static_cast<near_miss *>(data);
  std::size_t len = std::strlen(entry), base = std::strlen(m->base);
  if (len >= sizeof m->found || (len == base && begins_with(entry, len, m->base))) return false;
  char name[sizeof m->found];
  std::size_t n = 0, dot = 0;
  for (std::size_t i = 0; i < len; ++i) {
    char c = entry[i] == '_' ? '.' : entry[i];
    if (c == ' ' || c == '(' || c == ')' || is_digit(static_cast<unsigned char>(c))) continue;
    name[n++] = c;
    if (c == '.' && n > base) dot = n - 1;
  }
  bool whole = n == base && begins_with(name, n, m->base);
  if (!whole && !(dot == base && begins_with(name, dot, m->base))) return false;
  std::memcpy(m->found, entry, len + 1);
  m->extension = nullptr;
  for (const char *c = m->found; !whole && *c != '\0'; ++c)
    if (*c == '.') m->extension = c;
  return true;
}

bool tell_near_miss(const char *name) {
  near_miss m = {};
  m.base = name;
  for (const char *c = name; *c != '\0'; ++c)
    if (*c == '/' || *c == sys_path_separator) m.base = c + 1;
  if (!sys_list_folder(name, is_near_miss, &m) || m.found[0] == '\0') return false;
  bool ext = m.extension != nullptr;
  const char *parts[] = {"not here, but ",
                         m.found,
                         " is: rename it ",
                         m.base,
                         ext ? " (Windows may hide the " : "",
                         ext ? m.extension : "",
                         ext ? ")" : ""};
  char message[200];
  join(message, sizeof message, parts, sizeof parts / sizeof *parts);
  report_failure(name, message);
  return true;
}

// The minimum block: a byte order mark must fit in the first one, also in
// half the block.
static_assert(sys_block_size >= 7, "half a block must hold a byte order mark");

// One input file: its handle (-1: none), its name, for messages, and where
// it stands in its block.
struct text_file {
  int handle;
  const char *name;
  char *block;              // its block, with room for the LF after it
  std::size_t size;         // the bytes a block holds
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
};

// The reader: the block, whole or parted between two files, the file of
// the current slot, which the calls read, and that of the other.
struct text_reader {
  char block[sys_block_size + 1];
  text_file file;
  text_file other;
  bool split;
  int current;
};
text_reader reader;

// Reports the failure REASON of the current file, once.  Returns text_status::error.
text_status failed(const char *reason) {
  text_file *f = &reader.file;
  report_failure(f->name, reason);
  f->read_failed = true;
  return text_status::error;
}

// The same, for the system's error ERR.
text_status failed(int err) { return failed(sys_error_text(err)); }

// Makes sure that the block holds unread text.  Returns text_status::more,
// text_status::end or text_status::error.
text_status fill() {
  text_file *f = &reader.file;
  if (f->pos < f->end) return text_status::more;
  if (f->last_block) return text_status::end;
  int err;
  char *block = f->block;
  std::ptrdiff_t got = sys_read(f->handle, block, f->size, &err);
  if (got < 0) {
    f->last_block = true;
    f->pos = f->end = f->next_lf = block;
    return failed(err);
  }
  std::size_t n = static_cast<std::size_t>(got);
  f->block_offset = f->file_offset;
  f->file_offset += static_cast<sys_offset>(n);
  if (n < f->size) f->last_block = true;
  char *stop = block + n;
  if (void *z = std::memchr(block, ctrl_z, n)) {
    f->after_z = static_cast<char *>(z) + 1;
    f->after_end = block + n;
    f->more_after = !f->last_block;
    stop = static_cast<char *>(z);
    n = static_cast<std::size_t>(stop - block);
    f->last_block = true;
  }
  // Whether the text so far ends inside a line with text: the block's last
  // byte other than CR tells, if it has one.
  for (char *p = stop; p > block;) {
    --p;
    if (*p == '\r') continue;
    f->text_in_line = *p != '\n';
    break;
  }
  block[n] = '\n';
  f->pos = block;
  f->end = block + n;
  f->next_lf = static_cast<char *>(std::memchr(block, '\n', n + 1));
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
// text_status::more when there is some; otherwise text_status::line_end
// when the text ended after a line without a LF, text_status::end, or
// text_status::error.
text_status more_of_line() {
  text_file *f = &reader.file;
  text_status got = fill();
  if (got == text_status::more && f->next_lf < f->pos)
    f->next_lf = static_cast<char *>(
        std::memchr(f->pos, '\n', static_cast<std::size_t>(f->end - f->pos) + 1));
  if (got == text_status::end && f->in_line) {
    f->in_line = false;
    return text_status::line_end;
  }
  return got;
}

}  // namespace

void text_split(bool two) { reader.split = two; }

void text_use(int slot) {
  if (slot == reader.current) return;
  text_file file = reader.file;
  reader.file = reader.other;
  reader.other = file;
  reader.current = slot;
}

bool text_open(char *name) {
  text_file *f = &reader.file;
  int err;
  f->handle = sys_open(name, &err);
  if (f->handle < 0) {
    if (!sys_lists_folders || !sys_no_file(err) || !tell_near_miss(name)) report_error(name, err);
    return false;
  }
  // Parted, slot 0 has the first half of the block and slot 1 the rest,
  // each with room for its LF.
  constexpr std::size_t half = (sys_block_size - 1) / 2;
  f->size = reader.split ? half : sys_block_size;
  f->block = reader.block + (reader.split && reader.current == 1 ? half + 1 : 0);
  f->name = name;
  f->pos = f->end = f->next_lf = f->block;
  f->last_block = false;
  f->in_line = false;
  f->read_failed = false;
  f->block_offset = f->file_offset = 0;
  f->text_in_line = false;
  f->after_z = f->after_end = nullptr;
  if (fill() == text_status::error) {
    sys_close(f->handle, &err);
    f->handle = -1;
    return false;
  }
  for (const file_kind &k : other_kinds) {
    if (!begins_with(f->pos, static_cast<std::size_t>(f->end - f->pos), k.start)) continue;
    const char *parts[] = {k.kind, ", which no DOS program reads; save it again as plain text (",
                           k.how, ")"};
    char message[200];
    join(message, sizeof message, parts, sizeof parts / sizeof *parts);
    report_failure(name, message);
    sys_close(f->handle, &err);
    f->handle = -1;
    return false;
  }
  if (f->end - f->pos >= 3 && std::memcmp(f->pos, byte_order_mark, 3) == 0) f->pos += 3;
  return true;
}

text_status text_read(const char **bytes, std::size_t *len) {
  text_file *f = &reader.file;
  for (;;) {
    text_status got = more_of_line();
    if (got != text_status::more) return got;
    char *pos = f->pos;
    if (pos == f->next_lf) {
      f->pos = pos + 1;
      f->in_line = false;
      return text_status::line_end;
    }
    if (*pos == '\r') {
      f->pos = pos + 1;
      continue;
    }
    char *stop = f->next_lf;
    if (void *cr = std::memchr(pos, '\r', static_cast<std::size_t>(stop - pos)))
      stop = static_cast<char *>(cr);
    *bytes = pos;
    *len = static_cast<std::size_t>(stop - pos);
    f->pos = stop;
    f->in_line = true;
    return text_status::more;
  }
}

text_status text_skip_line() {
  text_file *f = &reader.file;
  for (;;) {
    text_status got = more_of_line();
    if (got != text_status::more) return got;
    if (f->next_lf < f->end) {
      f->pos = f->next_lf + 1;
      f->in_line = false;
      return text_status::line_end;
    }
    for (char *p = f->pos; !f->in_line && p < f->end; ++p) f->in_line = *p != '\r';
    f->pos = f->end;
  }
}

text_status find_item_line(const char **bytes, std::size_t *len, sys_count *passed) {
  for (;;) {
    text_status got = text_read(bytes, len);
    if (got == text_status::line_end) ++*passed;
    if (got != text_status::line_end && got != text_status::more) return got;
    if (got == text_status::more) {
      if (is_digit(static_cast<unsigned char>(**bytes))) return text_status::more;
      got = text_skip_line();
      if (got == text_status::error) return text_status::error;
      if (got == text_status::line_end) ++*passed;
    }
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
  text_file *f = &reader.file;
  text_status got = fill();
  *text = f->pos;
  *len = static_cast<std::size_t>(f->end - f->pos);
  return got;
}

void text_skip(std::size_t n) { reader.file.pos += n; }

sys_offset text_offset(const char *byte) {
  const text_file *f = &reader.file;
  return f->block_offset + (byte - f->block);
}

text_status text_after_ctrl_z(const char **bytes, std::size_t *len, bool *mid_line) {
  text_file *f = &reader.file;
  *mid_line = f->text_in_line;
  if (f->after_z == nullptr) return text_status::end;
  while (f->after_z == f->after_end) {
    if (!f->more_after) return text_status::end;
    int err;
    std::ptrdiff_t got = sys_read(f->handle, f->block, f->size, &err);
    if (got < 0) {
      f->more_after = false;
      return failed(err);
    }
    f->more_after = static_cast<std::size_t>(got) == f->size;
    f->after_z = f->block;
    f->after_end = f->block + got;
    f->pos = f->end = f->next_lf = f->block;
  }
  *bytes = f->after_z;
  *len = static_cast<std::size_t>(f->after_end - f->after_z);
  f->after_z = f->after_end;
  return text_status::more;
}

text_status text_reread(sys_offset from, const char *at, char *scratch, std::size_t size,
                        void (*take)(const char *, std::size_t)) {
  text_file *f = &reader.file;
  int err;
  if (from < f->block_offset) {
    if (!sys_seek(f->handle, from, &err))
      return err == sys_no_seek ? failed("line too long") : failed(err);
    for (sys_offset left = f->block_offset - from; left > 0;) {
      std::size_t want =
          left < static_cast<sys_offset>(size) ? static_cast<std::size_t>(left) : size;
      std::ptrdiff_t got = sys_read(f->handle, scratch, want, &err);
      if (got < 0) return failed(err);
      if (static_cast<std::size_t>(got) < want) return failed("file shrank while read");
      take_text(scratch, scratch + want, take);
      left -= static_cast<sys_offset>(want);
    }
    if (!sys_seek(f->handle, f->file_offset, &err)) return failed(err);
    from = f->block_offset;
  }
  take_text(f->block + (from - f->block_offset), at, take);
  return text_status::more;
}

text_status text_seek(sys_offset at) {
  text_file *f = &reader.file;
  f->in_line = false;
  // Blocks of a few KiB, as on DOS, are read again.
  if (sys_block_size >= 4096 && at >= f->block_offset &&
      at <= f->block_offset + (f->end - f->block)) {
    char *to = f->block + (at - f->block_offset);
    if (to != f->pos)
      f->next_lf =
          static_cast<char *>(std::memchr(to, '\n', static_cast<std::size_t>(f->end - to) + 1));
    f->pos = to;
    return text_status::more;
  }
  int err;
  if (!sys_seek(f->handle, at, &err)) return failed(err);
  f->file_offset = at;
  f->last_block = false;
  f->pos = f->end = f->next_lf = f->block;
  f->after_z = nullptr;
  return text_status::more;
}

bool text_close() {
  text_file *f = &reader.file;
  int err;
  bool closed = sys_close(f->handle, &err);
  f->handle = -1;
  if (!closed && !f->read_failed) report_error(f->name, err);
  return closed;
}
