// itemkeys: merges the scale answer keys with the item text and writes the
// annotated listing.  It reads no standard input.

#include "run.h"
#include "sys.h"

#ifdef ITEMKEYS_DOS
// Built freestanding, main is an ordinary function to the compiler; the
// start-up calls it by its C name.
extern "C" int main() {
  char **argv;
  int argc = sys_dos_arguments(&argv);
  return run_itemkeys(argc, argv);
}
#else
int main(int argc, char **argv) { return run_itemkeys(argc, argv); }
#endif
