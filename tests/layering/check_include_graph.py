#!/usr/bin/env python3
"""Holds every #include of the project's own headers against the build's targets.

Usage: check_include_graph.py TARGETS_JSON   (written by tests/layering/CMakeLists.txt)

Includes are read as the compiler resolves them, with each target's own include folders, so every
spelling of a header's path ("x", <x>, "../../x") is that header (include_reader.py); an include
by a macro is refused, as no check could follow it. Violations name the line of the include.
Each file belongs to the targets that list it as a source, else to the library whose folder is the
deepest one holding the file, else to the programs of that folder; a header that several programs
of one folder share (the benchmarks' fixtures) belongs to those of them whose sources include it.
A file may include headers of
  - its own target;
  - a library its target links: directly for a library (each library names what it uses), through
    the whole link closure for a program or a test program;
and never of a layer above its own. A program's own headers are its own; test programs may share
theirs. Layers are the library folders in the order of
KORVANE_LIBRARY_DIRS, lowest first; programs/, extensions' programs and bench/ sit on top (a
benchmark is a program over the app; CI configures the benchmarks without building them, so the
check covers them there too); a test folder sits where the folder it mirrors does. A test-only
library (one under tests/, or one named *_testing: the test doubles) may be used by tests and
benchmarks only.
A library links only layers below it, and only libraries it includes.
A forward declaration names no type defined where its file could not include it (a layer above, a
later folder), which an include check alone cannot see.
The features (app/modules) never name the dependency container: the composition root cuts their
bundles from it.
A library may order its inner folders (the target property KORVANE_FOLDER_ORDER, lowest first, as
app/modules does with its features): then every folder that holds its files is in the order, and a
file includes the library's own headers only from its folder or from folders before it; the files
at the library's root sit above every folder, so no folder includes them.
Prints every violation and exits 1 when there is one.
"""

import os
import re
import sys

from include_reader import Project

TEMPLATE_HEAD = r"(?:template\s*<[^;{]*>\s*)?"
FORWARD_DECLARATION = re.compile(rf"^[ \t]*{TEMPLATE_HEAD}(?:class|struct)\s+(\w+)\s*;", re.MULTILINE)
# A class's definition, also one of a nested class out of line (`struct Outer::Inner {`).
DEFINITION = re.compile(
    rf"^[ \t]*{TEMPLATE_HEAD}(?:class|struct)\s+(?:\w+::)*(\w+)(?:\s+final)?\s*(?::(?!:)[^;{{]*)?\{{",
    re.MULTILINE)
SOURCE_SUFFIXES = (".cpp", ".hpp", ".h")
# Names the files of a folder may not use, and why.
FORBIDDEN_NAMES = [
    ("app/modules", re.compile(r"\bInjectedValues\b|\bInjected\s*<|\bInjectionKey\b"),
     "a feature names the dependency container, which only the composition root reads"),
]


def main(manifest_path):
    project = Project.load(manifest_path)
    root = project.root
    layers = project.layers
    top = len(layers)
    targets = project.targets

    def is_test(t):
        return t["dir"].startswith("tests/")

    def is_test_only(t):
        return t["library"] and (is_test(t) or t["name"].endswith("_testing"))

    def may_use_test_libraries(t):
        return is_test(t) or is_test_only(t) or t["dir"] == "bench" or t["dir"].startswith("bench/")

    def rank(t):
        folder = t["dir"]
        if is_test_only(t):
            return None  # below no layer, used by tests and benchmarks only
        if folder.startswith("tests/"):
            mirrored = folder[len("tests/"):]
            return next((layers.index(l) for l in sorted(layers, key=len, reverse=True)
                         if mirrored == l or mirrored.startswith(l + "/")), top)
        return layers.index(folder) if folder in layers else top

    def project_links(t):
        return [l for l in t["links"] if l in targets]

    def closure(t):
        seen, stack = set(), project_links(t)
        while stack:
            name = stack.pop()
            if name not in seen:
                seen.add(name)
                stack.extend(project_links(targets[name]))
        return seen

    text_of = project.text_of
    owners = project.owners

    def inner_folder(t, path):
        """The folder directly inside t's folder that holds `path`; None for a file at t's root."""
        parts = os.path.relpath(path, t["dir"]).split(os.sep)
        return parts[0] if len(parts) > 1 else None

    def folder_place(t, folder):
        return len(t["folders"]) if folder is None else t["folders"].index(folder)

    def upward_include(t, path, header):
        """Why `path` may not include `header`, both files of `t`, under t's folder order."""
        mine, theirs = inner_folder(t, path), inner_folder(t, header)
        if mine == theirs:
            return None
        for folder in (mine, theirs):
            if folder is not None and folder not in t["folders"]:
                return f"{t['dir']}/{folder} is not in the folder order of {t['name']}"
        if folder_place(t, theirs) < folder_place(t, mine):
            return None
        above = f"{t['dir']}/{theirs}" if theirs else f"the root of {t['dir']}"
        return f"{above} is above {t['dir']}/{mine} in the folder order of {t['name']}"

    def out_of_reach(mine, other):
        """Why the library `other` is out of reach of `mine` whatever they link; None if it is not."""
        mine_rank, other_rank = rank(mine), rank(other)
        if other_rank is None:
            return None if may_use_test_libraries(mine) else f"{other['name']}, a test library"
        if mine_rank is not None and other_rank > mine_rank:
            return f"{other['name']}, a layer above {mine['name']}"
        return None

    def declared_out_of_reach(mine, path, other, definition):
        """Why `path` (a file of `mine`) could not include `definition` (a file of `other`)."""
        if other is mine:
            return upward_include(mine, path, definition) if mine["folders"] else None
        if not other["library"]:
            return f"the program {other['name']}" if mine["library"] else None
        return out_of_reach(mine, other)

    errors = []
    included_libraries = {name: set() for name in targets}
    files = set()
    for t in targets.values():
        files.update(t["sources"])
        for folder, _, names in os.walk(os.path.join(root, t["dir"])):
            rel = os.path.relpath(folder, root)
            files.update(os.path.normpath(os.path.join(rel, n))
                         for n in names if n.endswith(SOURCE_SUFFIXES))

    for path in sorted(files):
        for mine in owners(path):
            for include in project.includes(path, mine):
                if include.computed:
                    errors.append(f"{path}:{include.line}: #include {include.spelling}: an include "
                                  "by a macro, which no check can follow: spell the path")
                    continue
                header = include.header
                if header is None:
                    continue
                where = f"{path}:{include.line}: #include {include.spelling}"
                theirs = owners(header)
                if any(other is mine for other in theirs):
                    why = upward_include(mine, path, header) if mine["folders"] else None
                    if why:
                        errors.append(f"{where}: {why}")
                    continue
                problems = []
                for other in theirs:
                    included_libraries[mine["name"]].add(other["name"])
                    if not other["library"]:
                        if not (is_test(mine) and is_test(other)):
                            problems.append(f"a header of the program {other['name']}")
                        continue
                    linked = (set(project_links(mine)) if mine["library"] else closure(mine))
                    if other["name"] not in linked:
                        how = "link" if mine["library"] else "link, even indirectly,"
                        problems.append(f"{other['name']}, which {mine['name']} does not {how}")
                    unreachable = out_of_reach(mine, other)
                    if unreachable:
                        problems.append(unreachable)
                if problems:
                    errors.append(f"{where}: " + "; ".join(problems))

    # Types other files can name are defined in headers; a .cpp's own types are its own.
    definitions = {}
    for path in sorted(p for p in files if not p.endswith(".cpp")):
        for name in DEFINITION.findall(text_of(path)):
            definitions.setdefault(name, set()).add(path)

    # Matched by name alone, a declaration counts as one of the definition it may reach: the check
    # flags only a declaration that every definition of its name is out of reach of.
    for path in sorted(files):
        for name in FORWARD_DECLARATION.findall(text_of(path)):
            if path in definitions.get(name, ()):
                continue  # declared ahead of its own definition
            elsewhere = sorted(definitions.get(name, ()))
            for mine in owners(path):
                reasons = [(d, declared_out_of_reach(mine, path, other, d))
                           for d in elsewhere for other in owners(d)]
                if reasons and all(why for _, why in reasons):
                    definition, why = reasons[0]
                    errors.append(f"{path}: declares {name}, defined in {definition}: {why}")

    for path in sorted(files):
        for folder, pattern, why in FORBIDDEN_NAMES:
            found = pattern.search(text_of(path)) if path.startswith(folder + "/") else None
            if found:
                errors.append(f"{path}: names {found.group(0)}: {why}")

    owned = {}
    folders_in_use = {}
    for path in files:
        for owner in owners(path):
            owned[owner["name"]] = True
            if owner["folders"] and inner_folder(owner, path):
                folders_in_use.setdefault(owner["name"], set()).add(inner_folder(owner, path))

    for t in sorted(targets.values(), key=lambda t: t["name"]):
        for folder in sorted(folders_in_use.get(t["name"], set()) - set(t["folders"])):
            errors.append(f"{t['dir']}/{folder} is not in the folder order of {t['name']}")
        for folder in t["folders"]:
            if not os.path.isdir(os.path.join(root, t["dir"], folder)):
                errors.append(f"the folder order of {t['name']} names {folder}, "
                              f"which is no folder of {t['dir']}")

    def has_files(t):  # a library still without files links what its first files will use
        return owned.get(t["name"], False)

    for t in sorted(targets.values(), key=lambda t: t["name"]):
        if not t["library"]:
            continue
        for name in project_links(t):
            other = targets[name]
            if rank(t) is not None and rank(other) is not None and rank(other) >= rank(t):
                errors.append(f"{t['name']} links {name}, which is not below it")
            if has_files(t) and has_files(other) and name not in included_libraries[t["name"]]:
                errors.append(f"{t['name']} links {name} but includes none of its headers")

    errors = list(dict.fromkeys(errors))  # a header of several programs: each violation once
    for error in errors:
        print(error)
    print(f"include graph: {len(files)} files, {len(targets)} targets, {len(errors)} violations")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
