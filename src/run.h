// The run: the tool's three phases in their fixed order.
#ifndef ITEMKEYS_RUN_H_
#define ITEMKEYS_RUN_H_

// Blanks answer_table, loads the key files, writes the report, and checks
// that the listing reached standard output.  Returns the exit status: 0;
// 1 after a reported failure; 255 if closing "TEST.TXT" failed (reported).
int run_itemkeys();

#endif  // ITEMKEYS_RUN_H_
