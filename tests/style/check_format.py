#!/usr/bin/env python3
"""Holds every C++ source of the project to .clang-format.

Runs `clang-format --dry-run -Werror` over the source folders in parallel batches and names each
file that differs, with the command that mends it.
"""

import concurrent.futures
import os
import subprocess
import sys

SOURCE_FOLDERS = ("app", "platform", "tracking", "programs", "extensions", "tests", "bench")
SUFFIXES = (".cpp", ".hpp", ".h")
BATCH = 40


def sources(root):
    for folder in SOURCE_FOLDERS:
        for base, dirs, files in os.walk(os.path.join(root, folder)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SUFFIXES):
                    yield os.path.join(base, name)


def differing(clang_format, batch):
    result = subprocess.run([clang_format, "--dry-run", "-Werror", *batch],
                            capture_output=True, text=True)
    if result.returncode == 0:
        return set()
    named = {line.split(":", 1)[0] for line in result.stderr.splitlines() if ": error:" in line}
    # A failure that names no file (a crash, a bad style file) must not pass as clean.
    return named or {f"clang-format failed: {result.stderr.strip() or result.returncode}"}


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: check_format.py CLANG_FORMAT SOURCE_ROOT")
    clang_format, root = sys.argv[1], sys.argv[2]
    files = list(sources(root))
    if not files:
        sys.exit(f"no sources under {root}")
    batches = [files[i:i + BATCH] for i in range(0, len(files), BATCH)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        bad = sorted(set().union(*pool.map(lambda b: differing(clang_format, b), batches)))
    if bad:
        print(f"{len(bad)} file(s) differ from .clang-format:")
        for name in bad:
            print(f"  {os.path.relpath(name, root) if os.path.isabs(name) else name}")
        print(f"mend with: {clang_format} -i FILE... (or `git clang-format` for changed lines)")
        sys.exit(1)
    print(f"{len(files)} files match .clang-format")


if __name__ == "__main__":
    main()
