// The compare.  Both sets go through the listing's own reading: the file
// lookup of text_open, key lines through read_line and parse_key_line,
// items through find_item_line.
//   - Key files: one scale at a time, each copy's file read whole into a
//     column of its listed items' answers and the lines that keyed them
//     last, in the answer table's bytes; then the columns are held item by
//     item.
//   - Item files: both open at once, each in a slot of the reader, read an
//     item at a time as the compare asks.  An item is kept as the line it
//     stands on and a 64-bit fingerprint of its text as listed: CRs and
//     trailing whitespace dropped, a polynomial in the bytes, so that a
//     run of whitespace waits as its own fingerprint and length until text
//     follows it or the line ends; a change of one byte always changes it.
//     Each copy keeps its last compare_ring items.
//   - Items are held in step, copy B's item I + D against copy A's item I,
//     D starting at 0.  Where they differ, the next items tell: when A's
//     next compare_confirm items (fewer at the end) stand E items later in
//     B, B has E item lines more here, and when they stand E items earlier,
//     fewer; the smallest E up to compare_max_shift wins, B's item lines
//     more before fewer.  The items that stand so are one difference, told
//     at the first with how far the run goes, and D moves by E.  Otherwise
//     the item differs.
//   - Each copy reads up to compare_max_shift items past the listed ones,
//     so that a shift that moves items past the last listed one is told
//     whole; such an item is never told itself.

#include "compare.h"

#include <cstdint>
#include <cstring>

#include "error.h"
#include "findings.h"
#include "keys.h"
#include "report.h"
#include "sys.h"
#include "tables.h"
#include "text.h"

namespace {

constexpr int listed = report_item_count;
constexpr int listed_rows = listed + 1;
constexpr int compare_confirm = 3;
constexpr int compare_ring = 8;
static_assert(compare_ring >= compare_max_shift + compare_confirm,
              "the ring holds the items a shift is judged by");
constexpr int item_cap = listed + compare_max_shift;
constexpr std::uint64_t base = 0x9e3779b97f4a7c15u;

// The two copies' keys of the scale compared: per copy and listed item
// the answer (a space: none) and the line that keyed it last.  They are
// kept in the answer table's bytes, which a compare fills with no answers:
// first both copies' answers, then their lines.
static_assert(2 * listed_rows * (1 + sizeof(sys_count)) <= sizeof answer_table,
              "the answer table holds both copies' keys of a scale");
char *key_bytes() { return reinterpret_cast<char *>(answer_table); }
char *answer_at(int copy, int item) { return key_bytes() + copy * listed_rows + item; }
char *line_at(int copy, int item) {
  std::size_t at = static_cast<std::size_t>(copy * listed_rows + item);
  return key_bytes() + 2 * listed_rows + at * sizeof(sys_count);
}
sys_count line_of_key(int copy, int item) {
  sys_count line;
  std::memcpy(&line, line_at(copy, item), sizeof line);
  return line;
}

// One copy's item file as it streams: its last compare_ring items, each
// with its fingerprint and line.
struct item_stream {
  int slot;
  sys_count passed;  // the lines read
  int read;          // the items read, numbered from 1
  bool ended;        // no item follows them, or reading failed
  std::uint64_t print[compare_ring];
  sys_count line[compare_ring];
};

struct compare_run {
  const char *dir;
  char here[key_name_size];                         // a file of this copy
  char there[compare_dir_max + 1 + key_name_size];  // its mate: DIR, a separator, the name
  item_stream items[2];
  bool trouble;     // a file could not be read (reported)
  sys_count files;  // files with a difference
};
compare_run run;

// Sets run.here to NAME, and run.there to NAME in DIR.
void name_pair(const char *name) {
  std::size_t n = std::strlen(run.dir), k = std::strlen(name) + 1;
  std::memcpy(run.there, run.dir, n);
  if (sys_needs_separator(run.dir[n - 1])) run.there[n++] = sys_path_separator;
  std::memcpy(run.there + n, name, k);
  std::memcpy(run.here, name, k);
}

// Writes the difference of rule R, at LINE of this copy's file (0: the
// whole file), with V and the other copy's file and line.
void tell(sys_count line, rule r, difference_values v, sys_count other_line) {
  v.other = run.there;
  v.other_line = other_line;
  report({run.here, line, nullptr, 0}, r, v);
}

// Reads the key file NAME (rewritten to the spelling found) into the key
// column of COPY.  Returns false after a failure (reported).
bool read_keys(char *name, int copy) {
  if (!text_open(name)) return false;
  std::memset(answer_at(copy, 0), ' ', listed_rows);
  char text[key_line_keep];
  std::size_t len;
  sys_count line = 0;
  text_status got;
  while ((got = read_line(text, sizeof text, &len)) == text_status::line_end) {
    ++line;
    unsigned item;
    std::size_t at;
    if (parse_key_line(text, len, &item, &at) == key_line::keyed && item > 0 &&
        item < static_cast<unsigned>(listed_rows)) {
      *answer_at(copy, static_cast<int>(item)) = text[at];
      std::memcpy(line_at(copy, static_cast<int>(item)), &line, sizeof line);
    }
  }
  bool closed = text_close();
  return got == text_status::end && closed;
}

// Compares the two copies' key files of SCALE.
void compare_keys(int scale) {
  char name[key_name_size];
  key_file_name(scale, name);
  name_pair(name);
  bool here = read_keys(run.here, 0);
  if (!read_keys(run.there, 1) || !here) {
    run.trouble = true;
    return;
  }
  sys_count before = findings_differences();
  for (int item = 1; item < listed_rows; ++item) {
    unsigned char x = static_cast<unsigned char>(*answer_at(0, item));
    unsigned char y = static_cast<unsigned char>(*answer_at(1, item));
    if (x == y) continue;
    rule r = y == ' '   ? rule::keyed_here_only
             : x == ' ' ? rule::keyed_there_only
                        : rule::keyed_apart;
    tell(x == ' ' ? 0 : line_of_key(0, item), r, {{static_cast<sys_count>(item)}, {x, y}},
         y == ' ' ? 0 : line_of_key(1, item));
  }
  if (findings_differences() > before) ++run.files;
}

// Reads the next item of S into its ring, or marks S ended (run.trouble
// after a failure).
void read_item(item_stream *s) {
  text_use(s->slot);
  const char *bytes;
  std::size_t len;
  text_status got = find_item_line(&bytes, &len, &s->passed);
  std::uint64_t print = 0, blanks = 0, blanks_power = 1;
  for (; got == text_status::more; got = text_read(&bytes, &len)) {
    for (std::size_t i = 0; i < len; ++i) {
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (is_space(c)) {
        blanks = blanks * base + c + 1;
        blanks_power *= base;
        continue;
      }
      print = (print * blanks_power + blanks) * base + c + 1;
      blanks = 0;
      blanks_power = 1;
    }
  }
  if (got != text_status::line_end) {
    s->ended = true;
    if (got == text_status::error) run.trouble = true;
    return;
  }
  int slot = s->read % compare_ring;
  s->print[slot] = print;
  s->line[slot] = ++s->passed;
  ++s->read;
}

item_stream *copy_a() { return &run.items[0]; }
item_stream *copy_b() { return &run.items[1]; }

// Whether S has item K, reading up to it; false too after a failure.
bool has(item_stream *s, int k) {
  while (s->read < k && !s->ended && s->read < item_cap) read_item(s);
  return k <= s->read && !run.trouble;
}

// Item K of S, which has it and still holds it.
std::uint64_t print_of(const item_stream *s, int k) { return s->print[(k - 1) % compare_ring]; }
sys_count line_of(const item_stream *s, int k) { return s->line[(k - 1) % compare_ring]; }

// Whether A's item I and B's item J both exist and are the same.
bool same(int i, int j) {
  return has(copy_a(), i) && has(copy_b(), j) && print_of(copy_a(), i) == print_of(copy_b(), j);
}

// Whether A's items from I and B's items from J agree: compare_confirm of
// them, or fewer up to the end of either copy, but at least one.
bool agree(int i, int j) {
  int k = 0;
  for (; k < compare_confirm && has(copy_a(), i + k) && has(copy_b(), j + k); ++k)
    if (!same(i + k, j + k)) return false;
  return k > 0;
}

// Tells the item difference R at LINE here and THERE (0: none) there,
// with the numbers of the items' rows in N.
void tell_items(rule r, sys_count line, sys_count there, const int (&n)[7]) {
  difference_values v;
  for (int k = 0; k < 7; ++k) v.n[k] = static_cast<sys_count>(n[k]);
  tell(line, r, v, there);
}

// Tells the items from the Kth of copy S on, which the other copy lacks:
// this copy's at their first line, the other's at the whole file.
void tell_rest(item_stream *s, int k) {
  sys_count line = line_of(s, k);
  int last = k;
  while (last < listed && has(s, last + 1)) ++last;
  if (run.trouble) return;
  int n = last - k + 1;
  if (s == copy_a())
    tell_items(rule::items_missing, line, 0, {n, k, last});
  else
    tell_items(rule::items_extra, 0, line, {n});
}

// Looks for item lines added or lost in B where A's item *I and B's item
// *I + *D differ, both listed.  Tells a shift found, with the items it
// moves (none when it puts the copies back in step), and moves *I past
// them and *D by its size.  Returns whether there was one.
bool shifted(int *i, int *d) {
  int j = *i + *d;
  for (int e = 1; e <= compare_max_shift; ++e) {
    bool more = agree(*i, j + e);
    if (!more && !agree(*i + e, j)) continue;
    int start = more ? *i : *i + e, moved = more ? *d + e : *d - e;
    sys_count here = line_of(copy_a(), *i), there = line_of(copy_b(), j);
    int end = start;
    while ((end <= listed || end + moved <= listed) && same(end, end + moved)) ++end;
    if (run.trouble) return true;
    const rule rules[2][2] = {{rule::items_missing, rule::items_fewer},
                              {rule::items_extra, rule::items_more}};
    tell_items(rules[more][moved != 0], here, there,
               {e, *i, *i + e - 1, start, end - 1, start + moved, end - 1 + moved});
    *i = end;
    *d = moved;
    return true;
  }
  return false;
}

// Holds the two open item files against each other, item by item.
void compare_item_files() {
  int i = 1, d = 0;
  for (;;) {
    int j = i + d;
    bool a = has(copy_a(), i), b = has(copy_b(), j);
    if (run.trouble) return;
    bool listed_a = a && i <= listed, listed_b = b && j <= listed;
    if (!listed_a && !listed_b) return;
    if (a && b && same(i, j)) {
      ++i;
      continue;
    }
    if (listed_a && listed_b && shifted(&i, &d)) {
      if (run.trouble) return;
      continue;
    }
    if (run.trouble) return;
    if (!listed_b) return tell_rest(copy_a(), i);
    if (!listed_a) return tell_rest(copy_b(), j);
    tell_items(rule::item_differs, line_of(copy_a(), i), line_of(copy_b(), j), {0, i});
    ++i;
  }
}

// Opens the copy's item file NAME in SLOT for S.  Returns false after a
// failure (reported).
bool open_items(item_stream *s, char *name, int slot) {
  std::memset(s, 0, sizeof *s);
  s->slot = slot;
  text_use(slot);
  return text_open(name);
}

// Compares the two copies' item files.
void compare_items() {
  name_pair("TEST.TXT");
  text_split(true);
  bool here = open_items(copy_a(), run.here, 0);
  bool there = open_items(copy_b(), run.there, 1);
  if (here && there) {
    sys_count before = findings_differences();
    compare_item_files();
    if (findings_differences() > before) ++run.files;
  } else {
    run.trouble = true;
  }
  for (int slot = 0; slot < 2; ++slot) {
    text_use(slot);
    if ((slot == 0 ? here : there) && !text_close()) run.trouble = true;
  }
  text_use(0);
  text_split(false);
}

}  // namespace

int compare_files(const char *dir, bool json) {
  findings_start(json);
  run.dir = dir;
  run.trouble = false;
  run.files = 0;
  int err;
  if (!sys_is_folder(dir, &err)) {
    report_error(dir, err);
    return compare_trouble;
  }
  for (int scale = 1; scale < scale_count; ++scale) compare_keys(scale);
  compare_items();
  if (run.trouble) return compare_trouble;
  return findings_differences() == 0 ? compare_same : compare_differ;
}

void compare_tell_count() { report_difference_count(run.files); }
