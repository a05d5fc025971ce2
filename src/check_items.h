// The check of "TEST.TXT".
#ifndef ITEMKEYS_CHECK_ITEMS_H_
#define ITEMKEYS_CHECK_ITEMS_H_

#include "check_lines.h"

// Checks NAME, the item file (rewritten to the spelling found), reading its
// lines through W, up to its last listed item line and the lines after it
// to the next item line, and writes its findings.  Returns false when it
// could not be opened, read or closed (reported).
bool check_item_file(char *name, line_watch *w);

#endif  // ITEMKEYS_CHECK_ITEMS_H_
