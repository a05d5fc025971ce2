// The report writer: "TEST.TXT" and tables.answers into the listing.
#ifndef ITEMKEYS_REPORT_H_
#define ITEMKEYS_REPORT_H_

#include <cstddef>

#include "sys.h"
#include "text.h"

// A run of whitespace that may end an item line is held in memory up to
// report_held_size bytes; a longer one is read again from the file if text
// follows it.  A quarter block (64 KiB), or on DOS, whose segment is short
// of room and whose files can always seek, a sixteenth (32 bytes).
#ifdef ITEMKEYS_DOS
constexpr std::size_t report_held_size = sys_block_size / 16 > 0 ? sys_block_size / 16 : 1;
#else
constexpr std::size_t report_held_size = sys_block_size / 4 > 0 ? sys_block_size / 4 : 1;
#endif

// How the listing ended.
enum class report_status {
  done,          // written whole, or up to the last item line of a shorter file
  failed,        // TEST.TXT could not be opened or read; reported
  close_failed,  // closing TEST.TXT failed; reported
};

// Opens "TEST.TXT", reads its first block, writes the title line, then for
// items 1 to report_item_count an empty line, the k-th line that starts
// with a digit (trailing whitespace dropped) wrapped by print_wrapped, and
// one line "NAME\tANSWER" per scale that keys item k; after the last item
// one more empty line.  A file with fewer item lines ends the listing after
// its last one.  Every failure is reported.
report_status write_report();

#endif  // ITEMKEYS_REPORT_H_
