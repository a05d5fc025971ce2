// The report writer: "TEST.TXT" and answer_table into the listing.
#ifndef ITEMKEYS_REPORT_H_
#define ITEMKEYS_REPORT_H_

// Opens "TEST.TXT", reads its first block, writes the title line, then for
// items 1 to report_item_count an empty line, the k-th line that starts
// with a digit (trailing whitespace dropped) wrapped by print_wrapped, and
// one line "NAME\tANSWER" per scale that keys item k; after the last item
// one more empty line.  A file with fewer item lines ends the listing after
// its last one.  Returns 0; -1 if closing the file failed; 1 when it could
// not be opened or read, or whitespace held from a file that cannot seek
// outgrew memory.  Every failure is reported.
int write_report();

#endif  // ITEMKEYS_REPORT_H_
