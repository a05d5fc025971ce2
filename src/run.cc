// The run sequence, the one place that calls the phases, and the command
// line: without an option the listing; --check, --scales, --compare DIR,
// --score FILE, --help or --version instead.  An argument that begins with
// "-" (or "/" where the system takes it) and is no option fails the run;
// any other is ignored, as batch files may pass anything, but for the one
// after --compare, --score and --codes, which is theirs whatever it begins
// with.
#include "run.h"

#include <cstddef>
#include <cstring>

#include "check.h"
#include "compare.h"
#include "error.h"
#include "findings.h"
#include "keys.h"
#include "out.h"
#include "report.h"
#include "scales.h"
#include "score.h"
#include "sys.h"
#include "tables.h"
#include "text.h"

#ifndef ITEMKEYS_VERSION
#error "the build sets ITEMKEYS_VERSION"
#endif

namespace {

enum run_mode {
  listing_mode,
  check_mode,
  scales_mode,
  compare_mode,
  score_mode,
  help_mode,
  version_mode,
  usage_mode
};

// The name of option ARG after its "--" (or "/"); "" for another argument
// that begins with "-", which names no option; null for no option.
const char *option_name(const char *arg) {
  if (arg[0] == '-' && arg[1] == '-') return arg + 2;
  if (sys_slash_options && arg[0] == '/') return arg + 1;
  return arg[0] == '-' ? "" : nullptr;
}

// Whether NAME is OPTION, whatever its case where the system takes options
// so.
bool is_named(const char *name, const char *option) {
  std::size_t n = std::strlen(name);
  if (sys_slash_options) return sys_same_ignoring_case(name, n, option);
  return std::strlen(option) == n && std::memcmp(name, option, n) == 0;
}

// Tells a usage error: BEFORE, ARG (cut at 100 bytes), then AFTER.
void usage_error(const char *before, const char *arg, const char *after) {
  char message[200];
  std::size_t n = std::strlen(before), a = 0;
  while (a < 100 && arg[a] != '\0') ++a;
  std::memcpy(message, before, n);
  std::memcpy(message + n, arg, a);
  const char tail[] = " (itemkeys --help lists the options)";
  std::size_t m = std::strlen(after);
  std::memcpy(message + n + a, after, m);
  std::memcpy(message + n + a + m, tail, sizeof tail);
  report_failure(message, nullptr);
}

// The arguments of --score and --codes (the last ones).
struct score_args {
  char *file;
  const char *codes;
};

// The mode that ARGV's options ask for, *JSON whether --json is among
// them, *DIR the folder after --compare and *SCORE the arguments of
// --score and --codes (the last ones'): --help wins over --version, that
// over the rest, and --check over --scales.  An unknown option, --compare
// without a folder, with an empty one or one longer than compare_dir_max,
// or with --check or --scales, --score without a file's name or with
// another mode, --codes without --score or without two codes, and --json
// without --check, --scales, --compare or --score, are told and give
// usage_mode.
run_mode chosen_mode(int argc, char **argv, bool *json, const char **dir, score_args *score) {
  bool check = false, scales = false, compare = false, version = false, help = false;
  bool sheets = false, codes = false;
  *json = false;
  for (int i = 1; i < argc; ++i) {
    const char *name = option_name(argv[i]);
    if (name == nullptr) continue;
    bool *flag = is_named(name, "help") || (sys_slash_options && is_named(name, "?")) ? &help
                 : is_named(name, "version")                                          ? &version
                 : is_named(name, "check")                                            ? &check
                 : is_named(name, "scales")                                           ? &scales
                 : is_named(name, "compare")                                          ? &compare
                 : sys_score && is_named(name, "score")                               ? &sheets
                 : sys_score && is_named(name, "codes")                               ? &codes
                 : sys_json && is_named(name, "json")                                 ? json
                                                                                      : nullptr;
    if (flag == nullptr) {
      usage_error("unknown option '", argv[i], "'");
      return usage_mode;
    }
    *flag = true;
    if (flag == &sheets) score->file = ++i < argc ? argv[i] : nullptr;
    if (flag == &codes) score->codes = ++i < argc ? argv[i] : nullptr;
    if (flag != &compare) continue;
    *dir = ++i < argc ? argv[i] : nullptr;
    if (*dir != nullptr) sys_folder_argument(argv[i]);
  }
  if (help || version) return help ? help_mode : version_mode;
  sheets = sys_score && sheets;
  codes = sys_score && codes;
  const char *wrong =
      compare && *dir == nullptr ? "'--compare' needs the folder of the other copy"
      : compare && **dir == '\0' ? "'--compare' needs a folder's name, not \"\""
      : compare && std::strlen(*dir) > compare_dir_max
          ? "the folder's name after '--compare' is too long"
      : compare && (check || scales)     ? "'--compare' goes without --check and --scales"
      : sheets && score->file == nullptr ? "'--score' needs the file of the answer sheets"
      : sheets && *score->file == '\0'   ? "'--score' needs a file's name, not \"\""
      : sheets && (check || scales || compare)
          ? "'--score' goes without --check, --scales and --compare"
      : codes && !sheets ? "'--codes' goes with --score"
      : codes && (score->codes == nullptr || !score_codes_valid(score->codes))
          ? "'--codes' needs two codes, for True and then False, such as "
            "--codes 10"
      : *json && !check && !scales && !compare && !sheets
          ? "'--json' goes with --check, --scales, --compare or --score"
          : nullptr;
  if (wrong != nullptr) {
    usage_error(wrong, "", "");
    return usage_mode;
  }
  return check     ? check_mode
         : scales  ? scales_mode
         : compare ? compare_mode
         : sheets  ? score_mode
                   : listing_mode;
}

// Writes the LINES, each with the system's line end.
void write_lines(const char *const *lines, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    out_bytes(lines[i], std::strlen(lines[i]));
    out_bytes(sys_message_end, sizeof sys_message_end - 1);
  }
}

void write_help() {
  if (!sys_help) return;
  const char *const usage[] = {
      sys_json ? "Usage: itemkeys [--check | --scales | --compare DIR] [--json]"
               : "Usage: itemkeys [--check | --scales | --compare DIR]",
      "       itemkeys --help | --version",
  };
  const char *const sheets[] = {
      sys_json ? "       itemkeys --score FILE [--codes XY] [--json]"
               : "       itemkeys --score FILE [--codes XY]",
  };
  const char *const about[] = {
      "Reads the answer keys KEY.F ... KEY.L and the items of TEST.TXT from the",
      "current directory and writes the annotated listing to standard output.",
      "",
      "  --check    write no listing; proofread the files instead, one line per",
      "             finding, as FILE:LINE: error|warning|note: message",
      "  --scales   write no listing; for each scale the items it keys, by answer",
      "  --compare DIR",
      "             write no listing; tell where it would differ from that of the",
      "             copy of the files in the folder DIR, as FILE:LINE: message",
  };
  const char *const score[] = {
      "  --score FILE",
      "             write no listing; score the answer sheets in FILE with the keys",
      "             (when --check finds no error or warning in them) and write the",
      "             raw scores as CSV; findings on standard error",
      "  --codes XY with --score: the answers X for True and Y for False (say 10)",
  };
  const char *const json[] = {
      "  --json     with --check, --scales, --compare or --score: JSON Lines"};
  const char *const rest[] = {
      "  --help     show this text",
      "  --version  show the version",
  };
  const char *const status[] = {
      "",
      "Exit status: 0 done; 1 a failure, told on standard error; 2 an unknown",
      "option; 255 closing TEST.TXT failed.  With --check: 0 nothing found, or",
      "notes alone; 1 an error or a warning; 2 a file could not be read.  With",
      "--compare: 0 the same; 1 a difference; 2 a file or DIR could not be read.",
  };
  const char *const score_status[] = {
      "With --score: 0 every sheet scored, nothing found; 1 a finding, or keys",
      "with errors or warnings; 2 a file could not be read.",
  };
  write_lines(usage, sizeof usage / sizeof *usage);
  if (sys_score) write_lines(sheets, 1);
  write_lines(about, sizeof about / sizeof *about);
  if (sys_score) write_lines(score, sizeof score / sizeof *score);
  if (sys_json) write_lines(json, 1);
  write_lines(rest, sizeof rest / sizeof *rest);
  if (sys_slash_options) {
    const char *const also[] = {
        "  /?         the same as --help; any option may begin with / instead"};
    write_lines(also, 1);
  }
  write_lines(status, sizeof status / sizeof *status);
  if (sys_score) write_lines(score_status, sizeof score_status / sizeof *score_status);
}

void write_version() {
  if (!sys_help) return;
  const char *const lines[] = {
      ("itemkeys " ITEMKEYS_VERSION),
      "Copyright (c) 2026 The itemkeys authors.  Free software under the",
      "two-clause BSD licence, which comes with it; there is NO WARRANTY.",
  };
  write_lines(lines, sizeof lines / sizeof *lines);
}

// Writes the listing.  Returns the exit status of a run without options: 0,
// 1 after a failure (reported), 255 when closing TEST.TXT failed.
int list() {
  std::memset(tables.answers, ' ', sizeof tables.answers);
  if (load_answer_keys()) {
    report_status status = write_report();
    return status == report_status::done ? 0 : status == report_status::close_failed ? 255 : 1;
  }
  // Name the item file too, if it would fail as well.
  char name[] = "TEST.TXT";
  if (text_open(name)) text_close();
  return 1;
}

// The key sheet, with the exit status of --scales.
int key_sheet(bool json) {
  std::memset(tables.answers, ' ', sizeof tables.answers);
  if (!load_answer_keys()) return 1;
  write_key_sheet(json);
  return 0;
}

// The scores of --score: the key files proven by the check's own reading,
// its findings counted, not written; then read whole, and the sheets
// scored.  FILE is named too when the keys are not proven and it fails.
int score(char *file, const char *codes, bool json) {
  findings_start(json);
  findings_to(findings_nowhere);
  bool read = check_key_files();
  sys_count errors = findings_count(severity::error);
  sys_count warnings = findings_count(severity::warning);
  if (read && errors + warnings == 0) {
    std::memset(tables.answers, ' ', sizeof tables.answers);
    if (load_answer_keys()) return score_sheets(file, codes, json);
    read = false;
  }
  if (text_open(file))
    text_close();
  else
    read = false;
  if (!read) return score_trouble;
  score_tell_unproven(errors, warnings);
  return score_findings;
}

}  // namespace

int run_itemkeys(int argc, char **argv) {
  sys_start();
  bool json;
  const char *dir = nullptr;
  score_args sheets = {nullptr, nullptr};
  run_mode mode = chosen_mode(argc, argv, &json, &dir, &sheets);
  if (mode == usage_mode) return 2;
  int status = 0;
  int failed = 1;
  switch (mode) {
    case listing_mode:
      status = list();
      break;
    case scales_mode:
      status = key_sheet(json);
      break;
    case check_mode:
      status = check_files(json);
      failed = check_trouble;
      break;
    case compare_mode:
      status = compare_files(dir, json);
      failed = compare_trouble;
      break;
    case score_mode:
      if (sys_score) status = score(sheets.file, sheets.codes, json);
      failed = score_trouble;
      break;
    case help_mode:
      write_help();
      break;
    case version_mode:
      write_version();
      break;
    case usage_mode:
      break;
  }
  if (out_finish() != 0 || out_close() != 0) return failed;
  if (mode == compare_mode && status == compare_differ) compare_tell_count();
  if (sys_score && mode == score_mode) score_tell_count();
  return status;
}
