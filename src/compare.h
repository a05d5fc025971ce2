// The compare: the files of the current directory held against another
// copy of them in a folder, as the listing reads each set.
#ifndef ITEMKEYS_COMPARE_H_
#define ITEMKEYS_COMPARE_H_

#include <cstddef>

// The longest folder name that --compare takes, in bytes: DOS's command
// line holds at most 127.
#ifdef ITEMKEYS_DOS
constexpr std::size_t compare_dir_max = 127;
#else
constexpr std::size_t compare_dir_max = 240;
#endif

// What compare_files returns.
constexpr int compare_same = 0;     // the two listings would be the same
constexpr int compare_differ = 1;   // they differ
constexpr int compare_trouble = 2;  // a file, or DIR, could not be read (reported)

// Reads KEY.F ... KEY.L and "TEST.TXT" from the current directory and from
// the folder DIR (at most compare_dir_max bytes, not empty), each set found
// and read as the listing reads it, and writes every difference in what
// the two listings show, or in the keys of items 1 to report_item_count
// (findings.h), as JSON Lines if JSON, each told at the file and line
// here, with the other copy's file and line in it:
//   - the key files in scale order, each pair after both were read whole:
//     per item from 1 to report_item_count, an answer keyed in one copy
//     alone, or keyed apart, said to change no listing when neither
//     TEST.TXT has the item;
//   - then the two item files, read side by side and held by their bytes:
//     per listed item, text that differs as listed, with the column and
//     the words or the whitespace there; item lines added or lost at one
//     place (up to compare_max_shift) told once, where the shift starts,
//     with the items it moves, up to the end of either listing, and those
//     it puts past the end of the other; items one copy has and the other
//     lacks.  No item past report_item_count is named.
// A file that cannot be opened or read is reported and its pair is not
// compared; every other pair still is.  Returns compare_same,
// compare_differ, or compare_trouble, which wins.  Memory is fixed.
constexpr int compare_max_shift = 4;
int compare_files(const char *dir, bool json);

// Writes the count of the differences that compare_files wrote, and of the
// files they are in, on standard error ("itemkeys: 3 differences in 2
// files"): for a run that found some, once they reached standard output.
void compare_tell_count();

#endif  // ITEMKEYS_COMPARE_H_
