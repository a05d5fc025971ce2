// The check of one key file.
#ifndef ITEMKEYS_CHECK_KEYS_H_
#define ITEMKEYS_CHECK_KEYS_H_

#include "check_lines.h"
#include "keys.h"

// Checks the key file of scale SCALE, NAMES[SCALE] (rewritten to the
// spelling found), reading its lines through W, and writes its findings.
// Its keys of items 0 to report_item_count go into the scale's column of
// tables.check.answers, as load_answer_keys would write them, and the file is told
// as a likely copy of the first earlier scale whose column is the same.
// Returns false when it could not be opened, read or closed (reported).
bool check_key_file(int scale, char (*names)[key_name_size], line_watch *w);

// Whether the LEN bytes at S are a key line, as the listing reads one.
bool is_key_line(const char *s, std::size_t len);

#endif  // ITEMKEYS_CHECK_KEYS_H_
