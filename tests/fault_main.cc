// itemkeys with the fault plan of tests/fault.cc in its system layer.
#include "run.h"

void fault_finish();

int main() {
  int status = run_itemkeys();
  fault_finish();
  return status;
}
