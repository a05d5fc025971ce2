// The check's driver: the key files in scale order, then "TEST.TXT", each
// through one line watcher.

#include "check.h"

#include <cstring>

#include "check_items.h"
#include "check_keys.h"
#include "findings.h"

namespace {

// The files' names as found, by scale, and the watcher of the file read.
struct check_run {
  char key_names[scale_count][key_name_size];
  line_watch lines;
};
check_run run;

}  // namespace

bool check_key_files() {
  bool read = true;
  std::memset(answer_table, ' ', sizeof answer_table);
  for (int scale = 1; scale < scale_count; ++scale) {
    key_file_name(scale, run.key_names[scale]);
    if (!check_key_file(scale, run.key_names, &run.lines)) read = false;
  }
  return read;
}

int check_files(bool json) {
  findings_start(json);
  bool trouble = !check_key_files();
  char name[] = "TEST.TXT";
  if (!check_item_file(name, &run.lines)) trouble = true;
  return trouble ? check_trouble : findings_serious() ? check_findings : check_clean;
}
