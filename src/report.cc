// The report writer.
//
// "TEST.TXT" is read a line at a time, in the pieces the reader hands out;
// the k-th line that starts with a digit is item k, whatever number it
// carries, and only the first report_item_count of them are read.  Any
// other line is skipped to its LF unseen.  An item's text goes to
// print_wrapped as it arrives, except for a run of whitespace that reaches
// the end of a piece: that is held until the line shows whether more text
// follows it (then it is written) or the line ends (then it is dropped).
//
// The run is held as runs of one byte each, in a small table, so that a
// run of spaces alone, or of tabs alone, costs one entry however long it
// is.  When whitespace that keeps changing fills the table, only the offset
// where the run began is kept: the bytes stay in the file, and are read
// again from there if text follows (text_reread), so memory stays the
// table.  Only a file that cannot seek (a pipe) has its run held in memory,
// in one block from sys_grow that grows with it: the one thing held whose
// size the input decides.

#include "report.h"

#include <cstdint>
#include <cstring>

#include "error.h"
#include "out.h"
#include "sys.h"
#include "tables.h"
#include "text.h"
#include "wrap.h"

namespace {

const char title[] = "#MMPI FORM R and answer keys.";

// "TEST.TXT" as found, for messages.
const char *item_file;

// A run of one whitespace byte repeated.
struct blank_run {
  char byte;
  std::size_t count;
};

// The whitespace read since the item's last other byte, as runs of one
// byte each: in held_table, or, for a file that cannot seek, in a block
// from sys_grow once the table is full.
constexpr std::size_t held_runs = 32;
blank_run held_table[held_runs];
blank_run *blanks = held_table;
std::size_t blanks_length;            // runs held
std::size_t blanks_size = held_runs;  // runs there is room for
sys_offset blanks_from;               // the file offset of the first byte held
bool blanks_in_file;                  // left in the file, from blanks_from on

// Makes room for more runs: doubles the block, or grows it by one run when
// memory is short.  Returns false when memory ran out.
bool grow_blanks() {
  const std::size_t most = static_cast<std::size_t>(-1) / sizeof *blanks;
  if (blanks_size == most) return false;
  std::size_t size = blanks_size <= most / 2 ? blanks_size * 2 : most;
  void *old = blanks == held_table ? nullptr : blanks;
  void *grown = sys_grow(old, size * sizeof *blanks);
  if (grown == nullptr) grown = sys_grow(old, (size = blanks_size + 1) * sizeof *blanks);
  if (grown == nullptr) return false;
  if (old == nullptr) std::memcpy(grown, held_table, sizeof held_table);
  blanks = static_cast<blank_run *>(grown);
  blanks_size = size;
  return true;
}

// Adds the N whitespace bytes at S, of the piece the reader delivered
// last, to the held whitespace.  Returns text_status::more, or
// text_status::error after a failed seek or when memory ran out (reported).
text_status hold_blanks(const char *s, std::size_t n) {
  for (std::size_t i = 0; i < n && !blanks_in_file; ++i) {
    if (blanks_length == 0) blanks_from = text_offset(s + i);
    if (blanks_length > 0 && blanks[blanks_length - 1].byte == s[i]) {
      ++blanks[blanks_length - 1].count;
      continue;
    }
    if (blanks_length == held_runs) {
      int can = text_can_reread();
      if (can < 0) return text_status::error;
      if (can == 1) {
        blanks_in_file = true;
        break;
      }
    }
    if (blanks_length == blanks_size && !grow_blanks()) {
      report_failure(item_file, "line too long");
      return text_status::error;
    }
    blanks[blanks_length++] = {s[i], 1};
  }
  return text_status::more;
}

// Writes the held whitespace, which ends just before the byte AT of the
// reader's last piece, as item text, and lets it go.  Returns text_status::more,
// or text_status::error after a failed read again (reported).
text_status write_blanks(const char *at) {
  text_status got = text_status::more;
  if (blanks_in_file) {
    got = text_reread(blanks_from, at, print_wrapped);
  } else {
    char same[64];
    for (std::size_t i = 0; i < blanks_length; ++i) {
      std::memset(same, blanks[i].byte, sizeof same);
      for (std::size_t left = blanks[i].count; left > 0;) {
        std::size_t n = left < sizeof same ? left : sizeof same;
        print_wrapped(same, n);
        left -= n;
      }
    }
  }
  blanks_length = 0;
  blanks_in_file = false;
  return got;
}

// Finds the next item line.  Returns text_status::more with its first piece in
// *BYTES and *LEN, text_status::end, or text_status::error.
text_status find_item(const char **bytes, std::size_t *len) {
  for (;;) {
    text_status got = text_read(bytes, len);
    if (got != text_status::line_end && got != text_status::more) return got;
    if (got == text_status::more) {
      if (is_digit(static_cast<unsigned char>(**bytes))) return text_status::more;
      if (text_skip_line() == text_status::error) return text_status::error;
    }
  }
}

// Writes the item line whose first piece is the LEN bytes at BYTES,
// without its trailing whitespace, reading the rest of it.  Returns
// text_status::line_end, or text_status::error (reported).
text_status write_item_text(const char *bytes, std::size_t len) {
  blanks_length = 0;
  blanks_in_file = false;
  for (;;) {
    std::size_t text = len;
    while (text > 0 && is_space(static_cast<unsigned char>(bytes[text - 1]))) --text;
    if (text > 0) {
      if ((blanks_length > 0 || blanks_in_file) && write_blanks(bytes) == text_status::error)
        return text_status::error;
      print_wrapped(bytes, text);
    }
    if (hold_blanks(bytes + text, len - text) == text_status::error) return text_status::error;
    text_status got = text_read(&bytes, &len);
    if (got != text_status::more) {
      if (got == text_status::line_end) print_wrapped_end();
      return got;
    }
  }
}

#if defined(__BYTE_ORDER__)
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "an item's row is read as little-endian words");
#endif

// The scales that key ITEM, as bit S - 1 for scale S: its row read as two
// words, the first byte the lowest, the bytes that are not a space marked
// in their top bits, and those gathered into one byte each by a multiply.
unsigned keying_scales(int item) {
  auto marks = [](const char *bytes) {
    std::uint64_t w;
    std::memcpy(&w, bytes, sizeof w);
    std::uint64_t x = w ^ 0x2020202020202020;
    std::uint64_t set = (((x & 0x7f7f7f7f7f7f7f7f) + 0x7f7f7f7f7f7f7f7f) | x) & 0x8080808080808080;
    return static_cast<unsigned>(((set >> 7) * 0x0102040810204080) >> 56);
  };
  // Scales 1 to 8, and 7 to 14.
  return marks(&answer_table[item][1]) | marks(&answer_table[item][7]) << 6;
}

// Writes "NAME\tANSWER" for every scale that keys ITEM.
void write_scale_lines(int item) {
  for (unsigned scales = keying_scales(item); scales != 0; scales &= scales - 1) {
    int scale = 1 + __builtin_ctz(scales);
    const char *name = scale_names[scale];
    char line[8];
    std::size_t n = 0;
    for (; name[n] != '\0'; ++n) line[n] = name[n];
    line[n] = '\t';
    line[n + 1] = answer_table[item][scale];
    out_line(line, n + 2);
  }
}

}  // namespace

int write_report() {
  char name[] = "TEST.TXT";
  if (!text_open(name)) return 1;
  item_file = name;
  out_line(title, sizeof title - 1);
  int status = 0;
  int item = 1;
  for (; item <= report_item_count; ++item) {
    const char *bytes;
    std::size_t len;
    text_status got = find_item(&bytes, &len);
    if (got == text_status::more) {
      out_newline();
      got = write_item_text(bytes, len);
    }
    if (got != text_status::line_end) {
      status = got == text_status::end ? 0 : 1;
      break;
    }
    write_scale_lines(item);
  }
  if (item > report_item_count) out_newline();
  if (!text_close() && status == 0) status = -1;
  return status;
}
