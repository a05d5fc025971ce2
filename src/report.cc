// The report writer.
//
// "TEST.TXT" is read a line at a time, in the pieces the reader hands out;
// the k-th line that starts with a digit is item k, whatever number it
// carries, and only the first report_item_count of them are read.  Any
// other line is skipped to its LF unseen.  An item's text goes to
// print_wrapped as it arrives, except for a run of whitespace that reaches
// the end of a piece: that is held until the line shows whether more text
// follows it (then it is written) or the line ends (then it is dropped).
// Its first report_held_size bytes are held in memory; a longer run is
// held as its offset in the file alone, and read again from there
// (text_reread) if text follows, so memory stays the buffer.

#include "report.h"

#include <cstring>

#include "out.h"
#include "tables.h"
#include "text.h"
#include "wrap.h"

namespace {

const char title[] = "#MMPI FORM R and answer keys.";

// The whitespace read since the item's last other byte: kept in bytes while
// it fits, else left in the file from offset on; text_reread also reads
// through bytes.
struct held_blanks {
  char bytes[report_held_size];
  std::size_t length;  // how many of bytes hold it
  sys_offset offset;   // the file offset of its first byte
  bool in_file;        // too long for bytes: left in the file
};
held_blanks held;

// Adds the N whitespace bytes at S, of the piece the reader delivered
// last, to the held whitespace.
void hold_blanks(const char *s, std::size_t n) {
  if (n == 0 || held.in_file) return;
  if (held.length == 0) held.offset = text_offset(s);
  if (n > sizeof held.bytes - held.length) {
    held.in_file = true;
    return;
  }
  std::memcpy(held.bytes + held.length, s, n);
  held.length += n;
}

// Writes the held whitespace, which ends just before the byte AT of the
// reader's last piece, as item text, and lets it go.  Returns
// text_status::more, or text_status::error (reported).
text_status write_blanks(const char *at) {
  text_status got = text_status::more;
  if (held.in_file)
    got = text_reread(held.offset, at, held.bytes, sizeof held.bytes, print_wrapped);
  else
    print_wrapped(held.bytes, held.length);
  held.length = 0;
  held.in_file = false;
  return got;
}

// Writes the item line whose first piece is the LEN bytes at BYTES,
// without its trailing whitespace, reading the rest of it.  Returns
// text_status::line_end, or text_status::error (reported).
text_status write_item_text(const char *bytes, std::size_t len) {
  held.length = 0;
  held.in_file = false;
  for (;;) {
    std::size_t before_blanks = len;
    while (before_blanks > 0 && is_space(static_cast<unsigned char>(bytes[before_blanks - 1])))
      --before_blanks;
    if (before_blanks > 0) {
      if ((held.length > 0 || held.in_file) && write_blanks(bytes) == text_status::error)
        return text_status::error;
      print_wrapped(bytes, before_blanks);
    }
    hold_blanks(bytes + before_blanks, len - before_blanks);
    text_status got = text_read(&bytes, &len);
    if (got != text_status::more) {
      if (got == text_status::line_end) print_wrapped_end();
      return got;
    }
  }
}

// Writes "NAME\tANSWER" for every scale that keys ITEM.
void write_scale_lines(int item) {
  for (int scale = 1; scale < scale_count; ++scale) {
    char answer = tables.answers[item][scale];
    if (answer == ' ') continue;
    const char *name = scale_names[scale];
    char line[8];
    std::size_t n = 0;
    for (; name[n] != '\0'; ++n) line[n] = name[n];
    line[n] = '\t';
    line[n + 1] = answer;
    out_line(line, n + 2);
  }
}

}  // namespace

report_status write_report() {
  char name[] = "TEST.TXT";
  if (!text_open(name)) return report_status::failed;
  out_line(title, sizeof title - 1);
  report_status status = report_status::done;
  sys_count passed = 0;
  int item = 1;
  for (; item <= report_item_count; ++item) {
    const char *bytes;
    std::size_t len;
    text_status got = find_item_line(&bytes, &len, &passed);
    if (got == text_status::more) {
      out_newline();
      got = write_item_text(bytes, len);
    }
    if (got != text_status::line_end) {
      if (got == text_status::error) status = report_status::failed;
      break;
    }
    write_scale_lines(item);
  }
  if (item > report_item_count) out_newline();
  if (!text_close() && status == report_status::done) status = report_status::close_failed;
  return status;
}
