// The shared tables: the scale names, and the answer table's storage.
#include "tables.h"

const char *const scale_names[scale_count] = {
    "Q", "F", "K", "Hs", "D", "Hy", "Pd", "MfM", "MfF", "Pa", "Pt", "Sc", "Ma", "Si", "L",
};

char answer_table[item_rows][scale_count];
