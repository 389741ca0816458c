#!/usr/bin/env python3
"""Holds the tree to three of the house rules that are otherwise only written down.

Usage: check_rules.py RULE TARGETS_JSON   (the build's manifest, tests/layering/CMakeLists.txt)

  numbered_lists      Every numbered list in a comment counts 1, 2, 3, ... in order, so code that
                      names an item by its number names the rule it means. A list is a run of
                      numbered comment lines ("//  1. ...") in one comment, under any heading or
                      none; a comment may hold several, each starting at 1; an item's own
                      sub-list is indented deeper; a line of prose as far left as the numbers
                      ends a list. Every item cited by number ("invariant 3", "invariants 2 and
                      4", "design note 5", "(see 2)") stands in a list of the citing file or its
                      header (or of the file the citation names, as the design page names them).
  application_lookup  Code in app/ outside the composition root (app/startup) never reaches the
                      application's header, platform/ui/application.hpp, by any chain of
                      includes as the compiler resolves them: without it no spelling, alias or
                      macro can look the application up. What a screen or service needs of it
                      comes down through its bundle or environment.
  typed_texts         Every text of the user interface in app/ is looked up through the typed
                      table, LocalizationKey, by the libraries' boundary: the raw table lives in
                      a library of its own (RAW_TABLE_LIBRARY) and the typed table's way back
                      from key texts in a header of its own (RAW_KEY_HEADER); no file of app/ but
                      the typed table's own files reaches a header of either by any chain of
                      includes (the files that hand key texts to the platform's own look-up,
                      SYSTEM_KEY_FILES, reach the key texts only), so no rebuilt name, alias or
                      wrapper can reach a raw look-up.
                      No such file declares a raw look-up's name itself either, and no code
                      spells one of the table's keys as a string.

Prints each place it refuses as "path:line: why" and exits 1 when there is one.
"""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "layering"))
from include_reader import Project, without_comments  # noqa: E402  (the include checks' reader)

# Where numbered lists are kept: every folder of C++ sources; and the design page, which cites
# them by file.
LIST_FOLDERS = ("app", "bench", "extensions", "platform", "programs", "tests", "tracking")
DESIGN_PAGES = ("docs",)
# The typed table: the file that holds the key texts, in the enumeration's order, and its header;
# the header of its way back from key texts, which only the typed table and tests include.
KEY_TABLE = "app/kit/localization_key.cpp"
RAW_KEY_HEADER = "app/kit/localization_key_raw.hpp"
KEY_TABLE_FILES = (KEY_TABLE, "app/kit/localization_key.hpp", RAW_KEY_HEADER)
# Files of app/ that hand key texts to the platform, which looks them up itself: the shortcut's
# titles, which the system shows in its own lists. They may reach the key texts, never the raw
# table.
SYSTEM_KEY_FILES = ("app/bridge/start_ride_intent.cpp",)
# The library of the raw table, by key texts.
RAW_TABLE_LIBRARY = "platform_localization"

# An item of a list, in a comment line's text: its indent, its number, and the last number of a
# range that stands for several items ("7-11.").
NUMBERED_ITEM = re.compile(r"^(\s*)(\d+)(?:-(\d+))?[.)](?=\s|$)")
# A citation of items by number, and the file it names when it names one: by its path, or by the
# type it holds ("View invariant 6": view.hpp).
_NUMBERS = r"\d+(?:(?:\s*,\s*|\s+and\s+|\s+or\s+|\s*,\s*and\s+)\d+)*"
CITATION = re.compile(
    rf"(?:`?(?P<file>[\w./-]+\.(?:hpp|h|cpp))`?(?:'s)?,?\s+\(?|\b(?P<type>[A-Z]\w*)(?:'s)?\s+)?"
    rf"\b(?P<kind>invariants?|(?:design\s+)?notes?)\s+(?P<numbers>{_NUMBERS})\b"
    rf"(?:\s+of\s+`?(?P<of>[\w./-]+\.(?:hpp|h|cpp))`?)?"
    rf"|\(see\s+(?P<see>\d+)\)", re.I)
APPLICATION_HEADER = "platform/ui/application.hpp"
# The names that look a text up by a raw key: the raw table, its look-ups, and the typed table's
# way back from a raw key.
RAW_TEXT_LOOKUPS = ("LocalizationTable", "localizedString", "localizedPlural",
                    "localizationKeyFromRawValue", "allLocalizationKeys")
STRING_LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
KEY_TABLE_BODY = re.compile(r"kLocalizationKeyRawValues\s*=[^{]*\{\{?(.*?)\}\)", re.S)


def code_of(text):
    """`text` without comments and with the contents of its string literals blanked out."""
    return STRING_LITERAL.sub(lambda m: '"' + " " * len(m.group(1)) + '"', without_comments(text))


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1



def comment_texts(text):
    """For each line of `text`, the text of its comment, or None for a line that is no comment:
    a line comment's text after its slashes, a block comment's after a leading "*"."""
    texts, in_block = [], False
    for line in text.split("\n"):
        stripped = line.strip()
        if in_block:
            body, closed = stripped, "*/" in stripped
            body = body[:body.index("*/")] if closed else body
            texts.append(re.sub(r"^\*(?!/)", "", body))
            in_block = not closed
        elif stripped.startswith("//"):
            texts.append(re.sub(r"^/+!?", "", stripped))
        elif stripped.startswith("/*"):
            body = stripped[2:]
            closed = "*/" in body
            texts.append(re.sub(r"^[*!]+", "", body[:body.index("*/")] if closed else body))
            in_block = not closed
        else:
            texts.append(None)
            code = without_comments(line)  # a block comment opened after code on the line
            in_block = "/*" in line and "*/" not in line[line.rindex("/*"):] and \
                code.rstrip() != line.rstrip()
    return texts


class NumberedList:
    """One numbered list of a file: where its items stand, and what its heading names."""

    def __init__(self, start, heading):
        self.start = start  # the column its numbers start at (the least, for right-aligned ones)
        self.end = None  # the column just past the last item's number
        self.heading = heading
        self.items = {}  # number -> line
        self.expected = 1
        self.refused = False  # refused once: its later items are not counted against it

    def holds(self, start, end):
        """Whether an item whose number spans [start, end) is one of this list's, its numbers
        aligned on their left or, as "9." over "10.", on their right."""
        return start == self.start or end == self.end


def numbered_lists(path, text):
    """Every numbered list in the comments of `text`, and the refusals of those out of order.
    A list ends with its comment or at a line of prose as far left as its numbers; a list that
    numbers the steps of code may go on in a later comment of the file, from where it stopped."""
    lists, refusals = [], []
    open_lists, heading, ended = [], [], None
    for number, body in enumerate(comment_texts(text) + [None], 1):
        if body is None:  # the comment ends, and every list in it
            if open_lists:
                ended = open_lists[0]
            open_lists, heading = [], []
            continue
        item = NUMBERED_ITEM.match(body)
        if not item:
            if body.strip():
                indent = len(body) - len(body.lstrip())
                kept = [l for l in open_lists if l.start < indent]
                if len(kept) < len(open_lists) and not kept:
                    ended = open_lists[0]
                open_lists = kept
                if not open_lists:
                    heading.append(body.strip())
            continue
        start, end = len(item.group(1)), item.end(2)
        first, last = int(item.group(2)), int(item.group(3) or item.group(2))
        while open_lists and not open_lists[-1].holds(start, end) and open_lists[-1].start > start:
            open_lists.pop()
        if not open_lists or not open_lists[-1].holds(start, end):
            if (not open_lists and ended and first != 1 and ended.expected == first
                    and ended.holds(start, end)):
                current = ended  # the steps go on
            else:
                under = " ".join(heading[-3:]) if not open_lists else open_lists[-1].heading
                current = NumberedList(start, under)
                lists.append(current)
            open_lists.append(current)
            heading = []
        current = open_lists[-1]
        current.start = min(current.start, start)
        current.end = end
        if first != current.expected and not current.refused:
            current.refused = True
            what = "invariant" if re.search(r"\binvariants?\b", current.heading, re.I) else "item"
            refusals.append(f"{path}:{number}: {what} {first} stands where {current.expected} "
                            "belongs (a numbered list counts 1, 2, 3, ... in order)")
        for value in range(first, max(first, last) + 1):
            current.items.setdefault(value, number)
        current.expected = max(first, last) + 1
    return lists, refusals


def companions(path):
    """The files whose lists `path` cites without naming them: itself and its header or source."""
    stem, _ = os.path.splitext(path)
    return [path] + [stem + suffix for suffix in (".hpp", ".h", ".cpp") if stem + suffix != path]


def citations(text, cites_by_name_only):
    """Each citation in the comments of `text`: (line, kind, numbers, the file it names, the
    type it names)."""
    found = []
    lines = text.split("\n")
    for number, body in enumerate(comment_texts(text), 1):
        if body is None and cites_by_name_only:
            body = lines[number - 1]
        elif body is None:
            comment = re.search(r"//.*$", lines[number - 1])
            if not comment or without_comments(comment.group(0)).strip():
                continue
            body = comment.group(0)  # a comment after code on the line
        for m in CITATION.finditer(body):
            named = m.group("file") or m.group("of")
            if cites_by_name_only and not named:
                continue
            if m.group("see"):
                found.append((number, "item", [int(m.group("see"))], None, None))
                continue
            kind = "invariant" if m.group("kind").lower().startswith("invariant") else "note"
            found.append((number, kind, [int(n) for n in re.findall(r"\d+", m.group("numbers"))],
                          named, m.group("type")))
    return found


def snake_case(name):
    return re.sub(r"(?<=[a-z0-9])(?=[A-Z])|(?<=[A-Z])(?=[A-Z][a-z])", "_", name).lower()


def numbered_lists_rule(project):
    refusals = []
    files = project.files_under(LIST_FOLDERS)
    lists_of = {}

    def lists_in(path):
        if path not in lists_of:
            lists_of[path] = (numbered_lists(path, project.text_of(path))[0]
                              if project.exists(path) else [])
        return lists_of[path]

    by_name = {}
    for path in files:
        by_name.setdefault(os.path.basename(path), []).append(path)

    def named_file(name, citing):
        for candidate in (os.path.normpath(os.path.join(os.path.dirname(citing), name)), name):
            if project.exists(candidate):
                return candidate
        matches = [p for p in by_name.get(os.path.basename(name), []) if p.endswith(name)]
        return matches[0] if len(matches) == 1 else None

    for path in files:
        lists, out_of_order = numbered_lists(path, project.text_of(path))
        lists_of[path] = lists
        refusals += out_of_order
    pages = []
    for folder in DESIGN_PAGES:
        for here, _, names in os.walk(os.path.join(project.root, folder)):
            pages += [os.path.relpath(os.path.join(here, n), project.root)
                      for n in sorted(names) if n.endswith(".md")]
    def type_file(name, citing):
        matches = by_name.get(snake_case(name) + ".hpp", [])
        near = [p for p in matches if os.path.dirname(p) == os.path.dirname(citing)]
        return (near or matches)[0] if len(near or matches) == 1 else None

    for path in files + pages:
        page = path in pages
        for line, kind, numbers, named, type_name in citations(project.text_of(path), page):
            cited = named_file(named, path) if named else None
            if named and not cited:
                continue  # a file of another tree, or a name this tree holds twice
            cited = cited or (type_file(type_name, path) if type_name else None)
            places = [cited] if cited else companions(path)
            candidates = [l for p in places for l in lists_in(p)]
            of_kind = [l for l in candidates if kind == "item" or re.search(
                r"\binvariants?\b" if kind == "invariant" else r"\bnotes?\b", l.heading, re.I)]
            candidates = of_kind or candidates
            where = cited if cited else f"{path} or its header"
            for n in numbers:
                if not any(n in l.items for l in candidates):
                    refusals.append(f"{path}:{line}: cites {kind} {n}, which no numbered list of "
                                    f"{where} holds")
    return refusals


def reaching(project, path, wanted):
    """"path:line: reaches HEADER [through ...]" for the first chain of includes by which `path`,
    compiled in any of its targets, reaches a header for which `wanted(header)` holds; None when
    none does."""
    for target in project.owners(path) or [None]:
        chain = project.chain(path, target, wanted)
        if chain:
            through = (" through " + " -> ".join(i.header for i in chain[:-1])
                       if len(chain) > 1 else "")
            return f"{path}:{chain[0].line}: reaches {chain[-1].header}{through}"
    return None


def application_lookup(project):
    refusals = []
    for path in project.files_under(("app",)):
        if path.startswith("app/startup/"):
            continue
        reached = reaching(project, path, lambda header: header == APPLICATION_HEADER)
        if reached:
            refusals.append(f"{reached}: only the composition root (app/startup) looks the "
                            "application up; the rest takes what it needs from its bundle or "
                            "environment")
    return refusals


def key_texts(project):
    """The key texts of the typed table, or None when the table cannot be read."""
    try:
        body = KEY_TABLE_BODY.search(without_comments(project.text_of(KEY_TABLE)))
    except OSError:
        return None
    return {m.group(1) for m in STRING_LITERAL.finditer(body.group(1))} if body else None


def raw_headers(project):
    """The headers of the raw look-ups: every header of the raw table's library, and the typed
    table's way back from key texts."""
    library = project.targets.get(RAW_TABLE_LIBRARY)
    headers = {RAW_KEY_HEADER}
    if library:
        headers |= {p for p in project.files_under((library["dir"],))
                    if not p.endswith(".cpp") and library in project.owners(p)}
    return headers


def typed_texts(project):
    keys = key_texts(project)
    if not keys:
        return [f"{KEY_TABLE}:1: holds no table of key texts (kLocalizationKeyRawValues) to "
                "check the interface's texts against"]
    if RAW_TABLE_LIBRARY not in project.targets:
        return [f"{KEY_TABLE}:1: the build has no library {RAW_TABLE_LIBRARY}, the raw table's "
                "boundary"]
    raw = raw_headers(project)
    names = re.compile(r"\b(" + "|".join(RAW_TEXT_LOOKUPS) + r")\b")
    refusals = []
    for path in project.files_under(("app",)):
        if path in KEY_TABLE_FILES:
            continue
        forbidden = raw - {RAW_KEY_HEADER} if path in SYSTEM_KEY_FILES else raw
        reached = reaching(project, path, lambda header: header in forbidden)
        if reached:
            refusals.append(f"{reached}, a look-up by raw key: look texts up as "
                            "localized(LocalizationKey::...)")
        text = without_comments(project.text_of(path))
        code = code_of(text)
        named = {}  # line -> the first such name on it
        for found in names.finditer(code):
            named.setdefault(line_of(code, found.start()), found.group(1))
        for line, name in named.items():
            refusals.append(f"{path}:{line}: names {name}, a look-up by raw key: look texts up "
                            "as localized(LocalizationKey::...)")
        for found in STRING_LITERAL.finditer(text):
            if found.group(1) in keys:
                refusals.append(f"{path}:{line_of(text, found.start())}: spells the key "
                                f"\"{found.group(1)}\" as a string: name it as LocalizationKey")
    return refusals


RULES = {"numbered_lists": numbered_lists_rule,
         "application_lookup": application_lookup,
         "typed_texts": typed_texts}


def main(rule, manifest_path):
    refusals = RULES[rule](Project.load(manifest_path))
    for refusal in refusals:
        print(refusal)
    print(f"{rule}: {len(refusals)} refused")
    return 1 if refusals else 0


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in RULES:
        sys.exit(f"usage: {sys.argv[0]} {{{','.join(RULES)}}} TARGETS_JSON")
    sys.exit(main(sys.argv[1], sys.argv[2]))
