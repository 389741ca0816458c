#!/usr/bin/env python3
"""Runs the example commands README.md shows, as written, and checks that each does what its text
says, so that the examples stay true.

The examples are the indented command blocks whose commands start with korvane, quillet, tamsel,
korvane-open, korvane-assistant or build/programs/. Each block runs in a scratch folder of its own
(its current folder, home, data folder and runtime folder), its commands in order; the program
names and resources/ paths are taken from the build and the source tree, nothing else is changed.
A command that keeps running (korvane --listen, quillet serve) is started, waited for
until it says it is ready, and stopped with SIGTERM once its block is done; it must then exit 0.
Every example needs a check below: a new one without a check fails the test.

    readme_examples_test.py --source DIR --programs DIR
"""

import argparse
import email
import email.policy
import json
import os
import pathlib
import select
import shlex
import signal
import subprocess
import sys
import tempfile
import time

PREFIXES = ("korvane", "quillet", "tamsel", "korvane-open", "korvane-assistant", "build/programs/")
PROGRAM_PATHS = {
    "korvane": "korvane",
    "quillet": "quillet/quillet",
    "tamsel": "tamsel/tamsel",
    "korvane-open": "korvane-open/korvane-open",
    "korvane-assistant": "korvane-assistant/korvane-assistant",
    "korvane-cloud-admin": "korvane-cloud-admin/korvane-cloud-admin",
}
COMMAND_TIMEOUT = 240  # seconds of wall time a command may take before it counts as hung
READY_TIMEOUT = 120    # seconds of wall time a long-running command has to say it is ready


def example_blocks(readme):
    """The indented blocks of README.md, each a list of commands (continuation lines joined)."""
    blocks, lines = [], []
    for line in readme.splitlines() + [""]:
        if line.startswith("    ") and line.strip():
            lines.append(line[4:])
            continue
        if lines:
            commands, current = [], ""
            for text in lines:
                current += text.rstrip()
                if current.endswith("\\"):
                    current = current[:-1] + " "
                    continue
                commands.append(current.strip())
                current = ""
            blocks.append([c for c in commands if c.split()[0].startswith(PREFIXES)])
            lines = []
    return [b for b in blocks if b]


class Scratch:
    """One block's folders and environment."""

    def __init__(self, root):
        self.cwd = root / "work"
        self.home = root / "home"
        self.runtime = root / "run"
        for folder in (self.cwd, self.home, self.runtime):
            folder.mkdir(mode=0o700)
        self.env = dict(os.environ)
        for name in ("KORVANE_LAUNCH", "XDG_DATA_HOME", "PGSERVICE", "KORVANE_DATA_DIR"):
            self.env.pop(name, None)
        self.env.update({
            "HOME": str(self.home),
            "XDG_RUNTIME_DIR": str(self.runtime),
            "KORVANE_DATA_DIR": str(root / "data"),
            "PGSERVICEFILE": str(self.home / ".pg_service.conf"),
            "PGPASSFILE": str(self.home / ".pgpass"),
        })

    def path(self, text):
        """A path as a command of this block reads it: "~/" is the block's home."""
        if text.startswith("~/"):
            return self.home / text[2:]
        path = pathlib.Path(text)
        return path if path.is_absolute() else self.cwd / path


class Command:
    def __init__(self, text, args):
        self.text = text
        self.argv = shlex.split(text, comments=True)
        self.name = self.argv[0].split("/")[-1]
        if self.argv[0].startswith("build/programs/"):
            self.program = args.programs / self.argv[0][len("build/programs/"):]
        else:
            self.program = args.programs / PROGRAM_PATHS[self.argv[0]]
        # The sample files are the source tree's.
        self.arguments = [str(args.source / a) if a.startswith("resources/") else a
                          for a in self.argv[1:]]

    def value(self, flag):
        return self.argv[self.argv.index(flag) + 1] if flag in self.argv else None

    def has(self, word):
        return word in self.argv

    def ready_line(self):
        """What a command that keeps running says once it is ready; None for one that ends."""
        if self.name == "korvane" and self.has("--listen") and not self.has("--run-for"):
            return "listening "
        if self.name == "quillet" and self.has("serve"):
            return "rendered "
        return None


class Process:
    """A started command whose output is read line by line, never by waiting a fixed time."""

    def __init__(self, command, scratch):
        self.command = command
        self.lines = []
        # "~/" is the block's home, as the shell would expand it.
        arguments = [str(scratch.path(a)) if a.startswith("~/") else a for a in command.arguments]
        self.popen = subprocess.Popen(
            [str(command.program)] + arguments, cwd=scratch.cwd, env=scratch.env,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.stderr = ""

    def wait_for(self, prefix, count=1, timeout=READY_TIMEOUT):
        """Reads until `count` lines starting with `prefix` were seen; whether they were."""
        deadline = time.monotonic() + timeout
        while sum(line.startswith(prefix) for line in self.lines) < count:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.popen.stdout], [], [], left)[0]:
                return False
            line = self.popen.stdout.readline()
            if not line:
                return False
            self.lines.append(line.rstrip("\n"))
        return True

    @property
    def returncode(self):
        return self.popen.returncode

    def finish(self, stop=False):
        if stop and self.popen.poll() is None:
            self.popen.send_signal(signal.SIGTERM)
        out, self.stderr = self.popen.communicate(timeout=COMMAND_TIMEOUT)
        self.lines += out.splitlines()
        return self.popen.returncode

    def output(self):
        return "\n".join(self.lines) + "\n" + self.stderr


class Failure(Exception):
    pass


def expect(condition, what, process=None):
    if not condition:
        raise Failure(what + ("\n--- output ---\n" + process.output() if process else ""))


# --- the checks, one per kind of example: (does it apply, check the finished command) ---

def is_support_mail(c):
    return c.name == "korvane" and c.has("--mail-outbox")


def check_support_mail(c, p, scratch, block):
    expect(p.returncode == 0, "the support mail example exits 0", p)
    outbox = scratch.path(c.value("--mail-outbox"))
    mails = sorted(outbox.glob("*.eml"))
    expect(len(mails) == 1, f"one mail is written into {outbox}", p)
    message = email.message_from_bytes(mails[0].read_bytes(), policy=email.policy.default)
    expect(c.value("--mail-from") in message["From"], "the mail is from --mail-from", p)
    names = [part.get_filename() for part in message.iter_attachments()]
    expect("log.txt" in names, f"the mail carries log.txt (it has {names})", p)


def is_export(c):
    return c.name == "korvane" and c.has("--share-folder")


def check_export(c, p, scratch, block):
    expect(p.returncode == 0, "the export example exits 0", p)
    shares = list(scratch.path(c.value("--share-folder")).glob("*-save-to-files/*.gpx"))
    expect(len(shares) == 1, "the trip's GPX lands in the share folder", p)
    gpx = shares[0].read_text()
    expect("<gpx" in gpx and "<trkpt" in gpx, "the shared GPX holds the trip's points", p)
    # The data folder is named relatively: the last-trip widget must still reach the trip's map.
    data = str(scratch.path(c.value("--data-dir")))
    widget = run_tool("quillet", ["--data-dir", data, "render", "--kind", "lastTripWidget",
                                  "--family", "systemLarge", "--out", "last.png",
                                  "--display-list"], scratch, block.args)
    expect(widget.returncode == 0, "the last-trip widget renders", widget)
    expect(any(line.strip().startswith("image trip preview") for line in widget.lines),
           "the last-trip widget draws the trip's map picture", widget)


def is_cloud(c):
    return c.name == "korvane" and c.has("--cloud-database")


def check_cloud(c, p, scratch, block):
    # No server answers in a scratch folder: the app runs on with the mirror unavailable.
    expect(p.returncode == 0, "the app runs with the cloud database named", p)
    expect(any(line.startswith("launched ") for line in p.lines), "the app launched", p)
    if c.has("0:default:kIsICloudSyncEnabled=true"):
        data = pathlib.Path(scratch.env["KORVANE_DATA_DIR"])
        values = json.loads((data / "Library/Preferences/standard.json").read_text())["values"]
        tagged = values.get("kIsICloudSyncEnabled")
        stored = list(tagged.values()) if isinstance(tagged, dict) else [tagged]
        expect(True in stored, "cloud sync is on in the data folder's settings", p)


def is_cloud_admin(c):
    return c.name == "korvane-cloud-admin"


def check_cloud_admin(c, p, scratch, block):
    # The example names a database no server here holds: the command ends with one of its
    # documented statuses (done, refused, unreachable) and says why when it refuses.
    expect(p.returncode in (0, 1, 3), "the admin command ends with a documented status", p)
    expect(p.returncode == 0 or (p.stderr + "".join(p.lines)).strip(), "a refusal says why", p)


def is_listening_app(c):
    return c.name == "korvane" and c.has("--listen")


def check_listening_app(c, p, scratch, block):
    expect(p.returncode == 0, "the listening app leaves the orderly way on SIGTERM", p)


def is_quillet(word):
    return lambda c: c.name == "quillet" and c.has(word)


def check_list(c, p, scratch, block):
    expect(p.returncode == 0, "quillet list exits 0", p)
    expect(any(".quickStartWidget" in line for line in p.lines), "the widgets are listed", p)


def check_render(c, p, scratch, block):
    expect(p.returncode == 0, "quillet render exits 0", p)
    png = scratch.path(c.value("--out"))
    expect(png.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n", f"{png} is a PNG", p)
    expect(png.with_suffix(".links.json").is_file(), "the links sidecar is written beside it", p)


def check_serve(c, p, scratch, block):
    expect(p.returncode == 0, "quillet serve leaves the orderly way on SIGTERM", p)


def check_tap(c, p, scratch, block):
    app = block.running("korvane")
    if app is None:
        expect(p.returncode == 3, "a tap without an app listening exits 3", p)
        return
    expect(p.returncode == 0, "the tap reaches the app", p)
    expect(app.wait_for("open-url widget://startRecording accepted"),
           "the app takes the start button's link", app)
    expect(app.wait_for("state 1"), "the app starts recording", app)


CHECKS = [
    (is_support_mail, check_support_mail),
    (is_export, check_export),
    (is_cloud, check_cloud),
    (is_cloud_admin, check_cloud_admin),
    (is_listening_app, check_listening_app),
    (is_quillet("list"), check_list),
    (is_quillet("render"), check_render),
    (is_quillet("serve"), check_serve),
    (is_quillet("tap"), check_tap),
]

def run_tool(name, arguments, scratch, args):
    command = Command(shlex.join([name] + arguments), args)
    process = Process(command, scratch)
    process.finish()
    return process


class Block:
    def __init__(self, args):
        self.args = args
        self.background = []

    def running(self, name):
        for process in self.background:
            if process.command.name == name and process.popen.poll() is None:
                return process
        return None


def run_block(commands, args, root):
    scratch = Scratch(root)
    block = Block(args)
    checked = []
    try:
        for text in commands:
            command = Command(text, args)
            checks = [check for applies, check in CHECKS if applies(command)]
            expect(len(checks) == 1, f"one check for the README example: {text}")
            process = Process(command, scratch)
            ready = command.ready_line()
            if ready:
                count = max(1, command.argv.count("--instance"))
                expect(process.wait_for(ready, count), f"{text}\nsays it is ready", process)
                block.background.append(process)
                checked.append((command, process, checks[0]))
                continue
            process.finish()
            checks[0](command, process, scratch, block)
    finally:
        for process in reversed(block.background):
            process.finish(stop=True)
    for command, process, check in checked:
        check(command, process, scratch, block)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", type=pathlib.Path, required=True)
    parser.add_argument("--programs", type=pathlib.Path, required=True)
    args = parser.parse_args()
    blocks = example_blocks((args.source / "README.md").read_text())
    failures = 0
    with tempfile.TemporaryDirectory(prefix="readme-examples-") as folder:
        for index, commands in enumerate(blocks):
            root = pathlib.Path(folder) / f"block-{index}"
            root.mkdir()
            try:
                run_block(commands, args, root)
                print(f"ok: {commands[0][:70]}")
            except (Failure, subprocess.TimeoutExpired) as failure:
                failures += 1
                print(f"FAILED: {' / '.join(commands)}\n{failure}\n", file=sys.stderr)
    print(f"{len(blocks)} example blocks, {failures} failed")
    return 1 if failures or not blocks else 0


if __name__ == "__main__":
    sys.exit(main())
