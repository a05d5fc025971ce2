// itemkeys: merges the scale answer keys with the item text and writes the
// annotated listing.  It takes no arguments and reads no standard input.

#include "run.h"

extern "C" int main() { return run_itemkeys(); }
