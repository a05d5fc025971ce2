// The key sheet: the loaded answer keys by scale, to hold against the
// published keys.
#ifndef ITEMKEYS_SCALES_H_
#define ITEMKEYS_SCALES_H_

// Writes the key sheet of tables.answers, loaded by load_answer_keys, for
// scales 1 to scale_count - 1 in index order, an empty line between two
// scales.  A scale's block, each line at most wrap_width characters and
// ended by CR LF:
//   NAME: NT T, NF F, NO other[, NX not listed]
//     T: ITEM ...
//     F: ITEM ...
//     other: ITEM=ANSWER ...
//     not listed: ITEM=ANSWER ...
// The counts and the first three lists are of items 1 to report_item_count;
// "not listed" holds the rest (0 and up) and shows only when it is not
// empty, as does each list line.  Items ascend.  An answer outside bytes
// 33 to 126 is shown as \xNN.  A list too long for its line goes on in
// lines that begin with four spaces; an entry is never split.
// If JSON, the same as JSON Lines instead, one object a scale:
//   {"scale":NAME,"T":[ITEM,...],"F":[...],"other":[{"item":ITEM,
//    "answer":ANSWER},...],"not_listed":[...]}
// each ended by the system's line end.
void write_key_sheet(bool json);

#endif  // ITEMKEYS_SCALES_H_
