"""The project's include graph as the compiler sees it, read from the build's own description.

The build writes a manifest of its targets (tests/layering/CMakeLists.txt): each target's folder,
sources, links and include folders, the last as the compiler gets them (-I, transitive through
the links). A file is compiled with the include folders of the target it belongs to, and every
header it reaches is looked up with those same folders, as the compiler does:

  - `#include "x"` looks in the folder of the file that holds the line first, then in the
    include folders in order; `#include <x>` only in the include folders;
  - a path is taken as written, `..` and all, so every spelling of one header is that header;
  - the system's folders come after and hold none of the project's files: a path found in no
    include folder is not the project's.

Comments are read as the compiler reads them (blank), and a line may be continued with a
backslash. An include whose path is a macro (`#include NAME`) cannot be followed without the
preprocessor: it is reported as such (`Include.header` is None, `Include.computed` true), so a
check can refuse it instead of passing it unseen.

check_include_graph.py and check_rules.py (application_lookup, typed_texts) share this reader.
"""

import json
import os
import re
from dataclasses import dataclass

SOURCE_SUFFIXES = (".cpp", ".hpp", ".h")
LIBRARY_TYPES = ("STATIC_LIBRARY", "INTERFACE_LIBRARY")

# Blanks and line continuations between a directive's parts.
_GAP = r"(?:[ \t]|\\\n)*"
INCLUDE_LINE = re.compile(
    rf"^{_GAP}#{_GAP}(?:include_next|include|import)\b{_GAP}(\"[^\"\n]*\"|<[^>\n]*>|[^\n]*)",
    re.MULTILINE)


@dataclass(frozen=True)
class Include:
    """One include line of a file: its spelling as written, its line, and the project header it
    names under a target's include folders (None: a system header, or no file)."""
    spelling: str
    line: int
    header: str | None
    computed: bool = False


def without_comments(text):
    """`text` with every comment blanked out, string and character literals kept, lines kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = i
            while True:  # a line comment goes on past a backslash at the line's end
                end = text.find("\n", end)
                if end < 0 or text[end - 1] != "\\":
                    break
                end += 1
            end = n if end < 0 else end
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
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


class Project:
    """The manifest's targets over the source tree, and the includes of its files."""

    def __init__(self, manifest):
        self.root = os.path.normpath(manifest["root"])
        self.layers = manifest.get("layers", [])
        self.targets = {}
        for t in manifest["targets"]:
            t = dict(t)
            t["dir"] = self._relative(t["dir"])
            t["sources"] = {os.path.normpath(os.path.join(t["dir"], s)) if not os.path.isabs(s)
                            else self._relative(s) for s in t.get("sources", []) if s}
            t["links"] = [l for l in t.get("links", []) if l]
            t["folders"] = [f for f in t.get("folders", []) if f]
            t["include_dirs"] = [os.path.normpath(os.path.join(self.root, d))
                                 for d in t.get("include_dirs", []) if d]
            t["library"] = t["type"] in LIBRARY_TYPES
            self.targets[t["name"]] = t
        self.by_dir = {}
        for t in self.targets.values():
            self.by_dir.setdefault(t["dir"], []).append(t)
        self._texts = {}
        self._lines = {}
        self._resolved = {}
        self._reached = {}

    @classmethod
    def load(cls, manifest_path):
        with open(manifest_path, encoding="utf-8") as f:
            return cls(json.load(f))

    def _relative(self, path):
        rel = os.path.relpath(os.path.normpath(path), self.root)
        return "" if rel == "." else rel

    def exists(self, path):
        return os.path.isfile(os.path.join(self.root, path))

    def text_of(self, path):
        if path not in self._texts:
            with open(os.path.join(self.root, path), encoding="utf-8", errors="replace") as f:
                self._texts[path] = f.read()
        return self._texts[path]

    def files_under(self, folders):
        """Every C++ source under `folders` of the tree, in order."""
        found = []
        for folder in folders:
            for here, dirs, names in os.walk(os.path.join(self.root, folder)):
                dirs.sort()
                found.extend(self._relative(os.path.join(here, n))
                             for n in sorted(names) if n.endswith(SOURCE_SUFFIXES))
        return found

    def include_lines(self, path):
        """Each include line of `path` as (spelling, line), comments left out."""
        if path not in self._lines:
            text = without_comments(self.text_of(path))
            self._lines[path] = [(m.group(1).strip(), text.count("\n", 0, m.start()) + 1)
                                 for m in INCLUDE_LINE.finditer(text)]
        return self._lines[path]

    def resolve(self, spelling, path, include_dirs):
        """The project file `spelling` names when `path` includes it under `include_dirs`."""
        if spelling.startswith('"') and spelling.endswith('"') and len(spelling) > 1:
            places = [os.path.dirname(os.path.join(self.root, path))] + list(include_dirs)
        elif spelling.startswith("<") and spelling.endswith(">"):
            places = list(include_dirs)
        else:
            return None
        name = spelling[1:-1]
        for place in places:
            full = os.path.normpath(os.path.join(place, name))
            if os.path.isfile(full):
                rel = self._relative(full)
                return None if rel.startswith("..") else rel
        return None

    def includes(self, path, target):
        """The includes of `path` compiled in `target` (its include folders), in order."""
        key = (path, target["name"] if target else None)
        if key not in self._resolved:
            dirs = target["include_dirs"] if target else []
            found = []
            for spelling, line in self.include_lines(path):
                computed = not (spelling[:1] in '"<' and spelling[-1:] in '">' and len(spelling) > 1)
                header = None if computed else self.resolve(spelling, path, dirs)
                found.append(Include(spelling, line, header, computed))
            self._resolved[key] = found
        return self._resolved[key]

    def reaches(self, target):
        """Every project file the sources of `target` include, directly or through headers."""
        if target["name"] not in self._reached:
            seen, stack = set(), list(target["sources"])
            while stack:
                path = stack.pop()
                if path in seen or not self.exists(path):
                    continue
                seen.add(path)
                stack.extend(i.header for i in self.includes(path, target) if i.header)
            self._reached[target["name"]] = seen
        return self._reached[target["name"]]

    def owners(self, path):
        """The targets `path` is compiled in: those listing it as a source, else the library whose
        folder is the deepest one holding it, else the programs of that folder (those of them
        whose sources reach it, when several share the folder)."""
        listed = [t for t in self.targets.values() if path in t["sources"]]
        if listed:
            return listed
        folder = os.path.dirname(path)
        while True:
            here = self.by_dir.get(folder, [])
            libraries = [t for t in here if t["library"]]
            if libraries:
                return libraries
            if len(here) > 1:
                including = [t for t in here if path in self.reaches(t)]
                return including or here
            if here:
                return here
            if folder == "":
                return []
            folder = os.path.dirname(folder)

    def chain(self, path, target, wanted, seen=None):
        """The includes from `path` (compiled in `target`) to a header for which `wanted(header)`
        holds, `path`'s own include first; None when no chain reaches one."""
        seen = set() if seen is None else seen
        if path in seen:
            return None
        seen.add(path)
        for include in self.includes(path, target):
            if include.header is None:
                continue
            if wanted(include.header):
                return [include]
            further = self.chain(include.header, target, wanted, seen)
            if further:
                return [include] + further
        return None
