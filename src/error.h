// The tool's one way of telling what went wrong.
#ifndef ITEMKEYS_ERROR_H_
#define ITEMKEYS_ERROR_H_

// Writes "itemkeys: WHAT: REASON" ("itemkeys: WHAT" when REASON is null)
// and the system's line end on standard error, in one write; a message
// longer than 512 bytes, line end included, is cut.  A failed write is
// ignored.
void report_failure(const char *what, const char *reason);

// report_failure with the system's text for the error ERR as the reason.
void report_error(const char *what, int err);

#endif  // ITEMKEYS_ERROR_H_
