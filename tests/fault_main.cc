// itemkeys with the fault plan of tests/fault.cc in its system layer.
#include "run.h"

void fault_finish();

int main(int argc, char **argv) {
  int status = run_itemkeys(argc, argv);
  fault_finish();
  return status;
}
