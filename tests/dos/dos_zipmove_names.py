#!/usr/bin/env python3
"""ZIPMOVE.EXE under DOSBox tells an archive from the file by the full names
DOS gives them (60h), and makes its temporary file new (5Bh): the archive
given as the file under other spellings is refused with code 1 and left as
it was; files under the first temporary names stay as they are while the
run takes the next free name, but for a part of an archive that nothing
has changed for an hour by DOS's clock, which it erases and whose name it
takes; the old archive is replaced and its entries kept. A name DOS takes for a device, as the file or as the archive, is
refused at once (never read, never waited on) and nothing is made."""

import argparse
import os
import shutil
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "scenarios"))

from dos_deflates_as_host import report  # noqa: E402
from dosbox_run import RESULT_DRIVE, DosCommand, run_dos_commands  # noqa: E402
import tree  # noqa: E402

# The archive operand and the file operand: one file each time.
SPELLINGS = [(".\\F.ZIP", "F.ZIP"), ("SUB\\..\\F.ZIP", "F.ZIP"), ("C:F.ZIP", "f.zip"), (".\\F", "F.ZIP"),
             ("C:\\SUB\\..\\f.zip", ".\\F.ZIP")]
TAKEN = {"P.$$$": b"left behind", "P.$01": b"also taken"}
# The words after ZIPMOVE.EXE, its exit code and its line, beside a file F.
DEVICES = [("-m X NUL", 2, b"zipmove: cannot read NUL\r\n"),
           ("-m X CON", 2, b"zipmove: cannot read CON\r\n"),
           ("-m NUL F", 3, b"zipmove: not a usable ZIP archive: NUL.zip: it cannot be read\r\n")]


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def write_bytes(path, data):
    with open(path, "wb") as f:
        f.write(data)


def listing(root):
    return sorted(os.path.relpath(os.path.join(folder, name), root)
                  for folder, _, names in os.walk(root) for name in names)


def check_taken(outcome, taken):
    problems = []
    if (outcome.exit_code, outcome.output) != (0, b""):
        problems.append("exit code %r, output %r" % (outcome.exit_code, outcome.output))
    if listing(taken) != sorted(["P.ZIP", *TAKEN]):
        problems.append("left %s" % listing(taken))
    for name, data in TAKEN.items():
        if os.path.exists(os.path.join(taken, name)) and read_bytes(os.path.join(taken, name)) != data:
            problems.append("%s was changed" % name)
    with zipfile.ZipFile(os.path.join(taken, "P.ZIP")) as z:
        if z.testzip() is not None or [(i.filename, z.read(i)) for i in z.infolist()] != \
                [("R1", b"old entry"), ("R2", b"new entry " * 50)]:
            problems.append("the archive holds %s" % z.namelist())
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host-zipmove", required=True)
    parser.add_argument("--zipmove", required=True)
    parser.add_argument("--time-limit", type=float, default=120.0)
    options = parser.parse_args()
    scratch = tempfile.mkdtemp(prefix="zipmove-dos-names-")
    try:
        commands = []
        roots = []
        for number, (archive, file) in enumerate(SPELLINGS):
            root = os.path.join(scratch, "same%d" % number)
            os.makedirs(os.path.join(root, "SUB"))
            write_bytes(os.path.join(root, "R1"), b"first entry")
            tree.run(os.path.abspath(options.host_zipmove), ["-m", "F.ZIP", "R1"], root).check_returncode()
            roots.append(root)
            commands.append(DosCommand(drive_c=root, line="%s:\\ZIPMOVE.EXE -m %s %s" % (RESULT_DRIVE, archive, file)))
        taken = os.path.join(scratch, "taken")
        os.makedirs(taken)
        write_bytes(os.path.join(taken, "R1"), b"old entry")
        tree.run(os.path.abspath(options.host_zipmove), ["-m", "P", "R1"], taken).check_returncode()
        for name, data in TAKEN.items():
            write_bytes(os.path.join(taken, name), data)
        write_bytes(os.path.join(taken, "R2"), b"new entry " * 50)
        commands.append(DosCommand(drive_c=taken, line="%s:\\ZIPMOVE.EXE -m P R2" % RESULT_DRIVE))
        # An hour's part of an archive under the first name, a young one
        # under the second.
        aged = os.path.join(scratch, "aged")
        os.makedirs(aged)
        for name, age in (("P.$$$", 3 * 3600), ("P.$01", 60)):
            write_bytes(os.path.join(aged, name), b"PK\x03\x04 a part")
            os.utime(os.path.join(aged, name), (time.time() - age, time.time() - age))
        write_bytes(os.path.join(aged, "R2"), b"new entry")
        commands.append(DosCommand(drive_c=aged, line="%s:\\ZIPMOVE.EXE -m P R2" % RESULT_DRIVE))
        devices = []
        for number, (words, _, _) in enumerate(DEVICES):
            root = os.path.join(scratch, "device%d" % number)
            os.makedirs(root)
            write_bytes(os.path.join(root, "F"), b"the file")
            devices.append(root)
            commands.append(DosCommand(drive_c=root, line="%s:\\ZIPMOVE.EXE %s" % (RESULT_DRIVE, words)))
        outcomes = run_dos_commands(commands, time_limit=options.time_limit, programs={"ZIPMOVE.EXE": options.zipmove})

        failed = 0
        for (archive, file), root, outcome in zip(SPELLINGS, roots, outcomes):
            shown = archive if "." in archive.replace("..", "").split("\\")[-1] else archive + ".zip"
            expected = (1, b"zipmove: the archive is the file itself: " + shown.encode() + b"\r\n")
            problems = []
            if (outcome.exit_code, outcome.output) != expected:
                problems.append("exit code %r, output %r" % (outcome.exit_code, outcome.output))
            if listing(root) != ["F.ZIP"]:
                problems.append("left %s" % listing(root))
            elif zipfile.ZipFile(os.path.join(root, "F.ZIP")).read("R1") != b"first entry":
                problems.append("the archive changed")
            failed += report("%s %s" % (archive, file), problems)
        failed += report("the temporary names taken", check_taken(outcomes[len(SPELLINGS)], taken))
        aged_outcome = outcomes[len(SPELLINGS) + 1]
        problems = []
        if (aged_outcome.exit_code, aged_outcome.output) != (0, b""):
            problems.append("exit code %r, output %r" % (aged_outcome.exit_code, aged_outcome.output))
        if listing(aged) != ["P.$01", "P.ZIP"]:
            problems.append("left %s" % listing(aged))
        elif zipfile.ZipFile(os.path.join(aged, "P.ZIP")).read("R2") != b"new entry":
            problems.append("the archive does not hold R2")
        failed += report("an hour's part of an archive gives its name back", problems)
        for (words, code, line), root, outcome in zip(DEVICES, devices, outcomes[len(SPELLINGS) + 2:]):
            problems = []
            if (outcome.exit_code, outcome.output) != (code, line):
                problems.append("exit code %r, output %r" % (outcome.exit_code, outcome.output))
            if listing(root) != ["F"] or read_bytes(os.path.join(root, "F")) != b"the file":
                problems.append("left %s" % listing(root))
            failed += report("ZIPMOVE %s" % words, problems)
        print("%d failed" % failed)
        return 1 if failed else 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
