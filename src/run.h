// The run: the tool's three phases in their fixed order.
#ifndef ITEMKEYS_RUN_H_
#define ITEMKEYS_RUN_H_

// Runs the tool with the ARGC command-line arguments in ARGV (ARGV[0] is
// the program's name; ARGC may be 0).  Without an option: blanks
// answer_table, loads the key files, writes the report, and checks that the
// listing reached standard output.  Returns the exit status: 0; 1 after a
// reported failure; 255 if closing "TEST.TXT" failed (reported).
int run_itemkeys(int argc, char **argv);

#endif  // ITEMKEYS_RUN_H_
