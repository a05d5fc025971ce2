// The findings' writer: each message is built from its rule's row in a
// fixed buffer, then written as text or as a JSON object.

#include "findings.h"

#include <cstring>

#include "error.h"
#include "out.h"
#include "tables.h"

namespace {

// The rules' columns, by rule: names (for JSON alone), severities and
// messages.
const char *const rule_names[] = {
#define RULE(name, level, message) #name,
#include "findings.def"
#undef RULE
};
const severity rule_levels[] = {
#define RULE(name, level, message) severity::level,
#include "findings.def"
#undef RULE
};
// The sheets' rows, the last ones, are empty where --score is left out.
constexpr bool kept(rule r) { return sys_score || r < rule::other_codes; }
const char *const rule_messages[] = {
#define RULE(name, level, message) kept(rule::name) ? message : "",
#include "findings.def"
#undef RULE
};

const char *const severity_names[] = {"error", "warning", "note", "difference"};

// What a byte from 128 to 255 is in Windows text (code page 1252) and in
// DOS text (code page 437): byte ranges, each up to its last byte.
struct byte_range {
  unsigned char last;
  const char *words;
};
const byte_range windows_bytes[] = {
    {0x80, "a euro sign"},
    {0x81, "no character"},
    {0x82, "a quote"},
    {0x83, "a symbol"},
    {0x84, "a quote"},
    {0x85, "an ellipsis"},
    {0x89, "a symbol"},
    {0x8a, "a letter"},
    {0x8b, "a quote"},
    {0x8c, "a letter"},
    {0x8d, "no character"},
    {0x8e, "a letter"},
    {0x90, "no character"},
    {0x94, "a curly quote"},
    {0x95, "a bullet"},
    {0x97, "a dash"},
    {0x99, "a symbol"},
    {0x9a, "a letter"},
    {0x9b, "a quote"},
    {0x9c, "a letter"},
    {0x9d, "no character"},
    {0x9f, "a letter"},
    {0xa0, "a no-break space"},
    {0xbf, "a symbol"},
    {0xff, "an accented letter"},
};
const byte_range dos_bytes[] = {
    {0x9a, "an accented letter"},
    {0x9f, "a symbol"},
    {0xa5, "an accented letter"},
    {0xaf, "a symbol"},
    {0xdf, "a line-drawing character"},
    {0xef, "a Greek letter"},
    {0xfe, "a symbol"},
    {0xff, "a no-break space"},
};

struct message {
  char text[400];
  std::size_t len;
};

void put(message *m, const char *s, std::size_t n) {
  if (n > sizeof m->text - m->len) n = sizeof m->text - m->len;
  std::memcpy(m->text + m->len, s, n);
  m->len += n;
}

void put(message *m, const char *s) { put(m, s, std::strlen(s)); }

void put_number(message *m, sys_count n) {
  char digits[20];
  put(m, digits, write_decimal(n, digits));
}

void put_byte_words(message *m, const byte_range *ranges, unsigned char u) {
  while (ranges->last < u) ++ranges;
  put(m, ranges->words);
}

// Puts byte U quoted as show_byte shows it; one from 128 on with what it
// is in Windows and in DOS text.
void put_quoted(message *m, unsigned char u) {
  char shown[6] = {'"'};
  std::size_t n = 1 + show_byte(u, shown + 1);
  shown[n++] = '"';
  put(m, shown, n);
  if (u < 128) return;
  put(m, " (");
  put_byte_words(m, windows_bytes, u);
  put(m, " in Windows text, ");
  put_byte_words(m, dos_bytes, u);
  put(m, " in DOS text)");
}

// Puts what the N bytes at LEAD are, as they stand before a number: the
// text, when it holds a letter or a digit; else the first byte or sequence
// that is not a space or a tab; else whitespace.
void put_lead(message *m, const char *lead, std::size_t n) {
  while (n > 0 && is_blank(static_cast<unsigned char>(lead[n - 1]))) --n;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(lead[i]);
    if (!is_letter(c) && !is_digit(c)) continue;
    put(m, "the text \"");
    char shown[4];
    for (std::size_t j = 0; j < n && j < 40; ++j) {
      unsigned char u = static_cast<unsigned char>(lead[j]);
      put(m, shown, u == ' ' ? (shown[0] = ' ', 1) : show_byte(u, shown));
    }
    put(m, "\"");
    return;
  }
  std::size_t at = 0;
  while (at < n && is_blank(static_cast<unsigned char>(lead[at]))) ++at;
  if (at == n) return put(m, "whitespace");
  unsigned char u = static_cast<unsigned char>(lead[at]);
  if (const byte_sequence *q = invisible_at(lead + at, n - at)) {
    put(m, q->words);
    if (q->bytes[0] != '\x01') return;
    char code[] = " (byte 0x..)";
    code[9] = hex_digits[16 + (u >> 4)];
    code[10] = hex_digits[16 + (u & 15)];
    return put(m, code, sizeof code - 1);
  }
  put(m, u < 128 ? "the symbol " : "the character ");
  put_quoted(m, u);
}

// The values of a message's fields, of a finding or a difference, and
// which were given (bits in field_order's order); in the texts, a control
// character is shown as \xNN.
struct fields {
  const sys_count *n;
  const unsigned char *b;
  const char *const *s;
  const char *lead;
  std::size_t lead_len;
  const char *other;
  sys_count other_line;
  const rule *tail;  // null: none
  unsigned given;
};

constexpr bool checking_fields = !given<sys_count>().set;

// The fields in the order of their bits in fields::given; %c and %d have
// the bits of %a and %b.
const char field_order[] = "12345678abstuwo";

// The bit of fields::given for FIELD, a field's letter or digit.
unsigned field_bit(char field) {
  if (field == 'c' || field == 'd') field = static_cast<char>(field - 'c' + 'a');
  const void *at = std::memchr(field_order, field, sizeof field_order - 1);
  return at != nullptr ? 1u << (static_cast<const char *>(at) - field_order) : 0;
}

// Builds the message T to END (the rule's, or a part that a selector
// chose) with the values F into M.
void build(message *m, const char *t, const char *end, const fields &f) {
  for (; t < end; ++t) {
    if (*t != '%') {
      put(m, t, 1);
      continue;
    }
    char field = *++t;
    if (field == '{') {
      // %{A|B}N: A when number N is 1, else B.
      const char *bar = t, *close;
      while (*bar != '|') ++bar;
      for (close = bar; *close != '}'; ++close) {
      }
      field = close[1];
      if (!checking_fields || (f.given & field_bit(field)) != 0) {
        bool one = f.n[field - '1'] == 1;
        build(m, one ? t + 1 : bar + 1, one ? bar : close, f);
        t = close + 1;
        continue;
      }
      t = close + 1;
    }
    if (checking_fields && (f.given & field_bit(field)) == 0) {
      char missing[] = {'\x01', '<', '%', field, ' ', 'm', 'i', 's', 's', 'i', 'n', 'g', '>'};
      put(m, missing, sizeof missing);
      continue;
    }
    if (field >= '1' && field <= '8') put_number(m, f.n[field - '1']);
    if (field == 'a' || field == 'b') put_quoted(m, f.b[field - 'a']);
    if (field == 'c' || field == 'd') {
      char shown[4];
      put(m, shown, show_byte(f.b[field - 'c'], shown));
    }
    for (const char *c = field >= 's' && field <= 'u' ? f.s[field - 's'] : ""; *c != '\0'; ++c) {
      char shown[4];
      unsigned char u = static_cast<unsigned char>(*c);
      put(m, shown, u < 32 || u == 127 ? show_byte(u, shown) : (shown[0] = *c, 1));
    }
    if (field == 'w') put_lead(m, f.lead, f.lead_len);
    if (field == 'o') {
      put(m, f.other);
      if (f.other_line > 0) {
        put(m, ":");
        put_number(m, f.other_line);
      }
    }
  }
}

// Builds the message of rule R with the values F into M, and its tail.
void build(message *m, rule r, const fields &f) {
  const char *text = rule_messages[static_cast<int>(r)];
  build(m, text, text + std::strlen(text), f);
  if (f.tail == nullptr) return;
  put(m, ", and ");
  text = rule_messages[static_cast<int>(*f.tail)];
  build(m, text, text + std::strlen(text), f);
}

struct writer_state {
  bool json;
  bool serious;
  sys_count differences;
  int handle_after_stdout;  // findings_to's handle less sys_stdout
  sys_count counts[4];      // by severity
};
writer_state writer;

void out_text(const char *s) { out_bytes(s, std::strlen(s)); }

// Writes the line number LINE, or null for 0.
void out_line_number(sys_count line) {
  message n = {};
  if (line > 0) put_number(&n, line);
  if (line == 0) put(&n, "null");
  out_bytes(n.text, n.len);
}

void write_json(const finding_place &at, rule r, const message &m, const fields &f) {
  severity level = rule_levels[static_cast<int>(r)];
  out_text("{");
  out_json_field("file", at.file, std::strlen(at.file));
  out_text(",\"line\":");
  out_line_number(at.line);
  out_text(",\"severity\":\"");
  out_text(severity_names[static_cast<int>(level)]);
  out_text("\",\"rule\":\"");
  out_text(rule_names[static_cast<int>(r)]);
  out_text("\",");
  out_json_field("message", m.text, m.len);
  out_text(",");
  if (at.line > 0 && at.text != nullptr)
    out_json_field("text", at.text, at.len);
  else
    out_text("\"text\":null");
  if (level == severity::difference) {
    out_text(",");
    out_json_field("other_file", f.other, std::strlen(f.other));
    out_text(",\"other_line\":");
    out_line_number(f.other_line);
  }
  out_text("}");
}

void write(const finding_place &at, rule r, const fields &f) {
  severity level = rule_levels[static_cast<int>(r)];
  if (level != severity::note) writer.serious = true;
  if (level == severity::difference) ++writer.differences;
  ++writer.counts[static_cast<int>(level)];
  // Elsewhere than standard output only for --score.
  int handle = sys_score ? writer.handle_after_stdout + sys_stdout : sys_stdout;
  if (handle == findings_nowhere) return;
  if (handle != sys_stdout) out_use(handle);
  message m = {};
  build(&m, r, f);
  if (sys_json && writer.json) {
    write_json(at, r, m, f);
  } else {
    message head = {};
    put(&head, at.file);
    if (at.line > 0) {
      put(&head, ":");
      put_number(&head, at.line);
    }
    put(&head, ": ");
    if (level != severity::difference) {
      put(&head, severity_names[static_cast<int>(level)]);
      put(&head, ": ");
    }
    out_bytes(head.text, head.len);
    out_bytes(m.text, m.len);
  }
  out_bytes(sys_message_end, sizeof sys_message_end - 1);
  if (handle != sys_stdout) out_use(sys_stdout);
}

}  // namespace

void findings_start(bool json) { writer = {json, false, 0, 0, {}}; }

bool findings_serious() { return writer.serious; }

void findings_to(int handle) { writer.handle_after_stdout = handle - sys_stdout; }

sys_count findings_count(severity level) { return writer.counts[static_cast<int>(level)]; }

void report(const finding_place &at, rule r, const finding_values &v) {
  sys_count n[3];
  unsigned char b[2];
  unsigned given = 0;
  for (unsigned i = 0; i < 3; ++i) {
    n[i] = v.n[i].v;
    given |= v.n[i].set ? field_bit(static_cast<char>('1' + i)) : 0;
  }
  for (unsigned i = 0; i < 2; ++i) {
    b[i] = v.b[i].v;
    given |= (v.b[i].set ? field_bit(static_cast<char>('a' + i)) : 0) |
             (v.s[i] != nullptr ? field_bit(static_cast<char>('s' + i)) : 0);
  }
  given |= v.lead != nullptr ? field_bit('w') : 0;
  write(at, r, {n, b, v.s, v.lead, v.lead_len, nullptr, 0, nullptr, given});
}

void report(const finding_place &at, rule r, const difference_values &v) {
  write(at, r,
        {v.n, v.b, v.s, nullptr, 0, v.other, v.other_line, v.has_tail ? &v.tail : nullptr,
         ~field_bit('w')});
}

sys_count findings_differences() { return writer.differences; }

void report_difference_count(sys_count files) {
  message m = {};
  put_number(&m, writer.differences);
  put(&m, writer.differences == 1 ? " difference in " : " differences in ");
  put_number(&m, files);
  put(&m, files == 1 ? " file" : " files");
  m.text[m.len] = '\0';
  report_failure(m.text, nullptr);
}
