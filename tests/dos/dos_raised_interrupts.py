#!/usr/bin/env python3
"""The programs' own handlers for int 24h (critical error), 23h (Ctrl-C),
00h (divide error) and 3Fh are in force while they run, and what they
answer is what happens. RAISERUN.EXE runs a program and raises one of them
inside a chosen DOS call, carrying out the critical-error handler's answer
as DOS does, all in one DOSBox start.

REQSRV.EXE, raised inside its first open (of INIT.SRV): the critical error
stops the run with 152 (150 plus the device error number, 2 for drive not
ready) and the report line, asking nobody, which only a handler that
answers "fail" gives; Ctrl-C ends it with 255 and nothing shown; 00h and 3Fh
stop it with 200 and 208 and the report line. Either way the request is kept
and nothing is written.

ZIPMOVE.EXE, raised inside its write to its temporary file (its second: the
first is its turn's record): Ctrl-C
ends it with 255 and nothing shown, the critical error with its code for a
new archive it cannot write (4) and its line; either way the temporary
file is erased and the old archive and the file are as they were. Run by
REQSRV.EXE as its packer, a Ctrl-C that ends ZIPMOVE.EXE ends the run as a
break: 255, the request and the unpacked report kept."""

import argparse
import io
import os
import re
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "scenarios"))

from dosbox_run import RESULT_DRIVE, DosCommand, run_dos_commands  # noqa: E402
from report_bytes import entry, request, settings  # noqa: E402
import tree  # noqa: E402

MESSAGE = b"viesti\r\n"
STORE = {
    "INIT.SRV": settings(message_root=b"C:\\MSG\\"),
    "REQ.TXT": request(numbers=b"12"),
    "MSG/MAIL2/M_000012.MES": MESSAGE,
}
REPORT = entry(b"000012", b"viesti")


def old_archive():
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("OTHER.TXT", b"toinen tiedosto\r\n" * 20)
    return data.getvalue()


# Packed by ZIPMOVE.EXE alone: large enough to be deflated.
PACKED = {"REPORT.TXT": b"rivi rivi rivi\r\n" * 200, "ARC.ZIP": old_archive()}
ZIPMOVE_LINE = "%s:\\ZIPMOVE.EXE -m ARC.ZIP REPORT.TXT" % RESULT_DRIVE
REQSRV_LINE = "%s:\\REQSRV.EXE REQ.TXT" % RESULT_DRIVE
NOTHING = re.compile(b"")
CANNOT_WRITE = re.compile(rb"zipmove: cannot write ARC\.\$\$\$\r\n")


def report_line(code):
    return re.compile(rb"Runtime error %03d at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n" % code)


# Name, what RAISERUN raises where, the command, the tree laid out, the exit
# code, the output wanted, and the tree wanted afterwards.
CASES = [
    ("int 24h in REQSRV.EXE's first open", "24", REQSRV_LINE, STORE, 152, report_line(152), STORE),
    ("int 23h in REQSRV.EXE's first open", "23", REQSRV_LINE, STORE, 255, NOTHING, STORE),
    ("int 00h in REQSRV.EXE's first open", "00", REQSRV_LINE, STORE, 200, report_line(200), STORE),
    ("int 3Fh in REQSRV.EXE's first open", "3F", REQSRV_LINE, STORE, 208, report_line(208), STORE),
    ("int 23h in ZIPMOVE.EXE's first write", "23@40.2", ZIPMOVE_LINE, PACKED, 255, NOTHING, PACKED),
    ("int 24h in ZIPMOVE.EXE's first write", "24@40.2", ZIPMOVE_LINE, PACKED, 4, CANNOT_WRITE, PACKED),
    # REQSRV.EXE writes its turn's record, then its report in one write; the
    # third is the packer's first, which takes its parent's turn as its own.
    ("int 23h in the first write of REQSRV.EXE's packer", "23@40.3", REQSRV_LINE,
     {**STORE, "PKZIP.EXE": None}, 255, NOTHING, {**STORE, "PKZIP.EXE": None, "OUT/!-ABC": REPORT}),
]


def lay_out(root, files, zipmove):
    for name, content in files.items():
        if content is None:
            content = tree.read(zipmove)
        tree.write_file(root, name, content)
    os.makedirs(os.path.join(root, "OUT"), exist_ok=True)


def left_behind(root):
    files = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            files[os.path.relpath(path, root).replace(os.sep, "/").upper()] = tree.read(path)
    return files


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reqsrv", required=True)
    parser.add_argument("--zipmove", required=True)
    parser.add_argument("--raise-run", required=True)
    parser.add_argument("--time-limit", type=float, default=240.0)
    options = parser.parse_args()
    scratch = tempfile.mkdtemp(prefix="reqsrv-dosraise-")
    problems = []
    try:
        roots, commands = [], []
        for index, (_, raised, line, files, _, _, _) in enumerate(CASES):
            root = os.path.join(scratch, "R%02d" % index)
            lay_out(root, files, options.zipmove)
            roots.append(root)
            commands.append(DosCommand(drive_c=root, line="%s:\\RAISERUN.EXE %s %s" % (RESULT_DRIVE, raised, line),
                                       environment={"PATH": None}))
        outcomes = run_dos_commands(commands, time_limit=options.time_limit,
                                    programs={"REQSRV.EXE": options.reqsrv, "ZIPMOVE.EXE": options.zipmove,
                                              "RAISERUN.EXE": options.raise_run})
        for (name, _, _, files, code, shown, wanted), root, outcome in zip(CASES, roots, outcomes):
            found = []
            output = outcome.output or b""
            if outcome.exit_code != code:
                found.append("exit %r, wanted %d" % (outcome.exit_code, code))
            if not shown.fullmatch(output):
                found.append("output %r, wanted %r" % (output, shown.pattern))
            with open(options.zipmove, "rb") as f:
                packer = f.read()
            expected = {name.upper(): packer if content is None else content for name, content in wanted.items()}
            got = left_behind(root)
            changed = sorted(name for name in set(got) | set(expected) if got.get(name) != expected.get(name))
            if changed:
                found.append("not left as wanted: %s" % ", ".join(changed))
            problems += ["%s: %s" % (name, problem) for problem in found]
            if not found:
                print("ok   %s" % name)
    finally:
        tree.remove(scratch)
    return tree.report_problems(problems)


if __name__ == "__main__":
    sys.exit(main())
