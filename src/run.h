// The run: the command line's options, then the tool's phases in their
// fixed order.
#ifndef ITEMKEYS_RUN_H_
#define ITEMKEYS_RUN_H_

// Runs the tool with the ARGC command-line arguments in ARGV (ARGV[0] is
// the program's name; ARGC may be 0): the listing, or what --check,
// --scales, --compare DIR, --help or --version asks for instead; then sees
// that the output reached standard output.  Returns the exit status:
//   - the listing: 0; 1 after a reported failure; 255 if closing "TEST.TXT"
//     failed (reported)
//   - --scales, --help, --version: 0; 1 after a reported failure
//   - --check: check_files's status; 2 when the output failed (reported)
//   - --compare: compare_files's status, the count of differences told on
//     standard error once the output is out; 2 when the output failed
//   - 2 for a usage error (chosen_mode in run.cc), told on standard error,
//     with nothing written
int run_itemkeys(int argc, char **argv);

#endif  // ITEMKEYS_RUN_H_
