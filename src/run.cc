// The run sequence, the one place that calls the phases.
#include "run.h"

#include <cstring>

#include "keys.h"
#include "out.h"
#include "report.h"
#include "sys.h"
#include "tables.h"

int run_itemkeys(int argc, char **argv) {
  (void)argc;
  (void)argv;
  sys_start();
  std::memset(answer_table, ' ', sizeof answer_table);
  int status = 1;
  if (load_answer_keys()) status = write_report() & 0xff;
  if (out_finish() != 0 || out_close() != 0) return 1;
  return status;
}
