#!/usr/bin/env python3
"""Cases of check_rules.py: each writes a small tree into a scratch folder and says what the rule
must refuse there, as "path:line" of each refusal."""

import contextlib
import io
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

# (rule, what the case covers, {file: its lines}, the refusals' "path:line")
CASES = [
    ("invariant_order", "a list in order, its items running over several lines",
     {"app/a.hpp": ["// Invariants:", "//   1. One.", "//      still one.", "//   2. Two.",
                    "//   3. Three."]},
     []),
    ("invariant_order", "an item out of place is refused where it stands",
     {"app/services/recorder.hpp": ["#pragma once", "// Invariants:", "//  1. One.",
                                    "//  2. Two.", "//  9. Nine.", "//  3. Three."]},
     ["app/services/recorder.hpp:5"]),
    ("invariant_order", "a list that does not start at 1, in a doc comment",
     {"platform/b.hpp": ["/// Invariant:", "///  2. Two."]},
     ["platform/b.hpp:2"]),
    ("invariant_order", "a blank comment line keeps the list going; code ends it",
     {"tests/c.cpp": ["// Invariants:", "//  1. One.", "//", "//  3. Three."],
      "programs/d.cpp": ["// Invariants:", "//  1. One.", "int x = 0;", "//  3. Not a list."]},
     ["tests/c.cpp:4"]),
    ("invariant_order", "a sub-list and numbered lines without an Invariants heading",
     {"app/e.hpp": ["// Invariants:", "//  1. One:", "//        1. its own first step.",
                    "//  2. Two."],
      "app/f.hpp": ["// Steps:", "//  2. Two.", "//  1. One."]},
     []),
    ("invariant_order", "every heading that names invariants and ends in a colon is read",
     {"app/h.hpp": ["// Design note. Invariants:", "//  1. One.", "//  3. Three."],
      "platform/i.hpp": ["// Invariants of Donations:", "//  2. Two."],
      "tracking/j.hpp": ["/// Invariants of a value (full computation, or updates chained",
                         "/// from one):", "///  1. One.", "///  1. One again."]},
     ["app/h.hpp:3", "platform/i.hpp:2", "tracking/j.hpp:4"]),
    ("invariant_order", "an invariant named within a sentence heads no list",
     {"app/k.hpp": ["// State: an index. Invariant: while the index is set, the list",
                    "// holds it.", "//  2. Not a list of invariants.",
                    "  /// Invariant 6. Off by default."]},
     []),
    ("invariant_order", "each file's lists are checked on their own",
     {"app/g.hpp": ["// Invariants:", "//  1. One.", "", "struct G {", "  // Invariants:",
                    "  //  1. One.", "  //  3. Three.", "};"]},
     ["app/g.hpp:7"]),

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
    ("application_lookup", "the composition root and the platform may; comments and names do not count",
     {"platform/ui/application.hpp": ["class Application {};"],
      "app/startup/root.cpp": ['#include "platform/ui/application.hpp"'],
      "app/startup/root.hpp": ['#include "platform/ui/application.hpp"'],
      "app/kit/k.cpp": ["// not Application::shared(): the environment's",
                        '// #include "platform/ui/application.hpp"',
                        "/* Application::shared() */ const char* s = \"Application::shared\";",
                        "int n = MyApplication::sharedCount();"],
      "platform/ui/window.cpp": ['#include "platform/ui/application.hpp"']},
     []),

    ("typed_texts", "raw keys in a lookup, a wrapper that takes one, and a table of key texts",
     dict(KEY_TABLE, **{
         "app/modules/a.cpp": ['label->setText(platform::localizedString("Action__OK"));'],
         "app/modules/b.cpp": ["std::string text(std::string_view key) {",
                               "  return platform::localizedString(key);", "}"],
         "app/bridge/c.cpp": ["const char* titles[] = {",
                              '    "GPSSignalStatus_Lock", "icon"};']}),
     ["app/modules/a.cpp:1", "app/modules/a.cpp:1", "app/modules/b.cpp:2", "app/bridge/c.cpp:2"]),
    ("typed_texts", "a key built by concatenation, through the raw table or back to a typed key",
     dict(KEY_TABLE, **{
         "app/modules/a.cpp": ['#include "platform/foundation/localization.hpp"',
                               'auto t = platform::LocalizationTable::main().localized(',
                               '    std::string("Action__") + name);'],
         "app/modules/b.cpp": ['auto key = localizationKeyFromRawValue("Action__" + name);'],
         "app/modules/c.cpp": ['auto n = table.localizedPlural("Export__" + p, 2, locale);']}),
     ["app/modules/a.cpp:1", "app/modules/a.cpp:2", "app/modules/b.cpp:1",
      "app/modules/c.cpp:1"]),
    ("typed_texts", "an alias or a macro of the project's that stands for a raw look-up",
     dict(KEY_TABLE, **{
         "platform/foundation/texts.hpp": ["#define TEXT_OF(key) \\",
                                           "  ::platform::localizedString(key)",
                                           "#define SHOUT(key) TEXT_OF(key)"],
         "app/modules/a.cpp": ["using Texts = platform::LocalizationTable;",
                               'auto t = Texts::main().localized("Action__" + name);'],
         "app/modules/b.cpp": ['auto t = SHOUT("Settings__" + name);']}),
     ["app/modules/a.cpp:1", "app/modules/a.cpp:2", "app/modules/b.cpp:1"]),
    ("typed_texts", "the typed table itself, keys in comments, texts that are no key",
     dict(KEY_TABLE, **{
         "app/modules/a.cpp": ['// shows "Action__OK" and the like',
                               'label->setText(localized(LocalizationKey::actionOK));',
                               'button->setAccessibilityIdentifier("Action__OKButton");'],
         "programs/host.cpp": ['tap("Action__OK");']}),
     []),
    ("typed_texts", "a tree whose table cannot be read is refused, not passed",
     {"app/modules/a.cpp": ['label->setText("hello");']},
     [check_rules.KEY_TABLE + ":1"]),
]


def refusals_in(scratch, rule, files):
    """Writes `files` under `scratch` and runs `rule` there: its status and the "path:line" of
    each refusal, the summary line left out."""
    for path, lines in files.items():
        full = os.path.join(scratch, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        status = check_rules.main(rule, scratch)
    return status, [":".join(line.split(":")[:2]) for line in out.getvalue().splitlines()[:-1]]


class RulesTest(unittest.TestCase):
    def test_cases(self):
        for rule, case, files, expected in CASES:
            with self.subTest(f"{rule}: {case}"), tempfile.TemporaryDirectory() as scratch:
                status, refused = refusals_in(scratch, rule, files)
                self.assertEqual(sorted(refused), sorted(expected))
                self.assertEqual(status, 1 if expected else 0)

    def test_a_refusal_names_the_place_and_why(self):
        with tempfile.TemporaryDirectory() as scratch:
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                refusals_in(scratch, "invariant_order",
                            {"app/a.hpp": ["// Invariants:", "//  1. One.", "//  9. Nine."]})
                check_rules.main("invariant_order", scratch)
            self.assertIn("app/a.hpp:3: invariant 9 stands where 2 belongs", out.getvalue())

if __name__ == "__main__":
    unittest.main()
