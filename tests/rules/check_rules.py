#!/usr/bin/env python3
"""Holds the tree to three of the house rules that are otherwise only written down.

Usage: check_rules.py RULE SOURCE_ROOT

  invariant_order     A numbered list of invariants counts 1, 2, 3, ... in order, so code that
                      names an invariant by its number names the rule it means. A list is the
                      numbered comment lines under a heading: a comment line that names
                      invariants and ends in ":" ("Invariants:", "Design note. Invariants:",
                      "Invariants of X:"), or whose heading runs on to such a line.
  application_lookup  Code in app/ outside the composition root (app/startup) never reaches the
                      application's header, platform/ui/application.hpp, by any chain of the
                      project's includes: without it no spelling, alias or macro can look the
                      application up. What a screen or service needs of it comes down through its
                      bundle or environment.
  typed_texts         Every text of the user interface in app/ is looked up through the typed
                      table, LocalizationKey. Only the table's own file includes the raw table's
                      header or names what looks a text up by a raw key (RAW_TEXT_LOOKUPS, and
                      every alias or macro of the project's code that names one of them), and no
                      code spells one of the table's keys as a string.

Prints each place it refuses as "path:line: why" and exits 1 when there is one.
"""

import os
import re
import sys

SOURCE_SUFFIXES = (".cpp", ".hpp", ".h")
# Where invariant lists are kept: every folder of C++ sources.
INVARIANT_FOLDERS = ("app", "bench", "extensions", "platform", "programs", "tests", "tracking")
# The typed table: the file that holds the key texts, in the enumeration's order, and its header.
KEY_TABLE = "app/kit/localization_key.cpp"
KEY_TABLE_FILES = (KEY_TABLE, "app/kit/localization_key.hpp")

# A comment line that names invariants; the heading ends on the first line ending in ":".
INVARIANTS_NAMED = re.compile(r"^[ \t]*//+.*\bInvariants?\b")
HEADING_END = re.compile(r":\s*$")
# How many comment lines a heading may run over.
HEADING_LINES = 3
COMMENT_LINE = re.compile(r"^[ \t]*//")
# An item of the list; deeper indented numbers belong to an item's own sub-list.
NUMBERED_ITEM = re.compile(r"^[ \t]*//+\s{1,6}(\d+)\.\s")
APPLICATION_HEADER = "platform/ui/application.hpp"
RAW_TABLE_HEADER = "platform/foundation/localization.hpp"
# The names that look a text up by a raw key: the raw table, its look-ups, and the typed table's
# way back from a raw key.
RAW_TEXT_LOOKUPS = ("LocalizationTable", "localizedString", "localizedPlural",
                    "localizationKeyFromRawValue")
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)
# Names that stand for others: a macro, a type alias, a typedef (its last name).
MACRO = re.compile(r"^[ \t]*#[ \t]*define[ \t]+(\w+)((?:\\\n|[^\n])*)", re.M)
ALIAS = re.compile(r"\busing[ \t]+(\w+)[ \t]*=([^;]*);")
TYPEDEF = re.compile(r"\btypedef\b([^;]*?)(\w+)[ \t]*;")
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


def invariant_headings(lines):
    """The index of the last line of each invariants heading in `lines`."""
    ends = []
    for start, line in enumerate(lines):
        if not INVARIANTS_NAMED.match(line) or (ends and start <= ends[-1]):
            continue
        for end in range(start, min(start + HEADING_LINES, len(lines))):
            if not COMMENT_LINE.match(lines[end]) or NUMBERED_ITEM.match(lines[end]):
                break
            if HEADING_END.search(lines[end]):
                ends.append(end)
                break
    return ends


def invariant_order(root):
    refusals = []
    for path in sources(root, INVARIANT_FOLDERS):
        lines = read(root, path).split("\n")
        for heading in invariant_headings(lines):
            expected = 1
            for number, line in enumerate(lines[heading + 1:], heading + 2):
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


def includes_of(root, path):
    """What `path` includes by a quoted name, each with its line, in order; nothing when `path`
    is no file of the tree."""
    try:
        text = without_comments(read(root, path))
    except OSError:
        return []
    return [(m.group(1), line_of(text, m.start())) for m in INCLUDE.finditer(text)]


def include_chain(root, path, header, memo):
    """The chain of the project's includes from `path` to `header`, as (include, line) of
    `path`'s own include first; None when no chain reaches it."""
    if path in memo:
        return memo[path]
    memo[path] = None  # a cycle reaches nothing new
    for included, line in includes_of(root, path):
        if included == header:
            memo[path] = [(included, line)]
            break
        further = include_chain(root, included, header, memo)
        if further:
            memo[path] = [(included, line)] + further
            break
    return memo[path]


def application_lookup(root):
    refusals, memo = [], {}
    for path in sources(root, ("app",)):
        if path.startswith("app/startup/"):
            continue
        chain = include_chain(root, path, APPLICATION_HEADER, memo)
        if chain:
            through = " through " + " -> ".join(h for h, _ in chain[:-1]) if len(chain) > 1 else ""
            refusals.append(f"{path}:{chain[0][1]}: reaches {APPLICATION_HEADER}{through}: only "
                            "the composition root (app/startup) looks the application up; the "
                            "rest takes what it needs from its bundle or environment")
    return refusals


def key_texts(root):
    """The key texts of the typed table, or None when the table cannot be read."""
    try:
        body = KEY_TABLE_BODY.search(without_comments(read(root, KEY_TABLE)))
    except OSError:
        return None
    return {m.group(1) for m in STRING_LITERAL.finditer(body.group(1))} if body else None


def raw_lookup_names(root):
    """RAW_TEXT_LOOKUPS and every macro, alias or typedef of the project's code that stands for
    one of them, however many steps away."""
    stands_for = []
    for path in sources(root, INVARIANT_FOLDERS):
        text = code_of(read(root, path))
        stands_for += [(m.group(1), m.group(2)) for m in MACRO.finditer(text)]
        stands_for += [(m.group(1), m.group(2)) for m in ALIAS.finditer(text)]
        stands_for += [(m.group(2), m.group(1)) for m in TYPEDEF.finditer(text)]
    names = set(RAW_TEXT_LOOKUPS)
    while True:
        pattern = re.compile(r"\b(" + "|".join(map(re.escape, sorted(names))) + r")\b")
        more = {name for name, body in stands_for if name not in names and pattern.search(body)}
        if not more:
            return pattern
        names |= more


def typed_texts(root):
    keys = key_texts(root)
    if not keys:
        return [f"{KEY_TABLE}:1: holds no table of key texts (kLocalizationKeyRawValues) to "
                "check the interface's texts against"]
    raw_lookup = raw_lookup_names(root)
    refusals = []
    for path in sources(root, ("app",)):
        if path in KEY_TABLE_FILES:
            continue
        for included, line in includes_of(root, path):
            if included == RAW_TABLE_HEADER:
                refusals.append(f"{path}:{line}: includes {RAW_TABLE_HEADER}, the table by raw "
                                "keys: look texts up as localized(LocalizationKey::...)")
        text = without_comments(read(root, path))
        code = code_of(text)
        named = {}  # line -> the first such name on it
        for found in raw_lookup.finditer(code):
            named.setdefault(line_of(code, found.start()), found.group(1))
        for line, name in named.items():
            refusals.append(f"{path}:{line}: names {name}, which looks a text up by a raw key: "
                            "look it up as localized(LocalizationKey::...)")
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
