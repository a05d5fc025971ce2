"""The fourteen scales' names, in the order of their key files: SCALES, as
src/tables.cc lists them, its scale Q (which has no key file) left out.
Run as a script, prints them, one a line."""

import os
import re

_TABLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "src", "tables.cc")
with open(_TABLES, encoding="ascii") as _f:
    _LIST = re.search(r"scale_names\[scale_count\] = \{(.*?)\};", _f.read(), re.S).group(1)
SCALES = re.findall(r'"([^"]*)"', _LIST)[1:]
assert len(SCALES) == 14, f"{_TABLES}: {len(SCALES)} scales with key files, not 14"

if __name__ == "__main__":
    print("\n".join(SCALES))
