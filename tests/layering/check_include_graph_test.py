#!/usr/bin/env python3
"""Cases of check_include_graph.py: each builds a small tree in a scratch folder and says which
violations the check must print. A file is given as its lines: an entry ending in .hpp is a header
it includes (#include "..."), any other entry a line of code written as it stands.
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


def library(name, folder, links=(), order=(), include_dirs=("",)):
    """A library; its include folders are relative to the tree (the tree's root by default, as
    the build gives every target)."""
    return {"name": name, "type": "STATIC_LIBRARY", "dir": folder, "links": list(links),
            "folders": list(order), "include_dirs": list(include_dirs)}


def program(name, folder, links=()):
    return {"name": name, "type": "EXECUTABLE", "dir": folder, "links": list(links), "folders": [],
            "include_dirs": [""]}


def one_library(order):
    """The folder-order cases' tree: the library `lib`, its folders `low` and `high` in that order."""
    return [library("lib", "lib", order=order)], ["lib"]


# Two layers, kit below modules, as app/kit and app/modules are; modules' folders in ORDER.
LAYERED = ([library("kit", "app/kit"), library("modules", "app/modules", order=ORDER)],
           ["app/kit", "app/modules"])


def with_test_libraries(feature_links):
    """A product library beside a test double (a *_testing library) and test support, a feature
    above it linking `feature_links`, and the test program and the benchmark that may use all."""
    return ([library("store", "store"),
             library("store_testing", "store/testing", ["store"]),
             library("support", "tests/support"),
             library("feature", "feature", feature_links),
             program("store_tests", "tests/store", ["store_testing", "support"]),
             program("store_bench", "bench", ["store_testing", "support"])],
            ["store", "feature"])


# The features above the composition root's layer, which reads the dependency container.
WITH_CONTAINER = ([library("startup", "app/startup"),
                   library("modules", "app/modules", order=ORDER)],
                  ["app/startup", "app/modules"])

# The kit below the composition root, which links it; the kit's own include folder, as a target
# may add one, lets it name the root's headers without their folder.
BELOW_THE_ROOT = ([library("kit", "app/kit", include_dirs=("", "app/kit/own")),
                   library("startup", "app/startup", ["kit"])],
                  ["app/kit", "app/startup"])
ROOT_HEADERS = {"app/startup/delegate.hpp": [], "app/startup/delegate.cpp": ["app/kit/b.hpp"],
                "app/kit/b.hpp": [], "app/kit/own/c.hpp": []}
UPWARD = "startup, a layer above kit"

# (what the case covers, (targets, layers), {file: its lines}, the violations' texts)
CASES = [
    ("a folder includes itself and the folders before it",
     one_library(ORDER),
     {"lib/low/a.cpp": ["lib/low/a.hpp"], "lib/low/a.hpp": [],
      "lib/high/b.cpp": ["lib/low/a.hpp", "lib/high/b.hpp"], "lib/high/b.hpp": [],
      "lib/root.cpp": ["lib/high/b.hpp"]},
     []),
    ("an include from a lower folder to a higher one",
     one_library(ORDER),
     {"lib/low/a.cpp": ["lib/high/b.hpp"], "lib/high/b.hpp": []},
     ['lib/low/a.cpp:1: #include "lib/high/b.hpp": lib/high is above lib/low '
      "in the folder order of lib"]),
    ("a header reached upward through another header is caught where it is included",
     one_library(ORDER),
     {"lib/low/a.hpp": ["lib/high/b.hpp"], "lib/low/a.cpp": ["lib/low/a.hpp"],
      "lib/high/b.hpp": []},
     ['lib/low/a.hpp:1: #include "lib/high/b.hpp": lib/high is above lib/low '
      "in the folder order of lib"]),
    ("a folder includes a file at the library's root",
     one_library(ORDER),
     {"lib/high/b.cpp": ["lib/root.hpp"], "lib/root.hpp": []},
     ['lib/high/b.cpp:1: #include "lib/root.hpp": the root of lib is above lib/high '
      "in the folder order of lib"]),
    ("an include of a folder the order does not name",
     one_library(ORDER),
     {"lib/high/b.cpp": ["lib/extra/c.hpp"], "lib/extra/c.hpp": []},
     ['lib/high/b.cpp:1: #include "lib/extra/c.hpp": lib/extra is not in the folder order of lib',
      "lib/extra is not in the folder order of lib"]),
    ("a new folder without includes must still take its place",
     one_library(ORDER),
     {"lib/low/a.cpp": [], "lib/extra/c.cpp": []},
     ["lib/extra is not in the folder order of lib"]),
    ("an order naming a folder that is gone",
     one_library(ORDER + ["gone"]),
     {"lib/low/a.cpp": []},
     ["the folder order of lib names gone, which is no folder of lib"]),
    ("a library without an order may include across its folders",
     one_library([]),
     {"lib/low/a.cpp": ["lib/high/b.hpp"], "lib/high/b.hpp": []},
     []),

    ("a forward declaration of a type defined in a later folder",
     LAYERED,
     {"app/modules/low/a.hpp": ["class Pulley;"], "app/modules/low/a.cpp": ["app/modules/low/a.hpp"],
      "app/modules/high/pulley.hpp": ["class Pulley {", "};"]},
     ["app/modules/low/a.hpp: declares Pulley, defined in app/modules/high/pulley.hpp: "
      "app/modules/high is above app/modules/low in the folder order of modules"]),
    ("a forward declaration of a type defined in a layer above",
     LAYERED,
     {"app/kit/tabs.hpp": ["class EditBar;", "struct Sheet;"], "app/kit/tabs.cpp": ["app/kit/tabs.hpp"],
      "app/modules/low/edit_bar.hpp": ["class EditBar final : public Bar {", "};"],
      "app/modules/low/sheet.hpp": ["template <typename T>", "struct Sheet", "    : Base<T> {", "};"]},
     ["app/kit/tabs.hpp: declares EditBar, defined in app/modules/low/edit_bar.hpp: "
      "modules, a layer above kit",
      "app/kit/tabs.hpp: declares Sheet, defined in app/modules/low/sheet.hpp: "
      "modules, a layer above kit"]),
    ("forward declarations of types from below, the same folder, a .cpp and the file itself",
     LAYERED,
     {"app/kit/bar.hpp": ["class Bar {", "};"],
      "app/modules/high/b.hpp": ["class Bar;", "class Pulley;", "class Local;", "class Own;",
                                 "class Own {", "};"],
      "app/modules/high/b.cpp": ["app/modules/high/b.hpp", "class Local {", "};"],
      "app/modules/low/a.hpp": ["class Local;"], "app/modules/low/a.cpp": ["app/modules/low/a.hpp"],
      "app/modules/low/pulley.hpp": ["class Pulley {", "};"]},
     []),
    ("a name defined both below and above: the declaration may be of the one below",
     LAYERED,
     {"app/kit/tabs.hpp": ["class Delegate;"], "app/kit/tabs.cpp": ["app/kit/tabs.hpp"],
      "app/kit/delegate.hpp": ["class Delegate {", "};"],
      "app/modules/low/delegate.hpp": ["class Delegate {", "};"]},
     []),
    ("an inner type defined out of line beside its declaration",
     LAYERED,
     {"app/kit/cell.hpp": ["class Cell {", "  struct Layout;", "};"],
      "app/kit/cell.cpp": ["app/kit/cell.hpp", "struct Cell::Layout {", "};"],
      "app/modules/high/layout.hpp": ["struct Layout {", "};"]},
     ["app/kit/cell.hpp: declares Layout, defined in app/modules/high/layout.hpp: "
      "modules, a layer above kit"]),

    ("product code includes a test double's library and test support, even linking them",
     with_test_libraries(["store", "store_testing", "support"]),
     {"store/store.hpp": [], "store/store.cpp": ["store/store.hpp"],
      "store/testing/fake_store.hpp": ["store/store.hpp"],
      "store/testing/fake_store.cpp": ["store/testing/fake_store.hpp"],
      "tests/support/fixture.hpp": [], "tests/support/fixture.cpp": ["tests/support/fixture.hpp"],
      "feature/f.cpp": ["store/store.hpp", "store/testing/fake_store.hpp",
                        "tests/support/fixture.hpp"]},
     ['feature/f.cpp:2: #include "store/testing/fake_store.hpp": store_testing, a test library',
      'feature/f.cpp:3: #include "tests/support/fixture.hpp": support, a test library']),
    ("tests and benchmarks include test doubles and test support",
     with_test_libraries(["store"]),
     {"store/store.hpp": [], "store/store.cpp": ["store/store.hpp"],
      "store/testing/fake_store.hpp": ["store/store.hpp"],
      "store/testing/fake_store.cpp": ["store/testing/fake_store.hpp"],
      "tests/support/fixture.hpp": [],
      "tests/support/fixture.cpp": ["tests/support/fixture.hpp"],
      "tests/store/store_test.cpp": ["store/testing/fake_store.hpp", "tests/support/fixture.hpp"],
      "bench/store_bench.cpp": ["store/testing/fake_store.hpp", "tests/support/fixture.hpp"],
      "feature/f.cpp": ["store/store.hpp"]},
     []),

    ("a feature names the dependency container",
     WITH_CONTAINER,
     {"app/modules/low/a.cpp": ["Injected<Clock> clock;"],
      "app/modules/high/b.hpp": ["void cut(const InjectedValues& values);"],
      "app/modules/high/c.cpp": ["auto key = InjectionKey::routeRecorder;"]},
     ["app/modules/low/a.cpp: names Injected<: a feature names the dependency container, "
      "which only the composition root reads",
      "app/modules/high/b.hpp: names InjectedValues: a feature names the dependency container, "
      "which only the composition root reads",
      "app/modules/high/c.cpp: names InjectionKey: a feature names the dependency container, "
      "which only the composition root reads"]),
    ("the composition root reads the container; a feature's longer names only look alike",
     WITH_CONTAINER,
     {"app/startup/root.cpp": ["InjectedValues values;", "Injected<Clock> clock;"],
      "app/modules/low/a.cpp": ["int uninjectedValues = 0;", "auto key = InjectionKeyboard();"]},
     []),

    ("every spelling of an upward include: angle brackets, a relative path, a continued line",
     BELOW_THE_ROOT,
     dict(ROOT_HEADERS, **{
         "app/kit/a.cpp": ["#include <app/startup/delegate.hpp>",
                           '#include "../startup/delegate.hpp"',
                           '#  include \\', '    "../../app/kit/../startup/delegate.hpp"'],
         "app/kit/own/d.hpp": ['#include "../../startup/delegate.hpp"']}),
     ['app/kit/a.cpp:1: #include <app/startup/delegate.hpp>: startup, which kit does not link; '
      + UPWARD,
      'app/kit/a.cpp:2: #include "../startup/delegate.hpp": startup, which kit does not link; '
      + UPWARD,
      'app/kit/a.cpp:3: #include "../../app/kit/../startup/delegate.hpp": startup, which kit '
      "does not link; " + UPWARD,
      'app/kit/own/d.hpp:1: #include "../../startup/delegate.hpp": startup, which kit does not '
      "link; " + UPWARD]),
    ("a name found through the target's include folders, in their order; an include by a macro",
     ([library("kit", "app/kit", include_dirs=("", "app/kit/own", "app/startup")),
       library("startup", "app/startup", ["kit"])], ["app/kit", "app/startup"]),
     dict(ROOT_HEADERS, **{
         "app/kit/a.cpp": ["#include <delegate.hpp>", '#include "c.hpp"'],
         "app/kit/own/c.hpp": [],  # found in the first of the two folders: the kit's own
         "app/startup/c.hpp": [],
         "app/kit/e.cpp": ['#define ROOT_HEADER "app/startup/delegate.hpp"',
                           "#include ROOT_HEADER"]}),
     ["app/kit/a.cpp:1: #include <delegate.hpp>: startup, which kit does not link; " + UPWARD,
      "app/kit/e.cpp:2: #include ROOT_HEADER: an include by a macro, which no check can follow: "
      "spell the path"]),
    ("sound spellings: own folder, angle brackets downward, system headers, comments",
     BELOW_THE_ROOT,
     dict(ROOT_HEADERS, **{
         "app/kit/a.cpp": ['#include "b.hpp"', "#include <c.hpp>", "#include <vector>",
                           '#include "no_such_file.hpp"',
                           '// #include "app/startup/delegate.hpp"',
                           '/* #include <app/startup/delegate.hpp>', "*/"],
         "app/startup/root.cpp": ["#include <app/kit/b.hpp>", '#include "../kit/own/c.hpp"',
                                  '#include "delegate.hpp"']}),
     []),
]


def run_check_on(scratch, tree, files):
    """Writes `files` and a manifest of `tree` (its targets and layers) under `scratch`; the
    check's status and output lines without the summary."""
    targets, layers = tree
    for path, lines in files.items():
        full = os.path.join(scratch, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.writelines(f'#include "{line}"\n' if line.endswith(".hpp") else f"{line}\n"
                         for line in lines)
    manifest_targets = []
    for target in targets:
        os.makedirs(os.path.join(scratch, target["dir"]), exist_ok=True)
        for folder in target["folders"]:
            if folder != "gone":  # the case of an order naming a missing folder
                os.makedirs(os.path.join(scratch, target["dir"], folder), exist_ok=True)
        deeper = [t["dir"] for t in targets if t["dir"].startswith(target["dir"] + "/")]
        sources = [os.path.join(scratch, p) for p in files
                   if p.endswith(".cpp") and p.startswith(target["dir"] + "/")
                   and not any(p.startswith(d + "/") for d in deeper)]
        manifest_targets.append(dict(target, dir=os.path.join(scratch, target["dir"]),
                                     sources=sources,
                                     include_dirs=[os.path.join(scratch, d)
                                                   for d in target["include_dirs"]]))
    manifest = os.path.join(scratch, "targets.json")
    with open(manifest, "w", encoding="utf-8") as f:
        json.dump({"root": scratch, "layers": layers, "targets": manifest_targets}, f)
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        status = check_include_graph.main(manifest)
    lines = out.getvalue().splitlines()
    return status, lines[:-1]  # the last line is the summary


class IncludeGraphTest(unittest.TestCase):
    def test_cases(self):
        for case, tree, files, expected in CASES:
            with self.subTest(case), tempfile.TemporaryDirectory() as scratch:
                status, violations = run_check_on(scratch, tree, files)
                self.assertEqual(sorted(violations), sorted(expected))
                self.assertEqual(status, 1 if expected else 0)


if __name__ == "__main__":
    unittest.main()
