// The report writer.
//
// "TEST.TXT" is read a line at a time, in the pieces the reader hands out;
// the k-th line that starts with a digit is item k, whatever number it
// carries, and only the first report_item_count of them are read.  Any
// other line is skipped to its LF unseen.  An item's text goes to
// print_wrapped as it arrives, except for a run of whitespace, which is
// held until the line shows whether more text follows it (then it is
// written) or the line ends (then it is dropped).  That run is the one
// thing held whose size the input decides; it lives in one block from
// sys_grow.

#include "report.h"

#include <cstring>

#include "error.h"
#include "out.h"
#include "sys.h"
#include "tables.h"
#include "text.h"

namespace {

const char title[] = "#MMPI FORM R and answer keys.";

// The whitespace read since the item's last other byte, and its block.
char *blanks;
std::size_t blanks_length;
std::size_t blanks_size;

// Appends the N bytes at S to the held whitespace, doubling its block as it
// fills, or growing it just enough when memory is short.  Returns false
// when memory ran out.
bool hold_blanks(const char *s, std::size_t n) {
  if (n == 0) return true;
  if (n > blanks_size - blanks_length) {
    std::size_t need = blanks_length + n;
    if (need < n) return false;
    std::size_t size = blanks_size > 128 ? blanks_size : 128;
    while (size < need && size <= static_cast<std::size_t>(-1) / 2) size *= 2;
    void *grown = size >= need ? sys_grow(blanks, size) : nullptr;
    if (grown == nullptr) grown = sys_grow(blanks, size = need);
    if (grown == nullptr) return false;
    blanks = static_cast<char *>(grown);
    blanks_size = size;
  }
  std::memcpy(blanks + blanks_length, s, n);
  blanks_length += n;
  return true;
}

// Finds the next item line.  Returns text_piece with its first piece in
// *BYTES and *LEN, text_end, or text_error.
int find_item(const char **bytes, std::size_t *len) {
  for (;;) {
    int got = text_read(bytes, len);
    if (got != text_line_end && got != text_piece) return got;
    if (got == text_piece) {
      if (is_digit(static_cast<unsigned char>(**bytes))) return text_piece;
      if (text_skip_line() == text_error) return text_error;
    }
  }
}

// Writes the item line whose first piece is the LEN bytes at BYTES,
// without its trailing whitespace, reading the rest of it.  Returns
// text_line_end, text_error, or 1 after reporting that its whitespace
// outgrew memory.
int write_item_text(const char *name, const char *bytes, std::size_t len) {
  blanks_length = 0;
  for (;;) {
    std::size_t text = len;
    while (text > 0 && is_space(static_cast<unsigned char>(bytes[text - 1]))) --text;
    if (text > 0) {
      print_wrapped(blanks, blanks_length);
      blanks_length = 0;
      print_wrapped(bytes, text);
    }
    if (!hold_blanks(bytes + text, len - text)) {
      report(name, "line too long");
      return 1;
    }
    int got = text_read(&bytes, &len);
    if (got != text_piece) {
      if (got == text_line_end) print_wrapped_end();
      return got;
    }
  }
}

// Writes "NAME\tANSWER" for every scale that keys ITEM.
void write_scale_lines(int item) {
  for (int scale = 1; scale < scale_count; ++scale) {
    char answer = answer_table[item][scale];
    if (answer == ' ') continue;
    char line[8];
    std::size_t n = std::strlen(scale_names[scale]);
    std::memcpy(line, scale_names[scale], n);
    line[n] = '\t';
    line[n + 1] = answer;
    out_line(line, n + 2);
  }
}

}  // namespace

int write_report() {
  char name[] = "TEST.TXT";
  if (!text_open(name)) return 1;
  out_line(title, sizeof title - 1);
  int status = 0;
  int item = 1;
  for (; item <= report_item_count; ++item) {
    const char *bytes;
    std::size_t len;
    int got = find_item(&bytes, &len);
    if (got == text_piece) {
      out_newline();
      got = write_item_text(name, bytes, len);
    }
    if (got != text_line_end) {
      status = got == text_end ? 0 : 1;
      break;
    }
    write_scale_lines(item);
  }
  if (item > report_item_count) out_newline();
  if (!text_close() && status == 0) status = -1;
  return status;
}
