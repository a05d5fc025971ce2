// The run sequence, the one place that calls the phases, and the command
// line: without an option the listing; --check, --scales, --help or
// --version instead.  Any other argument is ignored, as batch files may
// pass anything.
#include "run.h"

#include <cstddef>
#include <cstring>

#include "check.h"
#include "keys.h"
#include "out.h"
#include "report.h"
#include "scales.h"
#include "sys.h"
#include "tables.h"
#include "text.h"

#ifndef ITEMKEYS_VERSION
#error "the build sets ITEMKEYS_VERSION"
#endif

namespace {

enum run_mode { listing_mode, check_mode, scales_mode, help_mode, version_mode };

// Whether ARG is the option OPTION, whatever its case where the system
// takes options so.
bool is_option(const char *arg, const char *option) {
  if (*option == '\0') return false;
  for (; *arg != '\0' || *option != '\0'; ++arg, ++option) {
    char c = *arg;
    if (sys_options_any_case && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != *option) return false;
  }
  return true;
}

// The mode that ARGV's options ask for: --help wins over --version, that
// over --check, and that over --scales.
run_mode chosen_mode(int argc, char **argv) {
  bool check = false;
  bool scales = false;
  bool version = false;
  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    if (is_option(arg, "--help") || is_option(arg, sys_help_option)) return help_mode;
    if (is_option(arg, "--version")) version = true;
    if (is_option(arg, "--check")) check = true;
    if (is_option(arg, "--scales")) scales = true;
  }
  return version ? version_mode : check ? check_mode : scales ? scales_mode : listing_mode;
}

// Writes the LINES, each with the system's line end.
void write_lines(const char *const *lines, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    out_bytes(lines[i], std::strlen(lines[i]));
    out_bytes(sys_message_end, sizeof sys_message_end - 1);
  }
}

void write_help() {
  const char *const usage[] = {
      "Usage: itemkeys [--check | --scales | --help | --version]",
      "Reads the answer keys KEY.F ... KEY.L and the items of TEST.TXT from the",
      "current directory and writes the annotated listing to standard output.",
      "",
      "  --check    write no listing; proofread the files instead, one line per",
      "             finding, as FILE:LINE: error|warning|note: message",
      "  --scales   write no listing; for each scale the items it keys, by answer",
      "  --help     show this text",
      "  --version  show the version",
  };
  const char *const status[] = {
      "",
      "Exit status: 0 done; 1 a failure, told on standard error; 255 closing",
      "TEST.TXT failed.  With --check: 0 nothing found, or notes alone; 1 an",
      "error or a warning; 2 a file could not be read.",
  };
  write_lines(usage, sizeof usage / sizeof *usage);
  if (sys_help_option[0] != '\0') {
    const char *const also[] = {"  /?         the same as --help"};
    write_lines(also, 1);
  }
  write_lines(status, sizeof status / sizeof *status);
}

void write_version() {
  const char *const lines[] = {
      ("itemkeys " ITEMKEYS_VERSION),
      "Copyright (c) 2026 The itemkeys authors.  Free software under the",
      "two-clause BSD licence, which comes with it; there is NO WARRANTY.",
  };
  write_lines(lines, sizeof lines / sizeof *lines);
}

// The listing, with the exit status of a run without options: 255 when
// closing TEST.TXT failed, the low byte of the close's -1.
int list() {
  std::memset(answer_table, ' ', sizeof answer_table);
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
int key_sheet() {
  std::memset(answer_table, ' ', sizeof answer_table);
  if (!load_answer_keys()) return 1;
  write_key_sheet();
  return 0;
}

}  // namespace

int run_itemkeys(int argc, char **argv) {
  sys_start();
  run_mode mode = chosen_mode(argc, argv);
  int status = 0;
  int failed = 1;
  switch (mode) {
    case listing_mode:
      status = list();
      break;
    case scales_mode:
      status = key_sheet();
      break;
    case check_mode:
      status = check_files();
      failed = check_trouble;
      break;
    case help_mode:
      write_help();
      break;
    case version_mode:
      write_version();
      break;
  }
  if (out_finish() != 0 || out_close() != 0) return failed;
  return status;
}
