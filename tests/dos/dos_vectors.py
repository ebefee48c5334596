#!/usr/bin/env python3
"""The 18 interrupt vectors under DOS, seen from outside REQSRV.EXE, in one
DOSBox start. VECTRUN.EXE shows them before and after REQSRV.EXE runs: they
must be back after a normal end and after every kind of stop. VECPACK.EXE,
run by REQSRV.EXE as its packer, writes the ones it found at its start:
they must be the ones in force before REQSRV.EXE started."""

import argparse
import os
import re
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "scenarios"))

from dosbox_run import RESULT_DRIVE, DosCommand, run_dos_commands  # noqa: E402
from report_bytes import request, settings  # noqa: E402
import tree  # noqa: E402

TABLE = rb"((?:[0-9A-F]{2} [0-9A-F]{4}:[0-9A-F]{4}\r\n){18})"
SHOWN = re.compile(rb"before\r\n" + TABLE + rb"(.*)after\r\n" + TABLE + rb"\Z", re.S)

STORE = {
    "INIT.SRV": settings(message_root=b"C:\\MSG\\"),
    "REQ.TXT": request(numbers=b"12 7"),
    "MSG/MAIL2/M_000012.MES": b"viesti\r\n",
}

# name, files left out or replaced, arguments, exit code, whether the
# packer runs.
CASES = [
    ("a normal end after the packer ran", {}, "REQ.TXT", 0, True),
    ("a wrong word count", {}, "", 0, False),
    ("a stop with a missing init.srv", {"INIT.SRV": None}, "REQ.TXT", 2, False),
    ("a stop with a missing output directory", {"INIT.SRV": settings(output_dir=b"C:\\NOPE\\")},
     "REQ.TXT", 3, False),
]


def lay_out(root, changes, packer):
    files = dict(STORE)
    files.update(changes)
    for name, content in files.items():
        if content is None:
            continue
        path = tree.host_path(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)
    os.makedirs(os.path.join(root, "OUT"))
    shutil.copy(packer, os.path.join(root, "PKZIP.EXE"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reqsrv", required=True)
    parser.add_argument("--vector-run", required=True)
    parser.add_argument("--vector-packer", required=True)
    parser.add_argument("--time-limit", type=float, default=240.0)
    options = parser.parse_args()
    scratch = tempfile.mkdtemp(prefix="reqsrv-dosvec-")
    problems = []
    try:
        roots, commands = [], []
        for index, (_, changes, args, _, _) in enumerate(CASES):
            root = os.path.join(scratch, "V%02d" % index)
            os.makedirs(root)
            lay_out(root, changes, options.vector_packer)
            roots.append(root)
            line = "%s:\\VECTRUN.EXE %s:\\REQSRV.EXE %s" % (RESULT_DRIVE, RESULT_DRIVE, args)
            commands.append(DosCommand(drive_c=root, line=line.rstrip(), environment={"PATH": None}))
        outcomes = run_dos_commands(commands, time_limit=options.time_limit,
                                    programs={"REQSRV.EXE": options.reqsrv, "VECTRUN.EXE": options.vector_run})
        # All the runs share one DOS: vectors a run leaves changed are in
        # force when the next one starts.
        reference = None
        for (name, _, _, code, packs), root, outcome in zip(CASES, roots, outcomes):
            shown = SHOWN.match(outcome.output or b"")
            if outcome.exit_code != code or not shown:
                problems.append("%s: exit %r, wanted %d; output %r" % (name, outcome.exit_code, code,
                                                                     (outcome.output or b"")[-300:]))
                continue
            before, after = shown.group(1), shown.group(3)
            reference = reference or before
            if before != reference:
                problems.append("%s: an earlier run left the vectors changed" % name)
            if before != after:
                changed = sorted(set(after.split(b"\r\n")) - set(before.split(b"\r\n")))
                problems.append("%s: vectors not put back: %s" % (name, b", ".join(changed).decode()))
            found = tree.find_case_blind(root, "VECTORS.TXT")
            if packs and found is None:
                problems.append("%s: the packer did not run" % name)
            elif packs and tree.read(found) != before:
                changed = sorted(set(tree.read(found).split(b"\r\n")) - set(before.split(b"\r\n")))
                problems.append("%s: the packer ran under other vectors: %s" % (name, b", ".join(changed).decode()))
            elif not packs and found is not None:
                problems.append("%s: the packer ran" % name)
            if not problems or not problems[-1].startswith(name):
                print("ok   %s" % name)
    finally:
        tree.remove(scratch)
    return tree.report_problems(problems)


if __name__ == "__main__":
    sys.exit(main())
