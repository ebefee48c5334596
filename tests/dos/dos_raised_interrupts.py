#!/usr/bin/env python3
"""REQSRV.EXE's own handlers for int 24h (critical error) and int 23h
(Ctrl-C) are in force while it runs. RAISERUN.EXE runs it and raises each
interrupt inside its first open (of INIT.SRV), in one DOSBox start: the
critical error must stop the run with 152 (150 plus the device error number,
2 for drive not ready) and the report line, asking nobody; Ctrl-C must end
it with 255 and nothing shown. Either way the request is kept and nothing
is written."""

import argparse
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "scenarios"))

from dosbox_run import RESULT_DRIVE, DosCommand, run_dos_commands  # noqa: E402
from report_bytes import request, settings  # noqa: E402
import tree  # noqa: E402

STORE = {
    "INIT.SRV": settings(message_root=b"C:\\MSG\\"),
    "REQ.TXT": request(numbers=b"12"),
    "MSG/MAIL2/M_000012.MES": b"viesti\r\n",
}

# The interrupt raised, the exit code wanted, and whether the report line is.
CASES = [("24", 152, True), ("23", 255, False)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reqsrv", required=True)
    parser.add_argument("--raise-run", required=True)
    parser.add_argument("--time-limit", type=float, default=240.0)
    options = parser.parse_args()
    scratch = tempfile.mkdtemp(prefix="reqsrv-dosraise-")
    problems = []
    try:
        roots, commands = [], []
        for number, _, _ in CASES:
            root = os.path.join(scratch, "I" + number)
            for name, content in STORE.items():
                path = tree.host_path(root, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(content)
            os.makedirs(os.path.join(root, "OUT"))
            roots.append(root)
            line = "%s:\\RAISERUN.EXE %s %s:\\REQSRV.EXE REQ.TXT" % (RESULT_DRIVE, number, RESULT_DRIVE)
            commands.append(DosCommand(drive_c=root, line=line, environment={"PATH": None}))
        outcomes = run_dos_commands(commands, time_limit=options.time_limit,
                                    programs={"REQSRV.EXE": options.reqsrv, "RAISERUN.EXE": options.raise_run})
        for (number, code, shown), root, outcome in zip(CASES, roots, outcomes):
            name = "int %sh inside a run" % number
            found = []
            output = outcome.output or b""
            if outcome.exit_code != code:
                found.append("exit %r, wanted %d" % (outcome.exit_code, code))
            match = tree.ERROR_REPORT.fullmatch(output)
            if shown and (not match or int(match.group(1)) != code):
                found.append("output %r is not one report line for %d" % (output, code))
            if not shown and output != b"":
                found.append("output %r, wanted nothing" % output)
            kept = os.path.exists(os.path.join(root, "REQ.TXT"))
            if not kept or tree.read(os.path.join(root, "REQ.TXT")) != STORE["REQ.TXT"] or os.listdir(
                    os.path.join(root, "OUT")):
                found.append("the disk was not left as it stood")
            problems += ["%s: %s" % (name, problem) for problem in found]
            if not found:
                print("ok   %s" % name)
    finally:
        tree.remove(scratch)
    return tree.report_problems(problems)


if __name__ == "__main__":
    sys.exit(main())
