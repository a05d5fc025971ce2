// The report writer.
//
// "TEST.TXT" is read a line at a time; the k-th line that starts with a
// digit is item k, whatever number it carries, and only the first
// report_item_count of them are read.  An item's text is held whole, so an
// item line of any length is wrapped whole: memory grows with the longest
// line, never with the file.
//
// Wrapping takes a window of wrap_width characters.  If the window reaches
// the end of the text it is the last line.  Otherwise the line ends at the
// last whitespace in window positions 1 to wrap_width - 1, keeping that
// whitespace at its end; a window with none there is cut after wrap_width
// characters, so an unbroken run comes out in full-width pieces.

#include "report.h"

#include <cstring>

#include "run.h"

namespace {

const char title[] = "#MMPI FORM R and answer keys.";
constexpr std::size_t unlimited = static_cast<std::size_t>(-1);

std::size_t strip_end(const char *text, std::size_t len);
void write_scale_lines(int item);

// Drops trailing whitespace, never looking at the first byte.
std::size_t strip_end(const char *text, std::size_t len) {
  while (len > 1 && is_space(static_cast<unsigned char>(text[len - 1]))) --len;
  return len;
}

void write_scale_lines(int item) {
  for (int scale = 1; scale < scale_count; ++scale) {
    char answer = answer_table[item][scale];
    if (answer == ' ') continue;
    out_text(scale_names[scale], std::strlen(scale_names[scale]));
    char tail[2] = {'\t', answer};
    out_text(tail, 2);
    out_newline();
  }
}

}  // namespace

int write_report() {
  text_file *f = open_text("TEST.TXT");
  if (f == nullptr) return 1;
  out_text(title, sizeof title - 1);
  out_newline();
  for (int item = 1; item <= report_item_count; ++item) {
    const char *line;
    std::size_t len;
    int got;
    while ((got = read_line(f, &line, &len, unlimited)) > 0 &&
           !(len > 0 && is_digit(static_cast<unsigned char>(line[0])))) {
    }
    if (got <= 0) {
      int closed = close_text(f);
      return got < 0 ? 1 : closed;
    }
    out_newline();
    print_wrapped(line, strip_end(line, len));
    write_scale_lines(item);
  }
  out_newline();
  return close_text(f);
}

std::size_t wrap_line_length(const char *text, std::size_t len) {
  if (len <= wrap_width) return len;
  for (std::size_t b = wrap_width - 1; b >= 1; --b)
    if (is_space(static_cast<unsigned char>(text[b]))) return b + 1;
  return wrap_width;
}

void print_wrapped(const char *text, std::size_t len) {
  do {
    std::size_t n = wrap_line_length(text, len);
    out_text(text, n);
    out_newline();
    text += n;
    len -= n;
  } while (len > 0);
}
