// The key sheet.  Each scale's column of tables.answers is read once to count
// its items by kind, then once for each kind that has any, to list them.

#include "scales.h"

#include <cstddef>
#include <cstring>

#include "out.h"
#include "sys.h"
#include "tables.h"

namespace {

// The kinds of keyed item, in the order of the counts and the lists.
enum item_kind { keyed_t, keyed_f, keyed_other, not_listed, kind_count };
// Their words after a count, and at the start of a list.
const char *const count_words[kind_count] = {" T", " F", " other", " not listed"};
const char *const list_starts[kind_count] = {"  T:", "  F:", "  other:", "  not listed:"};

item_kind kind_of(int item, char answer) {
  if (item < 1 || item > report_item_count) return not_listed;
  return answer == 'T' ? keyed_t : answer == 'F' ? keyed_f : keyed_other;
}

// The characters written on the current line.
std::size_t column;

// Writes the N bytes at S on the current line.
void put(const char *s, std::size_t n) {
  out_bytes(s, n);
  column += n;
}

void put_text(const char *s) { put(s, std::strlen(s)); }

void end_line() {
  out_newline();
  column = 0;
}

// Writes " N", or " N=ANSWER" when SHOW is set (ANSWER as show_byte shows
// it): a count, or an entry of a list.  An entry that would end past wrap_width starts the next
// line, after three spaces; the line of counts never gets that far.
void put_entry(unsigned n, char answer, bool show) {
  char entry[9];  // " 999=\xff"
  entry[0] = ' ';
  std::size_t len = 1 + write_decimal(n, entry + 1);
  if (show) {
    entry[len++] = '=';
    len += show_byte(static_cast<unsigned char>(answer), entry + len);
  }
  if (column + len > wrap_width) {
    end_line();
    put("   ", 3);
  }
  put(entry, len);
}

void write_scale(int scale) {
  unsigned counts[kind_count] = {};
  for (int item = 0; item < item_rows; ++item) {
    char answer = tables.answers[item][scale];
    if (answer != ' ') ++counts[kind_of(item, answer)];
  }
  put_text(scale_names[scale]);
  for (int kind = 0; kind < kind_count && (kind != not_listed || counts[kind] > 0); ++kind) {
    put_text(kind == 0 ? ":" : ",");
    put_entry(counts[kind], ' ', false);
    put_text(count_words[kind]);
  }
  for (int kind = 0; kind < kind_count; ++kind) {
    if (counts[kind] == 0) continue;
    end_line();
    put_text(list_starts[kind]);
    for (int item = 0; item < item_rows; ++item) {
      char answer = tables.answers[item][scale];
      if (answer != ' ' && kind_of(item, answer) == kind)
        put_entry(static_cast<unsigned>(item), answer, kind >= keyed_other);
    }
  }
  end_line();
}

const char *const json_names[kind_count] = {"T", "F", "other", "not_listed"};

void write_scale_json(int scale) {
  put_text("{\"scale\":\"");
  put_text(scale_names[scale]);
  put_text("\"");
  for (int kind = 0; kind < kind_count; ++kind) {
    put_text(",\"");
    put_text(json_names[kind]);
    put_text("\":[");
    const char *comma = "";
    for (int item = 0; item < item_rows; ++item) {
      char answer = tables.answers[item][scale];
      if (answer == ' ' || kind_of(item, answer) != kind) continue;
      put_text(comma);
      comma = ",";
      char entry[8];
      if (kind >= keyed_other) put_text("{\"item\":");
      put(entry, write_decimal(static_cast<sys_count>(item), entry));
      if (kind < keyed_other) continue;
      put_text(",");
      out_json_field("answer", &answer, 1);
      put_text("}");
    }
    put_text("]");
  }
  put_text("}");
  out_bytes(sys_message_end, sizeof sys_message_end - 1);
}

}  // namespace

void write_key_sheet(bool json) {
  for (int scale = 1; scale < scale_count; ++scale) {
    if (sys_json && json) {
      write_scale_json(scale);
      continue;
    }
    if (scale > 1) end_line();
    write_scale(scale);
  }
}
