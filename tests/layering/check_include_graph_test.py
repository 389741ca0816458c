#!/usr/bin/env python3
"""Cases of check_include_graph.py's folder order: each builds a one-library tree in a scratch
folder, with the folders `low` and `high` in that order, and says which violations it must print.
"""

import contextlib
import io
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_include_graph  # noqa: E402  (found beside this file)

ORDER = ["low", "high"]

# (what the case covers, {file: the headers it includes}, order, the violations' texts)
CASES = [
    ("a folder includes itself and the folders before it",
     {"lib/low/a.cpp": ["lib/low/a.hpp"], "lib/low/a.hpp": [],
      "lib/high/b.cpp": ["lib/low/a.hpp", "lib/high/b.hpp"], "lib/high/b.hpp": [],
      "lib/root.cpp": ["lib/high/b.hpp"]},
     ORDER, []),
    ("an include from a lower folder to a higher one",
     {"lib/low/a.cpp": ["lib/high/b.hpp"], "lib/high/b.hpp": []},
     ORDER,
     ['lib/low/a.cpp: #include "lib/high/b.hpp": lib/high is above lib/low '
      "in the folder order of lib"]),
    ("a header reached upward through another header is caught where it is included",
     {"lib/low/a.hpp": ["lib/high/b.hpp"], "lib/low/a.cpp": ["lib/low/a.hpp"],
      "lib/high/b.hpp": []},
     ORDER,
     ['lib/low/a.hpp: #include "lib/high/b.hpp": lib/high is above lib/low '
      "in the folder order of lib"]),
    ("a folder includes a file at the library's root",
     {"lib/high/b.cpp": ["lib/root.hpp"], "lib/root.hpp": []},
     ORDER,
     ['lib/high/b.cpp: #include "lib/root.hpp": the root of lib is above lib/high '
      "in the folder order of lib"]),
    ("an include of a folder the order does not name",
     {"lib/high/b.cpp": ["lib/extra/c.hpp"], "lib/extra/c.hpp": []},
     ORDER,
     ['lib/high/b.cpp: #include "lib/extra/c.hpp": lib/extra is not in the folder order of lib',
      "lib/extra is not in the folder order of lib"]),
    ("a new folder without includes must still take its place",
     {"lib/low/a.cpp": [], "lib/extra/c.cpp": []},
     ORDER, ["lib/extra is not in the folder order of lib"]),
    ("an order naming a folder that is gone",
     {"lib/low/a.cpp": []},
     ORDER + ["gone"], ["the folder order of lib names gone, which is no folder of lib"]),
    ("a library without an order may include across its folders",
     {"lib/low/a.cpp": ["lib/high/b.hpp"], "lib/high/b.hpp": []},
     [], []),
]


def run_check_on(scratch, files, order):
    """Writes `files` and a one-library manifest under `scratch`; the check's output lines."""
    for folder in ORDER:  # every case's library has both folders, whatever files it adds
        os.makedirs(os.path.join(scratch, "lib", folder))
    for path, includes in files.items():
        full = os.path.join(scratch, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.writelines(f'#include "{header}"\n' for header in includes)
    library = {"name": "lib", "type": "STATIC_LIBRARY", "dir": os.path.join(scratch, "lib"),
               "links": [], "folders": order,
               "sources": [os.path.join(scratch, p) for p in files if p.endswith(".cpp")]}
    manifest = os.path.join(scratch, "targets.json")
    with open(manifest, "w", encoding="utf-8") as f:
        json.dump({"root": scratch, "layers": ["lib"], "targets": [library]}, f)
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        status = check_include_graph.main(manifest)
    lines = out.getvalue().splitlines()
    return status, lines[:-1]  # the last line is the summary


class FolderOrderTest(unittest.TestCase):
    def test_cases(self):
        for case, files, order, expected in CASES:
            with self.subTest(case), tempfile.TemporaryDirectory() as scratch:
                status, violations = run_check_on(scratch, files, order)
                self.assertEqual(sorted(violations), sorted(expected))
                self.assertEqual(status, 1 if expected else 0)


if __name__ == "__main__":
    unittest.main()
