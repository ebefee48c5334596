#!/usr/bin/env python3
"""SERVEREQ.EXE on one node, as an operator lays out a store: each case its
own C: tree (a message store, INIT.SRV in a node folder, IN with requests,
the programs in C:\\UTIL), all cases in one DOSBox start. Each case checks
the exit code, the lines on standard output and what is left on disk:
every answer in the folder of OUTBOX named after its request, holding the
report expected for that request, what was not served in FAILED, and
nothing overwritten."""

import argparse
import os
import shutil
import sys
import tempfile
import threading
import time
import zipfile
from dataclasses import dataclass, field
from typing import Callable, Dict, List, Optional

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "scenarios"))

from dosbox_run import DosCommand, run_dos_commands  # noqa: E402
import report_bytes  # noqa: E402

SERVE = "C:\\UTIL\\SERVEREQ.EXE C:\\IN C:\\FAILED C:\\OUT C:\\OUTBOX"
DIRECTORY = object()  # a folder in a case's files
MISSING = object()    # a path that must not be there


def message(number):
    return [b"Subject %d" % number, b"R: a route line", b"Text of message %d" % number]


def report(*numbers):
    text = b""
    for number in numbers:
        padded = b"%06d" % number
        if number <= 5:
            text += report_bytes.entry(padded, *[line for line in message(number) if not line.startswith(b"R:")])
        else:
            text += report_bytes.notice(padded)
    return text


def request(tag, numbers):
    return report_bytes.request(b"Sysop Tester <@" + tag, numbers)


class Zip:
    """An archive that holds exactly one entry with these bytes."""

    def __init__(self, entry, content):
        self.entry = entry
        self.content = content


def store(files):
    """The files of a store: five messages, INIT.SRV in NODE naming C:\\MSG
    and C:\\OUT\\, the output and request folders, and what the case adds
    (a key names a path with / between folders; None drops a file)."""
    tree = {"NODE/INIT.SRV": report_bytes.settings(b"C:\\MSG\\", b"C:\\OUT\\"), "OUT": DIRECTORY, "IN": DIRECTORY}
    for number in range(1, 6):
        tree["MSG/mail%d/M_%06d.MES" % (number % 10, number)] = b"".join(line + b"\r\n" for line in message(number))
    for name, content in files.items():
        if content is None:
            tree.pop(name, None)
        else:
            tree[name] = content
    return tree


@dataclass
class Case:
    name: str
    files: Dict[str, object]
    code: int
    # What must be on disk afterwards: bytes, a Zip, DIRECTORY or MISSING.
    wanted: Dict[str, object]
    says: List[str] = field(default_factory=list)
    # Which program is REQSRV.EXE beside SERVEREQ.EXE in C:\UTIL (None for none).
    server: Optional[str] = "reqsrv"
    line: str = SERVE
    directory: str = "NODE"
    path: str = "C:\\UTIL"
    # Folders that must be empty afterwards.
    empty: List[str] = field(default_factory=lambda: ["IN", "OUT"])
    setup: Optional[Callable[[str, Dict[str, str]], None]] = None
    # Further problems of what the run left, from the case's own look.
    verify: Optional[Callable[[str], List[str]]] = None


def on_path(root, programs):
    # REQSRV.EXE only in C:\BIN, on PATH; SERVEREQ.EXE alone in C:\UTIL.
    os.makedirs(os.path.join(root, "BIN"))
    shutil.copy(programs["reqsrv"], os.path.join(root, "BIN", "REQSRV.EXE"))
    shutil.copy(programs["zipmove"], os.path.join(root, "BIN", "PKZIP.EXE"))


# The most that ZIPMOVE.EXE -9 needs free, in bytes: its block and its
# tables, as README.TXT gives it.
SMALLEST_LEVEL_MEMORY = 574784


def probe_as_packer(root, programs):
    shutil.copy(programs["memprobe"], os.path.join(root, "UTIL", "PKZIP.EXE"))


def packer_memory(root):
    path = os.path.join(root, "NODE", "MEMORY.TXT")
    if not os.path.exists(path):
        return ["the packer never ran: no MEMORY.TXT"]
    with open(path, "rb") as f:
        found = dict(line.split() for line in f.read().decode("ascii").splitlines() if line.strip())
    free = int(found.get("free", "0"))
    print("    the packer finds %d bytes free under SERVEREQ.EXE and REQSRV.EXE" % free)
    if free < SMALLEST_LEVEL_MEMORY:
        return ["the packer finds %d bytes free, less than the %d its smallest level needs"
                % (free, SMALLEST_LEVEL_MEMORY)]
    return []


CASES = [
    Case("requests of one tag are each answered in a folder of their own",
         store({"IN/A.TXT": request(b"SAME", b"1"), "IN/B.TXT": request(b"SAME", b"2 3 9"),
                "IN/C.TXT": request(b"OTHER", b"5 1")}),
         0,
         {"OUTBOX/A.TXT/!-SAME.ZIP": Zip("!-SAME", report(1)),
          "OUTBOX/B.TXT/!-SAME.ZIP": Zip("!-SAME", report(2, 3, 9)),
          "OUTBOX/C.TXT/!-OTHER.ZIP": Zip("!-OTHER", report(5, 1)),
          "OUTBOX/A.TXT/A.TXT": MISSING, "FAILED": DIRECTORY},
         empty=["IN", "OUT", "FAILED"]),
    Case("folders named in the node's folder, relative, serve as the absolute ones",
         store({"IN/A.TXT": request(b"REL", b"4")}),
         0,
         {"OUTBOX/A.TXT/!-REL.ZIP": Zip("!-REL", report(4))},
         line="C:\\UTIL\\SERVEREQ.EXE ..\\IN ..\\FAILED ..\\OUT ..\\OUTBOX"),
    Case("a name taken in OUTBOX or FAILED gets a number for its extension, and nothing is overwritten",
         store({"IN/A.TXT": request(b"TAKEN", b"1"), "OUTBOX/A.TXT": b"an operator's file",
                "OUTBOX/A.1": DIRECTORY, "IN/SUB": DIRECTORY, "FAILED/SUB": DIRECTORY,
                "FAILED/SUB/OLD": b"kept"}),
         1,
         {"OUTBOX/A.TXT": b"an operator's file", "OUTBOX/A.2/!-TAKEN.ZIP": Zip("!-TAKEN", report(1)),
          "FAILED/SUB.1/SUB": DIRECTORY, "FAILED/SUB/OLD": b"kept"},
         says=["C:\\IN\\SUB is not a request file, moved to C:\\FAILED\\SUB.1"]),
    Case("a request whose run stops goes to FAILED with the run's line, and the next is served",
         store({"IN/A.TXT": request(b"STOP", b"1"), "IN/B.TXT": request(b"GOOD", b"2"), "OUT/!-STOP": DIRECTORY}),
         1,
         {"FAILED/A.TXT/A.TXT": request(b"STOP", b"1"), "OUTBOX/A.TXT": MISSING,
          "OUTBOX/B.TXT/!-GOOD.ZIP": Zip("!-GOOD", report(2))},
         says=["Runtime error ", "C:\\OUTBOX\\A.TXT\\A.TXT was not served, moved to C:\\FAILED\\A.TXT"],
         empty=["IN"]),
    Case("the request server gets the claimed request's path as its one word",
         store({"IN/A.TXT": request(b"TAIL", b"1")}),
         1,
         {"NODE/TAIL.TXT": b"C:\\OUTBOX\\A.TXT\\A.TXT", "FAILED/A.TXT/A.TXT": request(b"TAIL", b"1")},
         server="recorder"),
    Case("a run that served its request and left no answer ends the serving at once",
         store({"IN/A.TXT": request(b"GONE", b"1"), "IN/B.TXT": request(b"NEXT", b"2")}),
         1,
         {"IN/B.TXT": request(b"NEXT", b"2"), "OUTBOX/B.TXT": MISSING},
         says=["C:\\IN\\A.TXT was served, but OUT holds no answer of it"],
         server="eraser", empty=["OUT"]),
    Case("an OUT that is not INIT.SRV's output directory stops before anything is served",
         store({"IN/A.TXT": request(b"MISS", b"1"), "ANSWERS": DIRECTORY}),
         2,
         {"IN/A.TXT": request(b"MISS", b"1"), "OUTBOX": MISSING, "FAILED": MISSING},
         says=["OUT is C:\\ANSWERS, but INIT.SRV's line 9 names the output directory C:\\OUT"],
         line="C:\\UTIL\\SERVEREQ.EXE C:\\IN C:\\FAILED C:\\ANSWERS C:\\OUTBOX", empty=[]),
    Case("without INIT.SRV in the current directory nothing is served",
         store({"IN/A.TXT": request(b"NOINIT", b"1"), "NODE/INIT.SRV": None, "NODE": DIRECTORY}),
         2,
         {"IN/A.TXT": request(b"NOINIT", b"1"), "OUTBOX": MISSING},
         says=["no INIT.SRV in the current directory"], empty=[]),
    Case("three folders are no command line",
         store({"IN/A.TXT": request(b"WORDS", b"1")}),
         2,
         {"IN/A.TXT": request(b"WORDS", b"1"), "OUTBOX": MISSING},
         says=["usage: SERVEREQ IN FAILED OUT OUTBOX"], line="C:\\UTIL\\SERVEREQ.EXE C:\\IN C:\\FAILED C:\\OUT",
         empty=[]),
    Case("the packer that REQSRV.EXE runs under SERVEREQ.EXE still finds the memory of its smallest level",
         store({"IN/A.TXT": request(b"MEM", b"1")}),
         0,
         {"OUTBOX/A.TXT/!-MEM": report(1)},
         setup=probe_as_packer, verify=packer_memory),
    Case("REQSRV.EXE is found on PATH when it is not beside SERVEREQ.EXE",
         store({"IN/A.TXT": request(b"PATH", b"3")}),
         0,
         {"OUTBOX/A.TXT/!-PATH.ZIP": Zip("!-PATH", report(3))},
         server=None, path="C:\\BIN", setup=on_path),
    Case("without REQSRV.EXE anywhere nothing is claimed",
         store({"IN/A.TXT": request(b"NONE", b"3")}),
         2,
         {"IN/A.TXT": request(b"NONE", b"3"), "OUTBOX": MISSING},
         says=["REQSRV.EXE is neither beside SERVEREQ.EXE"], server=None, path="C:\\BIN", empty=[]),
    Case("the record of a node that ended after its run hands that run's answer on",
         store({"OUT/SERVEREQ.NOW": b"C:\\OUTBOX\\DEAD.TXT\\DEAD.TXT", "OUTBOX/DEAD.TXT": DIRECTORY,
                "OUT/!-DEAD.ZIP": b"the dead node's answer", "IN/A.TXT": request(b"DEAD", b"2")}),
         0,
         {"OUTBOX/DEAD.TXT/!-DEAD.ZIP": b"the dead node's answer",
          "OUTBOX/A.TXT/!-DEAD.ZIP": Zip("!-DEAD", report(2))},
         says=["the answer of C:\\OUTBOX\\DEAD.TXT\\DEAD.TXT, served by a node that ended, moved into"]),
    Case("the record of a node that ended during its run sends its request to FAILED with what it left",
         store({"OUT/SERVEREQ.NOW": b"C:\\OUTBOX\\DEAD.TXT\\DEAD.TXT",
                "OUTBOX/DEAD.TXT/DEAD.TXT": request(b"DEAD", b"1"), "OUT/!-DEAD": b"half a report",
                "OUT/!-DEAD.$$$": b"half an archive"}),
         1,
         {"FAILED/DEAD.TXT/DEAD.TXT": request(b"DEAD", b"1"), "FAILED/DEAD.TXT/!-DEAD": b"half a report",
          "FAILED/DEAD.TXT/!-DEAD.$$$": b"half an archive", "OUTBOX/DEAD.TXT": MISSING},
         says=["C:\\OUTBOX\\DEAD.TXT\\DEAD.TXT was being served by a node that ended, moved to C:\\FAILED\\DEAD.TXT"]),
    Case("answers in OUT that no record names are kept in OUTBOX\\UNCLAIMD, a packer's temporaries left in OUT",
         store({"OUT/!-OLD.ZIP": b"an answer nobody moved", "OUT/!-OLD.$01": b"a packer's leftover",
                "OUT/!-NEW.$$$": b"another", "IN/A.TXT": request(b"OLD", b"5")}),
         0,
         {"OUTBOX/UNCLAIMD/!-OLD.ZIP": b"an answer nobody moved", "OUT/!-OLD.$01": b"a packer's leftover",
          "OUT/!-NEW.$$$": b"another", "OUTBOX/A.TXT/!-OLD.ZIP": Zip("!-OLD", report(5)),
          "OUTBOX/UNCLAIMD/!-OLD.$01": MISSING, "OUTBOX/A.TXT/!-NEW.$$$": MISSING},
         says=["answers left in C:\\OUT moved to C:\\OUTBOX\\UNCLAIMD"], empty=["IN"]),
]


def lay_out(case, root, programs):
    for key, content in case.files.items():
        path = os.path.join(root, *key.split("/"))
        if content is DIRECTORY:
            os.makedirs(path, exist_ok=True)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(content)
    util = os.path.join(root, "UTIL")
    os.makedirs(util, exist_ok=True)
    shutil.copy(programs["servereq"], os.path.join(util, "SERVEREQ.EXE"))
    if case.server is not None:
        shutil.copy(programs[case.server], os.path.join(util, "REQSRV.EXE"))
        shutil.copy(programs["zipmove"], os.path.join(util, "PKZIP.EXE"))
    if case.setup is not None:
        case.setup(root, programs)


def check(case, root, outcome):
    problems = []
    if outcome.exit_code is None:
        return ["the DOS run did not get this far (time limit)"]
    output = (outcome.output or b"").decode("cp437")
    if outcome.exit_code != case.code:
        problems.append("exit code %d, wanted %d (output %r)" % (outcome.exit_code, case.code, output))
    for said in case.says:
        if said not in output:
            problems.append("the output %r does not say %r" % (output, said))
    if not case.says and case.code == 0 and output:
        problems.append("a run that served everything says %r" % output)
    for key, want in case.wanted.items():
        path = os.path.join(root, *key.split("/"))
        if want is MISSING:
            if os.path.lexists(path):
                problems.append("%s is there" % key)
        elif want is DIRECTORY:
            if not os.path.isdir(path):
                problems.append("%s is no folder" % key)
        elif not os.path.isfile(path):
            problems.append("%s is missing" % key)
        elif isinstance(want, Zip):
            try:
                with zipfile.ZipFile(path) as archive:
                    names = archive.namelist()
                    if names != [want.entry] or archive.read(want.entry) != want.content:
                        problems.append("%s holds %r, not the one report wanted" % (key, names))
            except zipfile.BadZipFile:
                problems.append("%s is no archive" % key)
        else:
            with open(path, "rb") as f:
                if f.read() != want:
                    problems.append("%s does not hold %r" % (key, want))
    if case.verify is not None:
        problems += case.verify(root)
    for folder in case.empty:
        path = os.path.join(root, folder)
        if os.path.isdir(path) and os.listdir(path):
            problems.append("%s still holds %r" % (folder, sorted(os.listdir(path))))
    return problems


def late_request(programs, scratch, time_limit):
    """A request that another machine puts into IN while the session has
    IN listed already (DOSBox keeps that listing) is served all the same.
    IN and OUT lie in folders of their own, so that no change next to one
    of them makes DOSBox read the other afresh."""
    root = os.path.join(scratch, "LATE")
    tree = store({"B/IN": DIRECTORY, "A/OUT": DIRECTORY, "IN": None, "OUT": None, "FAILED": DIRECTORY,
                  "OUTBOX": DIRECTORY,
                  "NODE/INIT.SRV": report_bytes.settings(b"C:\\MSG\\", b"C:\\A\\OUT\\")})
    lay_out(Case("late", tree, 0, {}), root, programs)
    shutil.copy(programs["waiter"], os.path.join(root, "UTIL", "WAITFOR.EXE"))
    line = "C:\\UTIL\\SERVEREQ.EXE C:\\B\\IN C:\\FAILED C:\\A\\OUT C:\\OUTBOX"
    commands = [DosCommand(drive_c=root, line="DIR C:\\B\\IN", directory="NODE"),
                DosCommand(drive_c=root, line="C:\\UTIL\\WAITFOR.EXE C:\\READY C:\\GO", directory="NODE"),
                DosCommand(drive_c=root, line=line, directory="NODE", environment={"PATH": "C:\\UTIL"})]

    # When the session has listed IN and waits: the request, then the word.
    def put_request():
        deadline = time.monotonic() + time_limit
        while not os.path.exists(os.path.join(root, "READY")) and time.monotonic() < deadline:
            time.sleep(0.05)
        with open(os.path.join(root, "LATE.part"), "wb") as f:
            f.write(request(b"LATE", b"4"))
        os.rename(os.path.join(root, "LATE.part"), os.path.join(root, "B", "IN", "LATE.TXT"))
        open(os.path.join(root, "GO"), "wb").close()
    helper = threading.Thread(target=put_request)
    helper.start()
    outcomes = run_dos_commands(commands, time_limit=time_limit)
    helper.join()
    case = Case("late", tree, 0, {"OUTBOX/LATE.TXT/!-LATE.ZIP": Zip("!-LATE", report(4))}, empty=["B/IN", "A/OUT"])
    return check(case, root, outcomes[2])


def dead_node_elsewhere(programs, scratch):
    """A node that hangs in the middle of a request, its folder two levels
    down and its folders named relative to it, is ended from outside; a
    node in another folder then takes its turn over and finds the request
    its record names, which goes to FAILED: the record names the request
    by its full path, the same from every node's folder (the relative one
    would name C:\\NET\\OUTBOX from there)."""
    root = os.path.join(scratch, "DEAD")
    tree = store({"IN/A.TXT": request(b"HUNG", b"1"), "NODE": None, "NODE/INIT.SRV": None,
                  "BBS/LINE1/INIT.SRV": report_bytes.settings(b"C:\\MSG\\", b"C:\\OUT\\"),
                  "NET/NODES/LINE2/INIT.SRV": report_bytes.settings(b"C:\\MSG\\", b"C:\\OUT\\")})
    lay_out(Case("dead", tree, 0, {}, server="hanging"), root, programs)
    hung = run_dos_commands([DosCommand(drive_c=root, line="C:\\UTIL\\SERVEREQ.EXE ..\\..\\IN ..\\..\\FAILED "
                                        "..\\..\\OUT ..\\..\\OUTBOX", directory="BBS\\LINE1",
                                        environment={"PATH": "C:\\UTIL"})], time_limit=8)
    problems = [] if hung[0].exit_code is None else ["the hanging node ended by itself: %r" % hung[0]]
    shutil.copy(programs["reqsrv"], os.path.join(root, "UTIL", "REQSRV.EXE"))
    after = run_dos_commands([DosCommand(drive_c=root, line=SERVE, directory="NET\\NODES\\LINE2",
                                         environment={"PATH": "C:\\UTIL", "REQSRV_TURN_AGE": "1"})],
                             time_limit=60)
    case = Case("dead", tree, 1, {"FAILED/A.TXT/A.TXT": request(b"HUNG", b"1"), "OUTBOX/A.TXT": MISSING},
                says=["C:\\OUTBOX\\A.TXT\\A.TXT was being served by a node that ended, moved to "
                      "C:\\FAILED\\A.TXT"])
    return problems + check(case, root, after[0])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--servereq", required=True)
    parser.add_argument("--reqsrv", required=True)
    parser.add_argument("--zipmove", required=True)
    parser.add_argument("--recording-packer", required=True)
    parser.add_argument("--erase-request", required=True)
    parser.add_argument("--memory-probe", required=True)
    parser.add_argument("--waiter", required=True)
    parser.add_argument("--hanging", required=True)
    parser.add_argument("--time-limit", type=float, default=120.0)
    parser.add_argument("names", nargs="*", help="run only cases whose name holds one of these")
    options = parser.parse_args()
    programs = {"servereq": options.servereq, "reqsrv": options.reqsrv, "zipmove": options.zipmove,
                "recorder": options.recording_packer, "eraser": options.erase_request,
                "memprobe": options.memory_probe, "waiter": options.waiter,
                "hanging": options.hanging}
    chosen = [case for case in CASES if not options.names or any(name in case.name for name in options.names)]
    scratch = tempfile.mkdtemp(prefix="reqsrv-serving-")
    try:
        roots = []
        for index, case in enumerate(chosen):
            root = os.path.join(scratch, "S%03d" % index)
            os.makedirs(root)
            lay_out(case, root, programs)
            roots.append(root)
        commands = [DosCommand(drive_c=root, line=case.line, directory=case.directory,
                               environment={"PATH": case.path}) for case, root in zip(chosen, roots)]
        outcomes = run_dos_commands(commands, time_limit=options.time_limit)
        results = [(case.name, check(case, root, outcome)) for case, root, outcome in zip(chosen, roots, outcomes)]
        late = "a request put into IN by another machine after the session listed IN is served"
        if not options.names or any(name in late for name in options.names):
            results.append((late, late_request(programs, scratch, options.time_limit)))
        dead = "a node in another folder finishes the request of a node that hung, by its record's full path"
        if not options.names or any(name in dead for name in options.names):
            results.append((dead, dead_node_elsewhere(programs, scratch)))
        failed = 0
        for name, problems in results:
            failed += 1 if problems else 0
            print("%s %s" % ("FAIL" if problems else "ok  ", name))
            for problem in problems:
                print("    " + problem)
        print("%d passed, %d failed" % (len(results) - failed, failed))
        return 1 if failed else 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
