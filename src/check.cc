// The check's driver: the key files in scale order, then "TEST.TXT", each
// through one line watcher.

#include "check.h"

#include <cstring>

#include "check_items.h"
#include "check_keys.h"
#include "findings.h"

bool check_key_files() {
  bool read = true;
  std::memset(tables.check.answers, ' ', sizeof tables.check.answers);
  for (int scale = 1; scale < scale_count; ++scale) {
    key_file_name(scale, tables.check.key_names[scale]);
    if (!check_key_file(scale, tables.check.key_names, &tables.check.lines)) read = false;
  }
  return read;
}

int check_files(bool json) {
  findings_start(json);
  bool trouble = !check_key_files();
  char name[] = "TEST.TXT";
  if (!check_item_file(name, &tables.check.lines)) trouble = true;
  return trouble ? check_trouble : findings_serious() ? check_findings : check_clean;
}
