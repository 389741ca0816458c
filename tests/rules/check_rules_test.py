#!/usr/bin/env python3
"""Cases of check_rules.py: each writes a small tree into a scratch folder and says what the rule
must refuse there, as "path:line" of each refusal."""

import contextlib
import io
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_rules  # noqa: E402  (found beside this file)

# A typed table of two keys, as the check reads it.
KEY_TABLE = {check_rules.KEY_TABLE: [
    "constexpr auto kLocalizationKeyRawValues = std::to_array<std::string_view>({",
    '    "Action__OK",',
    '    "GPSSignalStatus_Lock",',
    "});",
    "std::string localized(LocalizationKey key) {",
    "  return platform::localizedString(rawValue(key));",
    "}"]}

# The tree's targets: one library over the whole tree, compiled with the tree's root as its include
# folder, as the build gives every target; the raw table in a library of its own.
TREE = [{"name": "tree", "type": "STATIC_LIBRARY", "dir": "", "include_dirs": [""]}]
WITH_RAW_TABLE = TREE + [{"name": check_rules.RAW_TABLE_LIBRARY, "type": "STATIC_LIBRARY",
                          "dir": "platform/localization", "include_dirs": [""]}]
RAW_TABLE = {"platform/localization/localization.hpp": ["class LocalizationTable {};",
                                                         "std::string localizedString(K key);"],
             "platform/localization/localization.cpp": ['#include "localization.hpp"'],
             check_rules.RAW_KEY_HEADER: ["std::string_view rawValue(LocalizationKey key);",
                                          "std::span<const LocalizationKey> "
                                          "allLocalizationKeys();"]}

# (rule, what the case covers, {file: its lines}, the refusals' "path:line"[, the targets])
CASES = [
    ("numbered_lists", "a list in order, its items running over several lines",
     {"app/a.hpp": ["// Invariants:", "//   1. One.", "//      still one.", "//   2. Two.",
                    "//   3. Three."]},
     []),
    ("numbered_lists", "an item out of place is refused where it stands, once a list",
     {"app/services/recorder.hpp": ["#pragma once", "// Invariants:", "//  1. One.",
                                    "//  2. Two.", "//  9. Nine.", "//  3. Three."]},
     ["app/services/recorder.hpp:5"]),
    ("numbered_lists", "lists that do not start at 1: in a doc comment, after code, under any "
     "heading or none",
     {"platform/b.hpp": ["/// Invariant:", "///  2. Two."],
      "programs/d.cpp": ["// Invariants:", "//  1. One.", "int x = 0;", "//  3. Not going on."],
      "app/f.hpp": ["// Steps:", "//  2. Two.", "//  1. One."],
      "app/k.hpp": ["// State: an index. Invariant: while the index is set, the list",
                    "// holds it.", "//  2. A list all the same."]},
     ["platform/b.hpp:2", "programs/d.cpp:4", "app/f.hpp:2", "app/k.hpp:3"]),
    ("numbered_lists", "a blank comment line keeps the list going",
     {"tests/c.cpp": ["// Invariants:", "//  1. One.", "//", "//  3. Three."]},
     ["tests/c.cpp:4"]),
    ("numbered_lists", "every heading, and lists with none: a design note counting 1, 2, 3, 4, 3",
     {"app/h.hpp": ["// Design note. Invariants:", "//  1. One.", "//  3. Three."],
      "platform/i.hpp": ["// Invariants of Donations:", "//  2. Two."],
      "tracking/j.hpp": ["/// Invariants of a value (full computation, or updates chained",
                         "/// from one):", "///  1. One.", "///  1. One again."],
      "app/modules/speedometer.hpp": ["// Design note.", "//  1. a", "//  2. b", "//  3. c",
                                      "//  4. d", "//  3. e"],
      "app/l.cpp": ["void f() {", "  // 1. First.", "  // 3. Then.", "}"],
      "app/m.hpp": ["/*", " * 1. One.", " * 3. Three.", " */"]},
     ["app/h.hpp:3", "platform/i.hpp:2", "tracking/j.hpp:4", "app/modules/speedometer.hpp:6",
      "app/l.cpp:3", "app/m.hpp:3"]),
    ("numbered_lists", "several lists in one comment, and a second one out of order",
     {"app/n.hpp": ["// Invariants:", "//  1. One.", "//  2. Two.", "//", "// The steps of a load:",
                    "//  1. Open.", "//  2. Read.", "// And after it, in one line: 1. this."],
      "app/o.hpp": ["// Invariants:", "//  1. One.", "//  2. Two.", "//  3. Three.",
                    "// Order:", "//  1. First.", "//  3. Third."]},
     ["app/o.hpp:7"]),
    ("numbered_lists", "sound forms: sub-lists, numbers aligned on the right, ranges, steps that "
     "go on through the code they number, numbers in prose",
     {"app/e.hpp": ["// Invariants:", "//  1. One:", "//        1. its own first step.",
                    "//        2. its second.", "//  2. Two."],
      "app/p.hpp": ["// Invariants:"] + [f"//  {n:>2}. Item." for n in range(1, 12)],
      "app/q.cpp": ["void f() {", "  // 1. The log.", "  log();", "  // 2-5. The services.",
                    "  services();", "  // 6. The store.", "}"],
      "app/r.hpp": ["// Waits 1.5 seconds; version 2.0 of the format.", "// 3.14 is no item."]},
     []),
    ("numbered_lists", "items cited by number stand in a list of the file, its header or the "
     "file or type named",
     {"app/s.hpp": ["// Invariants:", "//  1. One.", "//  2. Two.", "// Design note.",
                    "//  1. A note."],
      "app/s.cpp": ['#include "app/s.hpp"', "// Keeps invariants 1 and 2 (see 2).",
                    "int f();  // invariant 3", "// design note 1, design note 2",
                    "// SOther invariant 1; app/view.hpp invariant 3"],
      "app/view.hpp": ["// Invariants:", "//  1. One."],
      "app/s_other.hpp": ["// Invariants:", "//  1. One."],
      "docs/architecture.md": ["- Rules: `app/s.hpp` invariants 2 and 4; `app/view.hpp` "
                               "invariant 1; invariant 9 of another page."]},
     ["app/s.cpp:3", "app/s.cpp:4", "app/s.cpp:5", "docs/architecture.md:1"]),

    ("application_lookup", "a screen and a service include the application's header",
     {"platform/ui/application.hpp": ["class Application {};"],
      "app/modules/trip/screen.cpp": ["#include <memory>",
                                      '#include "platform/ui/application.hpp"',
                                      "void f() { platform::Application::shared(); }"],
      "app/services/s.cpp": ['  # include "platform/ui/application.hpp"',
                             "using App = platform::Application;",
                             "bool g() { return App::isInstalled(); }"]},
     ["app/modules/trip/screen.cpp:2", "app/services/s.cpp:1"]),
    ("application_lookup", "the header reached through other headers, a macro's among them",
     {"platform/ui/application.hpp": ["class Application {};"],
      "platform/ui/app_lookup.hpp": ['#include "platform/ui/application.hpp"',
                                     "#define THE_APP() ::platform::Application::shared()"],
      "app/kit/k.hpp": ['#include "platform/ui/app_lookup.hpp"'],
      "app/modules/m.cpp": ['#include "app/kit/k.hpp"', "void f() { THE_APP(); }"]},
     ["app/kit/k.hpp:1", "app/modules/m.cpp:1"]),
    ("application_lookup", "every spelling of the path: angle brackets, relative, continued, "
     "through the target's include folder",
     {"platform/ui/application.hpp": ["class Application {};"],
      "app/kit/a.cpp": ["#include <platform/ui/application.hpp>"],
      "app/kit/b.hpp": ['#include "../../platform/ui/application.hpp"'],
      "app/kit/c.cpp": ["#include \\", '"platform/ui/../ui/application.hpp"'],
      "app/modules/d.cpp": ["#include <application.hpp>"]},
     ["app/kit/a.cpp:1", "app/kit/b.hpp:1", "app/kit/c.cpp:1", "app/modules/d.cpp:1"],
     [{"name": "kit", "type": "STATIC_LIBRARY", "dir": "app/kit", "include_dirs": [""]},
      {"name": "modules", "type": "STATIC_LIBRARY", "dir": "app/modules",
       "include_dirs": ["", "platform/ui"]}]),
    ("application_lookup", "the composition root and the platform may; comments, names and "
     "other folders' headers of the same name do not count",
     {"platform/ui/application.hpp": ["class Application {};"],
      "app/startup/root.cpp": ['#include "platform/ui/application.hpp"'],
      "app/startup/root.hpp": ["#include <platform/ui/application.hpp>"],
      "app/kit/application.hpp": [],
      "app/kit/k.cpp": ["// not Application::shared(): the environment's",
                        '// #include "platform/ui/application.hpp"',
                        "/* #include <platform/ui/application.hpp> */",
                        '#include "application.hpp"',
                        "/* Application::shared() */ const char* s = \"Application::shared\";",
                        "int n = MyApplication::sharedCount();"],
      "platform/ui/window.cpp": ['#include "platform/ui/application.hpp"']},
     []),

    ("typed_texts", "raw keys in a lookup, a wrapper that takes one, and a table of key texts",
     dict(KEY_TABLE, **RAW_TABLE, **{
         "app/modules/a.cpp": ['label->setText(platform::localizedString("Action__OK"));'],
         "app/modules/b.cpp": ["std::string text(std::string_view key) {",
                               "  return platform::localizedString(key);", "}"],
         "app/bridge/c.cpp": ["const char* titles[] = {",
                              '    "GPSSignalStatus_Lock", "icon"};']}),
     ["app/modules/a.cpp:1", "app/modules/a.cpp:1", "app/modules/b.cpp:2", "app/bridge/c.cpp:2"],
     WITH_RAW_TABLE),
    ("typed_texts", "a name rebuilt from the key texts, through the typed table's way back",
     dict(KEY_TABLE, **RAW_TABLE, **{
         "app/modules/a.cpp": ['#include "app/kit/localization_key_raw.hpp"',
                               "for (auto key : keys())",
                               '  if (rawValue(key) == "Action__" + name) return localized(key);'],
         "app/modules/b.cpp": ["auto all = allLocalizationKeys();"]}),
     ["app/modules/a.cpp:1", "app/modules/b.cpp:1"],
     WITH_RAW_TABLE),
    ("typed_texts", "an alias, a macro or a wrapper in a header below that reaches the raw table",
     dict(KEY_TABLE, **RAW_TABLE, **{
         "platform/ui/texts.hpp": ["#include <platform/localization/localization.hpp>",
                                   "inline auto& textOf = platform::localizedString;",
                                   "#define TEXT_OF(key) textOf(key)"],
         "app/kit/wrap.hpp": ['#include "../../platform/localization/localization.hpp"',
                              "inline std::string text(std::string_view key);"],
         "app/modules/a.cpp": ['#include "platform/ui/texts.hpp"',
                               'auto t = TEXT_OF("Action__" + name);'],
         "app/modules/b.cpp": ['#include "app/kit/wrap.hpp"', 'auto t = text("Action__OK2");']}),
     ["app/kit/wrap.hpp:1", "app/modules/a.cpp:1", "app/modules/b.cpp:1"],
     WITH_RAW_TABLE),
    ("typed_texts", "the typed table itself, a header naming the table without reaching it, "
     "keys in comments, texts that are no key",
     dict(KEY_TABLE, **RAW_TABLE, **{
         "app/kit/localization_key.hpp": ["std::string localized(LocalizationKey key);"],
         "tracking/units.hpp": ["namespace platform { class LocalizationTable; }",
                                "std::string speedTitle(Units units);"],
         "app/modules/a.cpp": ['#include "tracking/units.hpp"',
                               '// shows "Action__OK" and the like',
                               'label->setText(localized(LocalizationKey::actionOK));',
                               'button->setAccessibilityIdentifier("Action__OKButton");'],
         "programs/host.cpp": ['#include "platform/localization/localization.hpp"',
                               'tap("Action__OK");']}),
     [],
     WITH_RAW_TABLE),
    ("typed_texts", "a file that hands key texts to the platform reaches them, not the raw table",
     dict(KEY_TABLE, **RAW_TABLE, **{
         check_rules.SYSTEM_KEY_FILES[0]: ['#include "app/kit/localization_key_raw.hpp"',
                                           "#include <platform/localization/localization.hpp>"]}),
     [check_rules.SYSTEM_KEY_FILES[0] + ":2"],
     WITH_RAW_TABLE),
    ("typed_texts", "a tree whose table cannot be read is refused, not passed",
     {"app/modules/a.cpp": ['label->setText("hello");']},
     [check_rules.KEY_TABLE + ":1"]),
    ("typed_texts", "a tree without the raw table's library is refused, not passed",
     dict(KEY_TABLE, **{"app/modules/a.cpp": ['label->setText("hello");']}),
     [check_rules.KEY_TABLE + ":1"]),
]


def refusals_in(scratch, rule, files, targets=None):
    """Writes `files` and a manifest of `targets` (folders and include folders relative to the
    tree) under `scratch` and runs `rule` there: its status and the "path:line" of each refusal,
    the summary line left out."""
    for path, lines in files.items():
        full = os.path.join(scratch, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
    manifest = os.path.join(scratch, "targets.json")
    with open(manifest, "w", encoding="utf-8") as f:
        json.dump({"root": scratch, "targets": [
            dict(t, dir=os.path.join(scratch, t["dir"]),
                 include_dirs=[os.path.join(scratch, d) for d in t["include_dirs"]])
            for t in targets or TREE]}, f)
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        status = check_rules.main(rule, manifest)
    return status, [":".join(line.split(":")[:2]) for line in out.getvalue().splitlines()[:-1]]


class RulesTest(unittest.TestCase):
    def test_cases(self):
        for rule, case, files, expected, *targets in CASES:
            with self.subTest(f"{rule}: {case}"), tempfile.TemporaryDirectory() as scratch:
                status, refused = refusals_in(scratch, rule, files, *targets)
                self.assertEqual(sorted(refused), sorted(expected))
                self.assertEqual(status, 1 if expected else 0)

    def test_a_refusal_names_the_place_and_why(self):
        with tempfile.TemporaryDirectory() as scratch:
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                refusals_in(scratch, "numbered_lists",
                            {"app/a.hpp": ["// Invariants:", "//  1. One.", "//  9. Nine."],
                             "app/a.cpp": ["// (invariant 2)"]})
                check_rules.main("numbered_lists", os.path.join(scratch, "targets.json"))
            self.assertIn("app/a.hpp:3: invariant 9 stands where 2 belongs", out.getvalue())
            self.assertIn("app/a.cpp:1: cites invariant 2, which no numbered list of app/a.cpp "
                          "or its header holds", out.getvalue())


if __name__ == "__main__":
    unittest.main()
