// The check: the key files and "TEST.TXT" proofread, by the listing's own
// rules, for lines that do not pair keys with items as their writer meant.
#ifndef ITEMKEYS_CHECK_H_
#define ITEMKEYS_CHECK_H_

// What check_files returns.
constexpr int check_clean = 0;     // no findings, or notes alone
constexpr int check_findings = 1;  // an error or a warning among the findings
constexpr int check_trouble = 2;   // a file could not be read (reported)

// Reads KEY.F ... KEY.L and then "TEST.TXT", found and read as the listing
// reads them, and writes no listing but its findings (findings.h), as JSON
// Lines if JSON, in file order: with the file's name as found, the line
// counted from 1 at each LF of the file's text, and the severity "error"
// (the listing loses or moves a key or an item), "warning" (it uses what
// is probably a typo) or "note" (harmless).
// A file that cannot be opened or read is reported on standard error and
// the other files are still checked.  Of "TEST.TXT" only what the listing
// reads is checked, up to its last listed item line.  Returns check_clean,
// check_findings, or check_trouble, which wins over findings.  Memory is
// fixed, whatever the sizes of the files.
int check_files(bool json);

// The key files' part of check_files, with no findings_start: returns
// false when one could not be read (reported).
bool check_key_files();

#endif  // ITEMKEYS_CHECK_H_
