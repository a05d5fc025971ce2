// itemkeys: merges the scale answer keys with the item text and writes the
// annotated listing.  The entry of each build; the run is run_itemkeys.

#include "run.h"
#include "sys.h"

#ifdef ITEMKEYS_WASM
#include <cstring>

#include "tables.h"
#endif

#ifdef ITEMKEYS_DOS
// Called by the start-up (dos_start.S) by its C name; to a freestanding
// build, main is an ordinary function.
extern "C" int main() {
  char **argv;
  int argc = sys_dos_arguments(&argv);
  return run_itemkeys(argc, argv);
}
#elif defined(ITEMKEYS_WASM)
// In WebAssembly the page's script is the caller, once per instance of the
// module (the tool's state is static):
//   - it writes the command line into the buffer at wasm_args(), each
//     argument ended by a NUL, the program's name first;
//   - then calls wasm_main with their count, at most wasm_max_args.
namespace {
constexpr int wasm_max_args = 8;
char args[256];
}  // namespace

extern "C" __attribute__((export_name("wasm_args"))) char *wasm_args() { return args; }

// The name of the scale of index I, 1 to scale_count - 1, for the page's
// list of the files the tool reads.
extern "C" __attribute__((export_name("wasm_scale_name"))) const char *wasm_scale_name(int i) {
  return scale_names[i];
}

extern "C" __attribute__((export_name("wasm_main"))) int wasm_main(int argc) {
  char *argv[wasm_max_args + 1] = {};
  char *const last = args + sizeof args - 1;
  *last = '\0';
  int n = 0;
  for (char *p = args; n < argc && n < wasm_max_args && p < last; p += std::strlen(p) + 1)
    argv[n++] = p;
  return run_itemkeys(n, argv);
}
#else
int main(int argc, char **argv) { return run_itemkeys(argc, argv); }
#endif
