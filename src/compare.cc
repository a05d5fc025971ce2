// The compare.  Both sets go through the listing's own reading: the file
// lookup of text_open, key lines through read_line and parse_key_line,
// items through find_item_line.
//   - Key files: one scale at a time, each copy's file read whole into a
//     column of its listed items' answers and the lines that keyed them
//     last, in tables.compare; then the columns are held item by
//     item.  A key of an item that neither TEST.TXT has is told so: the
//     item files are counted for it, once, when such a key differs.
//   - Item files: both open at once, each in a slot of the reader; each
//     copy keeps the offset and the line of its last compare_ring items.
//   - Two items are held by their bytes, read side by side in the reader's
//     pieces, seeking back to an item read before; their texts are the same
//     as listed when both have whitespace alone left after their common
//     start.  The first difference is kept with the bytes around it.
//   - Items are held in step, copy B's item I + D against copy A's item I,
//     D starting at 0, both within the listed items.  Where they differ,
//     the next items tell: when A's next compare_confirm items (fewer at
//     the end) stand E items later in B, B has E item lines more here, and
//     when they stand E items earlier, fewer; the smallest E up to
//     compare_max_shift wins, B's item lines more before fewer.  The items
//     that stand so, up to the end of either listing, are one difference,
//     told at the first with how far the run goes, and D moves by E.  The
//     items of one copy that a shift puts past the end of the other's
//     listing are told with it, and end the compare.  Otherwise the item
//     differs.
//   - To judge a shift near the end, items past the listed ones are read,
//     up to compare_max_shift + compare_confirm of them; no such item is
//     ever named.

#include "compare.h"

#include <cstdint>
#include <cstring>

#include "error.h"
#include "findings.h"
#include "keys.h"
#include "sys.h"
#include "tables.h"
#include "text.h"

namespace {

constexpr int compare_confirm = 3;
constexpr int compare_ring = 8;
static_assert(compare_ring > compare_max_shift + compare_confirm,
              "the ring holds the items a shift is judged by");
constexpr int item_cap = report_item_count + compare_max_shift + compare_confirm;
// The bytes kept before and after a difference, to show it.
constexpr std::size_t around = 40;

// Where a copy's reader stands in its item file.
enum class place : unsigned char {
  after,    // after the line of its last item found (or at the start)
  in_line,  // in the line of its last item found
  away,     // elsewhere: in an item found before
};

// One copy's item file as it is read: where its last compare_ring items
// start, and their lines.
struct item_stream {
  int slot;
  place at;
  sys_count passed;               // the lines ended before the last item found, or after it
  int read;                       // the items found, numbered from 1
  bool ended;                     // no item follows them, or reading failed
  sys_count start[compare_ring];  // offsets in the file, as text_offset gives them
  sys_count line[compare_ring];
};

// Where two item texts first differ: the column (0: they are the same as
// listed), and each text around it: the bytes before it that both have,
// then its own after it, up to around of each, and room for a NUL.
struct item_diff {
  sys_count column;
  std::size_t before;
  std::size_t len[2];
  char text[2][2 * around + 1];
};

// The unread part of a copy's item line.
struct cursor {
  const char *p;
  std::size_t n;
  bool done;  // the line has ended
};

struct compare_run {
  const char *dir;
  char here[key_name_size];                         // a file of this copy
  char there[compare_dir_max + 1 + key_name_size];  // its mate: DIR, a separator, the name
  int item_count[2];  // items of each TEST.TXT, up to listed; -1: not counted, -2: unreadable
  item_stream streams[2];
  item_diff diff;   // of the items in step last held
  bool trouble;     // a file could not be read (reported)
  sys_count files;  // files with a difference
};
compare_run run;

// Puts into TO the name NAME in DIR.
void in_dir(char *to, const char *name) {
  std::size_t n = std::strlen(run.dir);
  std::memcpy(to, run.dir, n);
  if (sys_needs_separator(run.dir[n - 1])) to[n++] = sys_path_separator;
  std::memcpy(to + n, name, std::strlen(name) + 1);
}

// Sets run.here to NAME, and run.there to NAME in DIR.
void name_pair(const char *name) {
  in_dir(run.there, name);
  std::memcpy(run.here, name, std::strlen(name) + 1);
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
  std::memset(tables.compare.answers[copy], ' ', listed_rows);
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
      tables.compare.answers[copy][item] = text[at];
      tables.compare.lines[copy][item] = line;
    }
  }
  bool closed = text_close();
  return got == text_status::end && closed;
}

bool has(item_stream *s, int k);

// The count of COPY's items, up to listed, counted once; -2 when its item
// file cannot be read (reported, and then not read again).
int item_count(int copy) {
  int *count = &run.item_count[copy];
  if (*count != -1) return *count;
  char name[sizeof run.there];
  in_dir(name, "TEST.TXT");
  if (copy == 0) std::memcpy(name, "TEST.TXT", sizeof "TEST.TXT");
  *count = -2;
  item_stream *s = &run.streams[0];
  std::memset(s, 0, sizeof *s);
  if (!text_open(name)) return *count;
  bool trouble = run.trouble;
  run.trouble = false;
  bool read = has(s, report_item_count) || !run.trouble;
  if (text_close() && read) *count = s->read;
  run.trouble = trouble;
  return *count;
}

// Whether neither copy's TEST.TXT has ITEM, both counted.
bool in_no_listing(int item) {
  int a = item_count(0), b = item_count(1);
  return item > a && item > b && b >= 0 && a >= 0;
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
    unsigned char x = static_cast<unsigned char>(tables.compare.answers[0][item]);
    unsigned char y = static_cast<unsigned char>(tables.compare.answers[1][item]);
    if (x == y) continue;
    rule r = y == ' '   ? rule::keyed_here_only
             : x == ' ' ? rule::keyed_there_only
                        : rule::keyed_apart;
    difference_values v = {{static_cast<sys_count>(item)}, {x, y}};
    if (in_no_listing(item)) {
      v.has_tail = true;
      v.tail = rule::in_no_listing;
    }
    tell(x == ' ' ? 0 : tables.compare.lines[0][item], r, v,
         y == ' ' ? 0 : tables.compare.lines[1][item]);
  }
  if (findings_differences() > before) ++run.files;
}

item_stream *copy_a() { return &run.streams[0]; }
item_stream *copy_b() { return &run.streams[1]; }

int ring_slot(int k) { return (k - 1) % compare_ring; }

// Finds the next item of S, after its last: records where it starts and
// its line, and leaves the reader at its first byte.  Marks S ended when
// there is none (run.trouble after a failure).
void find_item(item_stream *s) {
  text_use(s->slot);
  text_status got = text_status::line_end;
  if (s->at == place::away) got = text_seek(static_cast<sys_offset>(s->start[ring_slot(s->read)]));
  if (s->at != place::after && got != text_status::error) got = text_skip_line();
  if (s->read > 0) s->passed = s->line[ring_slot(s->read)];
  const char *bytes;
  std::size_t len;
  if (got != text_status::error) got = find_item_line(&bytes, &len, &s->passed);
  s->at = place::after;
  if (got != text_status::more) {
    s->ended = true;
    if (got == text_status::error) run.trouble = true;
    return;
  }
  int slot = s->read % compare_ring;
  s->start[slot] = static_cast<sys_count>(text_offset(bytes));
  s->line[slot] = s->passed + 1;
  ++s->read;
  s->at = place::in_line;
  if (text_seek(static_cast<sys_offset>(s->start[slot])) == text_status::error) run.trouble = true;
}

// Whether S has item K, reading up to it; false too after a failure.
bool has(item_stream *s, int k) {
  while (s->read < k && !s->ended && s->read < item_cap) find_item(s);
  return k <= s->read && !run.trouble;
}

sys_count line_of(const item_stream *s, int k) { return s->line[ring_slot(k)]; }

// Gives C the next piece of the line of slot SLOT; marks C done at its end
// (run.trouble after a failure).
void pull(int slot, cursor *c) {
  text_use(slot);
  text_status got = text_read(&c->p, &c->n);
  if (got == text_status::more) return;
  if (got == text_status::error) run.trouble = true;
  c->n = 0;
  c->done = true;
}

// Adds the N bytes at P, which both texts have, to the bytes kept before
// a difference.
void keep_before(item_diff *d, const char *p, std::size_t n) {
  std::size_t keep = n >= around ? 0 : d->before < around - n ? d->before : around - n;
  if (n > around) {
    p += n - around;
    n = around;
  }
  std::memmove(d->text[0], d->text[0] + d->before - keep, keep);
  std::memcpy(d->text[0] + keep, p, n);
  d->before = keep + n;
}

// Reads the rest of copy X's line from C, keeping its first bytes in D.
// Returns whether it is whitespace alone; stops reading once it is not
// and the bytes are kept.
bool rest_blank(int x, cursor *c, item_diff *d) {
  bool blank = true;
  std::size_t *len = &d->len[x];
  std::memcpy(d->text[x], d->text[0], *len = d->before);
  for (;;) {
    if (c->n == 0 && !c->done) pull(x, c);
    if (c->n == 0) return blank;
    std::size_t n = d->before + around - *len;
    if (n > c->n) n = c->n;
    std::memcpy(d->text[x] + *len, c->p, n);
    *len += n;
    for (std::size_t i = 0; blank && i < c->n; ++i)
      blank = is_space(static_cast<unsigned char>(c->p[i]));
    c->n = 0;
    if (!blank && *len == d->before + around) return false;
  }
}

// Whether A's item I and B's item J both exist and are the same as
// listed, read by their bytes; D tells where they differ.
bool same(int i, int j, item_diff *d) {
  if (!has(copy_a(), i) || !has(copy_b(), j)) return false;
  const int k[2] = {i, j};
  cursor c[2] = {};
  for (int x = 0; x < 2; ++x) {
    item_stream *s = &run.streams[x];
    text_use(x);
    if (text_seek(static_cast<sys_offset>(s->start[ring_slot(k[x])])) == text_status::error)
      run.trouble = true;
    s->at = k[x] == s->read ? place::in_line : place::away;
  }
  if (run.trouble) return false;
  sys_count common = 0;
  d->before = 0;
  for (;;) {
    for (int x = 0; x < 2; ++x)
      if (c[x].n == 0 && !c[x].done) pull(x, &c[x]);
    if (c[0].n == 0 || c[1].n == 0) break;
    std::size_t n = c[0].n < c[1].n ? c[0].n : c[1].n, m = 0;
    if (std::memcmp(c[0].p, c[1].p, n) == 0)
      m = n;
    else
      while (c[0].p[m] == c[1].p[m]) ++m;
    keep_before(d, c[0].p, m);
    common += m;
    for (cursor &x : c) {
      x.p += m;
      x.n -= m;
    }
    if (m < n) break;
  }
  bool blank = rest_blank(0, &c[0], d);
  blank = rest_blank(1, &c[1], d) && blank;
  for (int x = 0; x < 2; ++x)
    if (c[x].done && run.streams[x].at == place::in_line) run.streams[x].at = place::after;
  d->column = blank ? 0 : common + 1;
  return blank && !run.trouble;
}

// Whether A's items from I and B's items from J agree: compare_confirm of
// them, or fewer up to the end of either copy, but at least one.
bool agree(int i, int j) {
  item_diff d;
  int k = 0;
  for (; k < compare_confirm && has(copy_a(), i + k) && has(copy_b(), j + k); ++k)
    if (!same(i + k, j + k, &d)) return false;
  return k > 0;
}

// The last item that S has from its item K on, up to listed.
int last_of(item_stream *s, int k) {
  while (k < report_item_count && has(s, k + 1)) ++k;
  return k;
}

// Tells the item difference R at LINE here and THERE (0: none) there,
// with the numbers N and, when TAIL is not R, the tail TAIL.
void tell_items(rule r, sys_count line, sys_count there, const int (&n)[8], rule tail) {
  difference_values v;
  for (int k = 0; k < 8; ++k) v.n[k] = static_cast<sys_count>(n[k]);
  v.has_tail = tail != r;
  v.tail = tail;
  tell(line, r, v, there);
}

// The rule that tells items of copy S past the end of the other copy's
// listing.
rule past_rule(const item_stream *s) { return s == copy_a() ? rule::past_there : rule::past_here; }

// Tells the items from the Kth of copy S on, which the other copy's
// listing lacks: past its end if PAST, else missing from its file.  This
// copy's are told at their first line, the other's at the whole file.
void tell_rest(item_stream *s, int k, bool past) {
  sys_count line = line_of(s, k);
  int last = last_of(s, k);
  if (run.trouble) return;
  int n = last - k + 1;
  bool a = s == copy_a();
  rule r = past ? past_rule(s)
           : a  ? rule::items_missing
                : rule::items_extra;
  tell_items(r, a ? line : 0, a ? 0 : line, {n, k, last, 0, 0, 0, 0, k}, r);
}

// What shifted found.
enum class shift { none, told, ended };

// Looks for item lines added or lost in B where A's item *I and B's item
// *I + *D differ, both listed.  Tells a shift found, with the items it
// moves up to the end of either listing, and the items it puts past the
// end of the other listing; moves *I past the items it moves and *D by
// its size.
shift shifted(int *i, int *d) {
  int j = *i + *d;
  for (int e = 1; e <= compare_max_shift; ++e) {
    bool more = agree(*i, j + e);
    if (!more && !agree(*i + e, j)) continue;
    int start = more ? *i : *i + e, moved = more ? *d + e : *d - e;
    sys_count here = line_of(copy_a(), *i), there = line_of(copy_b(), j);
    int end = start;
    item_diff scratch;
    while (end <= report_item_count && end + moved <= report_item_count &&
           same(end, end + moved, &scratch))
      ++end;
    // The items past the end of the other listing: here from FROM, or there.
    item_stream *past = nullptr;
    int from = 0;
    if (end <= report_item_count && end + moved > report_item_count && has(copy_a(), end))
      past = copy_a(), from = end;
    if (end > report_item_count && end + moved <= report_item_count && has(copy_b(), end + moved))
      past = copy_b(), from = end + moved;
    if (run.trouble) return shift::ended;
    int lines = more && j + e - 1 > report_item_count ? report_item_count - j + 1 : e;
    int lost_to = *i + e - 1 > report_item_count ? report_item_count : *i + e - 1;
    const rule rules[2][2] = {{rule::items_missing, rule::items_fewer},
                              {rule::items_extra, rule::items_more}};
    rule r = rules[more][moved != 0 && end > start];
    int count = more ? lines : lost_to - *i + 1;
    tell_items(r, here, there,
               {count, *i, lost_to, start, end - 1, start + moved, end - 1 + moved, from},
               past ? past_rule(past) : r);
    *i = end;
    *d = moved;
    return past ? shift::ended : shift::told;
  }
  return shift::none;
}

// Whether the byte at P is whitespace.
bool space_at(const char *p) { return is_space(static_cast<unsigned char>(*p)); }

// Puts into T the words for the N whitespace bytes at P: "two spaces",
// "a tab", "3 whitespace characters" (tabs and spaces), "no whitespace".
void put_whitespace(char *t, const char *p, std::size_t n) {
  bool spaces = true, tabs = true;
  for (std::size_t k = 0; k < n; ++k) {
    spaces = spaces && p[k] == ' ';
    tabs = tabs && p[k] == '\t';
  }
  const char *noun = spaces ? " space" : tabs ? " tab" : " whitespace character";
  t[n > 2 ? write_decimal(n, t) : 0] = '\0';
  std::strcat(t, n == 0 ? "no whitespace" : n == 1 ? "one" : n == 2 ? "two" : "");
  if (n > 0) std::strcat(t, noun);
  if (n > 1) std::strcat(t, "s");
}

// Tells that A's item I and B's item J, in step, differ where run.diff
// says: the words around the difference in both, or the whitespace.
void tell_differs(int i, int j) {
  item_diff &d = run.diff;
  char *t[2] = {d.text[0], d.text[1]};
  std::size_t n = d.before, white = n, end[2];
  while (white > 0 && space_at(t[0] + white - 1)) --white;
  for (int x = 0; x < 2; ++x)
    for (end[x] = n; end[x] < d.len[x] && space_at(t[x] + end[x]);) ++end[x];
  // Whitespace that differs, with the same byte after it.
  bool spacing = end[0] < d.len[0] && end[1] < d.len[1] && t[0][end[0]] == t[1][end[1]];
  // From the word before the whitespace, or before the word that the
  // difference is in.
  std::size_t from = spacing ? white : n;
  while (from > 0 && !space_at(t[0] + from - 1)) --from;
  while (!spacing && from > 0 && space_at(t[0] + from - 1)) --from;
  while (!spacing && from > 0 && !space_at(t[0] + from - 1)) --from;
  char words[2][32];
  difference_values v;
  for (int x = 0; x < 2; ++x) {
    put_whitespace(words[x], t[x] + white, end[x] - white);
    while (end[x] < d.len[x] && !space_at(t[x] + end[x])) ++end[x];
    v.s[x] = spacing ? words[x] : t[x] + from;
  }
  for (int x = 0; x < 2; ++x) t[x][spacing ? white : end[x]] = '\0';
  v.s[2] = t[0] + from;
  v.n[1] = static_cast<sys_count>(i);
  v.n[2] = d.column;
  tell(line_of(copy_a(), i), spacing ? rule::item_spacing : rule::item_differs, v,
       line_of(copy_b(), j));
}

// Holds the two open item files against each other, item by item.
void compare_item_files() {
  int i = 1, d = 0;
  for (;;) {
    int j = i + d;
    bool a = i <= report_item_count && has(copy_a(), i),
         b = j <= report_item_count && has(copy_b(), j);
    if (run.trouble) return;
    if (!a && !b) return;
    if (!b) return tell_rest(copy_a(), i, j > report_item_count);
    if (!a) return tell_rest(copy_b(), j, i > report_item_count);
    if (same(i, j, &run.diff)) {
      ++i;
      continue;
    }
    if (run.trouble) return;
    shift s = shifted(&i, &d);
    if (run.trouble || s == shift::ended) return;
    if (s == shift::told) continue;
    tell_differs(i, j);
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

// Compares the two copies' item files: not those that could not be read
// when they were counted.
void compare_items() {
  name_pair("TEST.TXT");
  text_split(true);
  bool open[2];
  for (int x = 0; x < 2; ++x)
    open[x] = run.item_count[x] != -2 && open_items(&run.streams[x], x ? run.there : run.here, x);
  if (open[0] && open[1]) {
    sys_count before = findings_differences();
    compare_item_files();
    name_pair("TEST.TXT");
    if (findings_differences() > before) ++run.files;
  } else {
    run.trouble = true;
  }
  for (int slot = 0; slot < 2; ++slot) {
    text_use(slot);
    if (open[slot] && !text_close()) run.trouble = true;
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
  run.item_count[0] = run.item_count[1] = -1;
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
