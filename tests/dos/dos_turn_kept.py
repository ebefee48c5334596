#!/usr/bin/env python3
"""A DOS node's run that holds the turn longer than REQSRV_TURN_AGE is not
taken for dead: REQSRV.EXE, copying a large message on a slow machine
(DOSBox's normal core at a fixed, low number of cycles), beats, writing
the turn's record again with the next beat, and a host run that waits for
the turn beside it (zipmove --turn, the age 2 seconds) goes on only once
the DOS run has given the turn back: the request erased, its whole report
in the output directory, and no line about taking a turn over."""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import threading
import time
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "scenarios"))

from dosbox_run import DosCommand, run_dos_commands  # noqa: E402
from report_bytes import entry, request, settings  # noqa: E402

AGE = "2"
# Instructions a millisecond: slow enough that the copy takes several ages.
CYCLES = 1000
LINES = [b"rivi %05d " % i + b"\x84\x94abcdefghij" * 5 for i in range(9000)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reqsrv", required=True)
    parser.add_argument("--host-zipmove", required=True)
    options = parser.parse_args()
    zipmove = os.path.abspath(options.host_zipmove)
    root = tempfile.mkdtemp(prefix="reqsrv-turn-kept-")
    problems = []
    try:
        os.makedirs(os.path.join(root, "MSG", "MAIL1"))
        os.makedirs(os.path.join(root, "OUT"))
        with open(os.path.join(root, "MSG", "MAIL1", "M_000001.MES"), "wb") as f:
            f.write(b"".join(line + b"\r\n" for line in LINES))
        with open(os.path.join(root, "INIT.SRV"), "wb") as f:
            f.write(settings())
        with open(os.path.join(root, "REQ.TXT"), "wb") as f:
            f.write(request(b"Pitka Ajo <@LONG", b"1"))
        expected = entry(b"000001", *LINES)
        record = os.path.join(root, "OUT", "!TURN", "WHO")
        beats = set()
        waiter = {}

        def host_node():
            # Once the DOS run holds the turn, a host run waits for it; the
            # command it runs inside looks at what the DOS run left.
            deadline = time.monotonic() + 120
            while not os.path.exists(record) and time.monotonic() < deadline:
                time.sleep(0.05)
            script = ('test ! -e "$0/REQ.TXT" && test -s "$0/OUT/!-LONG" && : > "$0/AFTER"')
            child = subprocess.Popen([zipmove, "--turn", "C:\\OUT", "/bin/sh", "-c", script, root],
                                     cwd=root, env=dict(os.environ, REQSRV_DRIVES="C=" + root, REQSRV_TURN_AGE=AGE),
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            while child.poll() is None:
                try:
                    with open(record, "rb") as f:
                        found = re.search(rb"\r\n([0-9A-F]{4})\r\n", f.read())
                    if found:
                        beats.add(int(found.group(1), 16))
                except OSError:
                    pass
                time.sleep(0.1)
            waiter["code"] = child.returncode
            waiter["out"], waiter["err"] = child.communicate()

        thread = threading.Thread(target=host_node)
        thread.start()
        outcome = run_dos_commands([DosCommand(drive_c=root, line="Y:\\REQSRV.EXE REQ.TXT",
                                               environment={"REQSRV_TURN_AGE": AGE})],
                                   time_limit=240, programs={"REQSRV.EXE": options.reqsrv}, cycles=CYCLES)[0]
        thread.join(timeout=240)
        if outcome.exit_code != 0:
            problems.append("REQSRV.EXE ended %r: %r" % (outcome.exit_code, outcome.output))
        report = os.path.join(root, "OUT", "!-LONG")
        if not os.path.exists(report) or open(report, "rb").read() != expected:
            problems.append("the report is not the message's whole report")
        # Three beats a second apart at least: the run held the turn past the age.
        if not beats or max(beats) < 3:
            problems.append("the record beat only %r while the host run waited" % sorted(beats))
        print("beats seen while the host run waited: %s" % sorted(beats))
        err = waiter.get("err", b"")
        if waiter.get("code") != 0 or not os.path.exists(os.path.join(root, "AFTER")):
            problems.append("the host run's command ran before the DOS run had ended (code %r): %r"
                            % (waiter.get("code"), err))
        if b"Taking over" in err or not err.startswith(b"Waiting for the turn"):
            problems.append("the host run said %r" % err)
        if os.path.lexists(os.path.join(root, "OUT", "!TURN")):
            problems.append("a turn is left in OUT")
    finally:
        shutil.rmtree(root, ignore_errors=True)
    for problem in problems:
        print("FAIL " + problem)
    print("%d problems" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
