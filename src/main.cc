// itemkeys: merges the scale answer keys with the item text and writes the
// annotated listing.  It reads no standard input.

#include "run.h"

#ifdef ITEMKEYS_DOS
// Built freestanding, main is an ordinary function to the compiler; the
// start-up calls it by its C name.
extern "C" int main() { return run_itemkeys(0, nullptr); }
#else
int main(int argc, char **argv) { return run_itemkeys(argc, argv); }
#endif
