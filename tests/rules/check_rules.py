#!/usr/bin/env python3
"""Holds the tree to three of the house rules that are otherwise only written down.

Usage: check_rules.py RULE SOURCE_ROOT

  invariant_order     A numbered list of invariants (a comment line "Invariants:" and the comment
                      lines under it) counts 1, 2, 3, ... in order, so code that names an invariant
                      by its number names the rule it means.
  application_lookup  Code in app/ outside the composition root (app/startup) never looks the
                      application up (Application::shared(), Application::isInstalled()): what a
                      screen or service needs of it comes down through its bundle or environment.
  typed_texts         Every text of the user interface in app/ is looked up through the typed
                      table, LocalizationKey: localizedString() is called only by the table's own
                      file, and no code spells one of the table's keys as a string.

Prints each place it refuses as "path:line: why" and exits 1 when there is one.
"""

import os
import re
import sys

SOURCE_SUFFIXES = (".cpp", ".hpp", ".h")
# Where invariant lists are kept: every folder of C++ sources.
INVARIANT_FOLDERS = ("app", "bench", "extensions", "platform", "programs", "tests", "tracking")
# The typed table: the file that holds the key texts, in the enumeration's order.
KEY_TABLE = "app/kit/localization_key.cpp"

INVARIANTS_HEADING = re.compile(r"^[ \t]*//+[ \t]*Invariants?\b")
COMMENT_LINE = re.compile(r"^[ \t]*//")
# An item of the list; deeper indented numbers belong to an item's own sub-list.
NUMBERED_ITEM = re.compile(r"^[ \t]*//+\s{1,6}(\d+)\.\s")
APPLICATION_LOOKUP = re.compile(r"\bApplication\s*::\s*(shared|isInstalled)\b")
RAW_LOOKUP = re.compile(r"\blocalizedString\s*\(")
STRING_LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
KEY_TABLE_BODY = re.compile(r"kLocalizationKeyRawValues\s*=[^{]*\{\{?(.*?)\}\)", re.S)


def sources(root, folders):
    """Every C++ source under `folders` of `root`, as paths relative to it, in order."""
    found = []
    for folder in folders:
        for here, dirs, names in os.walk(os.path.join(root, folder)):
            dirs.sort()
            found.extend(os.path.relpath(os.path.join(here, n), root)
                         for n in sorted(names) if n.endswith(SOURCE_SUFFIXES))
    return found


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        return f.read()


def without_comments(text):
    """`text` with every comment blanked out, string and character literals kept, lines kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not text[i - 1].isalnum()):
            delimiter = text[i + 2:text.find("(", i + 2)]
            end = text.find(")" + delimiter + '"', i)
            end = n if end < 0 else end + len(delimiter) + 2
            out.append(text[i:end])
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def code_of(text):
    """`text` without comments and with the contents of its string literals blanked out."""
    return STRING_LITERAL.sub(lambda m: '"' + " " * len(m.group(1)) + '"', without_comments(text))


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def invariant_order(root):
    refusals = []
    for path in sources(root, INVARIANT_FOLDERS):
        lines = read(root, path).split("\n")
        for start, heading in enumerate(lines):
            if not INVARIANTS_HEADING.match(heading):
                continue
            expected = 1
            for number, line in enumerate(lines[start + 1:], start + 2):
                if not COMMENT_LINE.match(line):
                    break
                item = NUMBERED_ITEM.match(line)
                if not item:
                    continue
                if int(item.group(1)) != expected:
                    refusals.append(f"{path}:{number}: invariant {item.group(1)} stands where "
                                    f"{expected} belongs (the list counts 1, 2, 3, ... in order)")
                    break
                expected += 1
    return refusals


def application_lookup(root):
    refusals = []
    for path in sources(root, ("app",)):
        if path.startswith("app/startup/"):
            continue
        text = code_of(read(root, path))
        for found in APPLICATION_LOOKUP.finditer(text):
            refusals.append(f"{path}:{line_of(text, found.start())}: looks the application up "
                            f"(Application::{found.group(1)}): only the composition root "
                            "(app/startup) does; the rest takes what it needs from its bundle "
                            "or environment")
    return refusals


def key_texts(root):
    """The key texts of the typed table, or None when the table cannot be read."""
    try:
        body = KEY_TABLE_BODY.search(without_comments(read(root, KEY_TABLE)))
    except OSError:
        return None
    return {m.group(1) for m in STRING_LITERAL.finditer(body.group(1))} if body else None


def typed_texts(root):
    keys = key_texts(root)
    if not keys:
        return [f"{KEY_TABLE}:1: holds no table of key texts (kLocalizationKeyRawValues) to "
                "check the interface's texts against"]
    refusals = []
    for path in sources(root, ("app",)):
        if path == KEY_TABLE:
            continue
        text = without_comments(read(root, path))
        for found in RAW_LOOKUP.finditer(text):
            refusals.append(f"{path}:{line_of(text, found.start())}: calls localizedString(), "
                            "which takes a raw key: look the text up as "
                            "localized(LocalizationKey::...)")
        for found in STRING_LITERAL.finditer(text):
            if found.group(1) in keys:
                refusals.append(f"{path}:{line_of(text, found.start())}: spells the key "
                                f"\"{found.group(1)}\" as a string: name it as LocalizationKey")
    return refusals


RULES = {"invariant_order": invariant_order,
         "application_lookup": application_lookup,
         "typed_texts": typed_texts}


def main(rule, root):
    refusals = RULES[rule](root)
    for refusal in refusals:
        print(refusal)
    print(f"{rule}: {len(refusals)} refused")
    return 1 if refusals else 0


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in RULES:
        sys.exit(f"usage: {sys.argv[0]} {{{','.join(RULES)}}} SOURCE_ROOT")
    sys.exit(main(sys.argv[1], sys.argv[2]))
