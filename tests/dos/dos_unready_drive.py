#!/usr/bin/env python3
"""A drive that fails is not a missing file, under DOS. UNREADY.EXE runs
REQSRV.EXE while every attribute query below one folder raises int 24h
(drive not ready), honouring the handler's answer: REQSRV.EXE's handler
must answer "fail", and the search must take the failure for what it is,
stopping the run with 152 (150 plus the device error number 2) and the
report line, the request kept. Below the message root the report is left
empty; below the output directory (the old archive's search) it is left
whole and unpacked, and the old archive stays. A folder the run never
asks about changes nothing. Every name asked about exists, so a handler
that answered anything but "fail" would let the run go on and end 0."""

import argparse
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "scenarios"))

from dosbox_run import RESULT_DRIVE, DosCommand, run_dos_commands  # noqa: E402
from report_bytes import entry, request, settings  # noqa: E402
import tree  # noqa: E402

STORE = {
    "INIT.SRV": settings(message_root=b"C:\\MSG\\"),
    "REQ.TXT": request(numbers=b"12 7"),
    "MSG/MAIL2/M_000012.MES": b"viesti\r\n",
    "MSG/MAIL7/M_000007.MES": b"toinen\r\n",
    "OUT/!-ABC.ZIP": b"an old archive",
}
REPORT = entry(b"000012", b"viesti") + entry(b"000007", b"toinen")

# The folder whose queries fail, the exit code wanted, and the report left.
CASES = [
    ("C:\\MSG\\", 152, b""),
    ("C:\\OUT\\", 152, REPORT),
    ("C:\\NONE\\", 0, REPORT),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reqsrv", required=True)
    parser.add_argument("--unready", required=True)
    parser.add_argument("--time-limit", type=float, default=240.0)
    options = parser.parse_args()
    scratch = tempfile.mkdtemp(prefix="reqsrv-dosunready-")
    problems = []
    try:
        roots, commands = [], []
        for index, (folder, _, _) in enumerate(CASES):
            root = os.path.join(scratch, "U%d" % index)
            for name, content in STORE.items():
                tree.write_file(root, name, content)
            roots.append(root)
            line = "%s:\\UNREADY.EXE %s %s:\\REQSRV.EXE REQ.TXT" % (RESULT_DRIVE, folder, RESULT_DRIVE)
            commands.append(DosCommand(drive_c=root, line=line, environment={"PATH": None}))
        outcomes = run_dos_commands(commands, time_limit=options.time_limit,
                                    programs={"REQSRV.EXE": options.reqsrv, "UNREADY.EXE": options.unready})
        for (folder, code, report), root, outcome in zip(CASES, roots, outcomes):
            name = "queries below %s failing" % folder
            found = []
            output = outcome.output or b""
            if outcome.exit_code != code:
                found.append("exit %r, wanted %d" % (outcome.exit_code, code))
            match = tree.ERROR_REPORT.fullmatch(output)
            if code != 0 and (not match or int(match.group(1)) != code):
                found.append("output %r is not one report line for %d" % (output, code))
            if code == 0 and output != b"":
                found.append("output %r, wanted nothing" % output)
            kept = os.path.exists(os.path.join(root, "REQ.TXT"))
            if code != 0 and (not kept or tree.read(os.path.join(root, "REQ.TXT")) != STORE["REQ.TXT"]):
                found.append("the request was not kept")
            if code == 0 and kept:
                found.append("the request was not erased")
            archive = tree.find_case_blind(root, "OUT/!-ABC.ZIP")
            if code != 0 and (archive is None or tree.read(archive) != STORE["OUT/!-ABC.ZIP"]):
                found.append("the old archive was not kept")
            if code == 0 and archive is not None:
                found.append("the old archive was not erased")
            left = tree.find_case_blind(root, "OUT/!-ABC")
            if left is None or tree.read(left) != report:
                found.append("the report holds %r, wanted %r" % (tree.read(left) if left else None, report))
            problems += ["%s: %s" % (name, problem) for problem in found]
            if not found:
                print("ok   %s" % name)
    finally:
        tree.remove(scratch)
    return tree.report_problems(problems)


if __name__ == "__main__":
    sys.exit(main())
