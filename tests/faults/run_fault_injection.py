#!/usr/bin/env python3
"""Fails every DOS function call of a whole job in turn, with every code
that such a call can give on DOS, and checks what each run leaves: a failed
file operation stops the run with its code, one report line and the disk as
it stood; a failed search, directory query or child start stops nothing."""

import argparse
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "scenarios"))

from report_bytes import entry, notice, request, settings  # noqa: E402
import tree  # noqa: E402
from scenario import Expect, Scenario  # noqa: E402
from scenarios import REPORT_BLOCK  # noqa: E402

FILE_OPERATIONS = {
    "create": [3, 4, 5, 150, 152, 162],
    "open": [2, 3, 4, 5, 152, 162],
    "read": [5, 152, 162],
    "write": [5, 101, 150, 152, 162],
    "close": [6, 162],
    "delete": [2, 3, 5, 150],
}
QUERIES = {
    "attributes": [2, 3],
    "current directory": [15],
    "execute": [2, 5, 8],
}

# Long enough for a report of more than two of the host's blocks.
LONG_LINES = [b"rivi %04d: \x84\x94 " % i + b"x" * (i % 50) for i in range(2000)]
LONG_MESSAGE = b"R: alku\r\n" + b"".join(line + b"\r\n" for line in LONG_LINES)
MESSAGE_12 = b"R: vastaus\r\nHei!\r\n"


def job(name, packer_place, path=None, old_archive=False):
    files = {
        "INIT.SRV": settings(message_root=b"C:\\MSG\\"),
        "REQ.TXT": request(numbers=b"12 7 345"),
        "MSG/MAIL2/M_000012.MES": MESSAGE_12,
        "MSG/MAIL5/M_000345.MES": LONG_MESSAGE,
    }
    if old_archive:
        files["OUT/!-ABC.zip"] = b"an old archive"
    report = entry(b"000012", b"Hei!") + notice(b"000007") + entry(b"000345", *LONG_LINES)
    return Scenario(name, files, ["REQ.TXT"], Expect(), dirs=["OUT"],
                    packer={packer_place: "zipmove"}, path=path), report


def tree_name(dos_path):
    """The tree's name for a DOS path on C: whose current directory is the root."""
    name = dos_path[2:] if dos_path[1:2] == ":" else dos_path
    return name.replace("\\", "/").strip("/").upper()


def existing_file(before, dos_path):
    wanted = tree_name(dos_path)
    return next((name for name in before if name.upper() == wanted), None)


def final_report(after):
    """The report as the run left it: on disk, or inside the archive."""
    if "OUT/!-ABC" in after:
        return after["OUT/!-ABC"], False
    if "OUT/!-ABC.zip" in after:
        try:
            with zipfile.ZipFile(io.BytesIO(after["OUT/!-ABC.zip"])) as archive:
                return archive.read("!-ABC"), True
        except (zipfile.BadZipFile, KeyError):
            pass
    return None, False


def expected_outcome(before, job_report, call):
    """(report, packed) that a failed query leads to: a file not found is
    not copied, not erased or not run."""
    function, path = call
    found = existing_file(before, path) if function == "attributes" else None
    if function == "execute" or (found and found.upper().endswith("PKZIP.EXE")):
        return job_report, False
    if found and found.upper().endswith(".MES"):
        number = found.rsplit("M_", 1)[1][:-4].encode()
        whole = entry(number, *(MESSAGE_LINES[number]))
        return job_report.replace(whole, notice(number)), True
    if found and found.upper().endswith("!-ABC.ZIP"):
        # The old archive stays, and the packer refuses to add to it.
        return job_report, False
    return job_report, True


MESSAGE_LINES = {b"000012": [b"Hei!"], b"000345": LONG_LINES}


JOBS = [
    job("packer in the current directory, an old archive", "PKZIP.EXE", old_archive=True),
    job("packer along the search path", "UTIL/PKZIP.EXE", path="C:\\DOS;C:\\UTIL"),
]


def places_behind_checks(program):
    """Every place the report can name for a failed check: the address just
    behind each call of the check, from the start of the image, as
    "SSSS:OOOO" (the high and the low 16 bits), read from the disassembly."""
    listing = subprocess.run(["objdump", "-d", "--no-show-raw-insn", program], capture_output=True, text=True,
                             check=True).stdout
    symbols = subprocess.run(["nm", program], capture_output=True, text=True, check=True).stdout
    start = int(re.search(r"^([0-9a-f]+) \S __executable_start$", symbols, re.M).group(1), 16)
    addresses = [(int(m.group(1), 16), m.group(2)) for m in re.finditer(r"^\s*([0-9a-f]+):\t(.*)$", listing, re.M)]
    places = set()
    for (_, instruction), (following, _) in zip(addresses, addresses[1:]):
        if re.match(r"call\s.*<_Z13checkIoResultv>", instruction):
            distance = following - start
            places.add("%04X:%04X" % (distance >> 16, distance & 0xFFFF))
    return places


# Where a failed file operation stops the run: at the check right behind
# the operation, in the phase that works on the file. Each row: what the
# file's name ends with, the failing DOS function, the source file of the
# check, and the statement that the check follows.
STOP_PLACES = [
    ("INIT.SRV", "open", "server_settings.cpp", r"openForReading\(file\)"),
    ("INIT.SRV", "read", "server_settings.cpp", r"(atEndOfFile|readLine)\(file\b"),
    ("INIT.SRV", "close", "server_settings.cpp", r"closeFile\(file\)"),
    ("REQ.TXT", "open", "service_request.cpp", r"openForReading\(file\)"),
    ("REQ.TXT", "read", "service_request.cpp", r"readLine\(file\b"),
    ("REQ.TXT", "close", "service_request.cpp", r"closeFile\(file\)"),
    ("REQ.TXT", "delete", "serve_request.cpp", r"eraseFile\(requestFile\)"),
    (".MES", "open", "report.cpp", r"openForReading\(messageFile\)"),
    (".MES", "read", "report.cpp", r"(atEndOfFile|readLine)\(messageFile\b"),
    (".MES", "close", "report.cpp", r"closeFile\(messageFile\)"),
    ("!-ABC", "create", "report.cpp", r"createForWriting\(report\)"),
    ("!-ABC", "write", "report.cpp", r"(writeText|endLine|closeFile)\(report\b|copyWholeLines\(messageFile, report\b"),
    ("!-ABC", "close", "report.cpp", r"closeFile\(report\)"),
    ("!-ABC.ZIP", "delete", "packing.cpp", r"eraseFile\(archiveFile\)"),
    # The turn's record, written as the run takes the output directory's turn.
    ("!TURN\\WHO", "write", "serve_request.cpp", r"awaitOutputTurn\("),
    ("!TURN\\WHO", "close", "serve_request.cpp", r"awaitOutputTurn\("),
]


def files_of_calls(calls):
    """The file each call works on: its own name, or for a call on a handle
    the file it was opened as (writes go to the file created, reads to the
    one opened, a close to the one opened last that is still open)."""
    opened = []
    files = []
    for function, path in calls:
        if function in ("open", "create", "create new"):
            opened.append(("create" if function == "create new" else function, path))
        if path or function not in ("read", "write", "close"):
            files.append(path)
            continue
        wanted = {"read": ["open"], "write": ["create"], "close": ["open", "create"]}[function]
        match = next((i for i in range(len(opened) - 1, -1, -1) if opened[i][0] in wanted), None)
        files.append(opened[match][1] if match is not None else "")
        if function == "close" and match is not None:
            del opened[match]
    return files


class SourcePlaces:
    """The source line of a reported place, and the statement in front of
    it, read from the build's symbols with addr2line."""

    def __init__(self, program):
        self.program = program
        symbols = subprocess.run(["nm", program], capture_output=True, text=True, check=True).stdout
        self.start = int(re.search(r"^([0-9a-f]+) \S __executable_start$", symbols, re.M).group(1), 16)
        self.known = {}

    def statement_before(self, place):
        """(source file, statement before the check) of a place "SSSS:OOOO"."""
        if place not in self.known:
            address = self.start + int(place.replace(":", ""), 16) - 1
            lines = subprocess.run(["addr2line", "-e", self.program, "-i", "%x" % address], capture_output=True,
                                   text=True).stdout.split()
            self.known[place] = self.read_statement(lines)
        return self.known[place]

    @staticmethod
    def read_statement(lines):
        # The first frame outside the check itself is the phase's code.
        frame = next((line for line in lines if "program_stop.h" not in line), "")
        path, _, number = frame.rpartition(":")
        if not os.path.exists(path) or not number.split(" ")[0].isdigit():
            return None, None
        with open(path, encoding="latin-1") as f:
            source = f.read().splitlines()
        at = int(number.split(" ")[0]) - 1
        if at >= len(source) or "stopOnIoFailure();" not in source[at]:
            return os.path.basename(path), None
        at -= 1
        while at >= 0 and (not source[at].strip() or source[at].strip().startswith("//")):
            at -= 1
        return os.path.basename(path), source[at].strip() if at >= 0 else None


def check_stop_place(sources, place, call, file_name):
    """The check that stopped the run is the one behind the failed operation."""
    function = call[0]
    row = next((row for row in STOP_PLACES if row[1] == function and file_name.upper().endswith(row[0])), None)
    if row is None:
        return ["no stop place is known for %s of %r" % (function, file_name)]
    source, statement = sources.statement_before(place)
    if source != row[2] or statement is None or not re.search(row[3], statement):
        return ["stopped at %s (%s: %r), not at the check behind %s of %s" % (
            place, source, statement, function, file_name)]
    return []


def snapshot(root):
    files = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            files[os.path.relpath(path, root).replace(os.sep, "/")] = tree.read(path)
    return files


class Runner:
    def __init__(self, reqsrv, zipmove):
        self.reqsrv = reqsrv
        self.packers = {"zipmove": lambda path: shutil.copy(zipmove, path)}

    def run(self, scenario, fail_at=0, code=0):
        root = tempfile.mkdtemp(prefix="reqsrv-fault-")
        log = os.path.join(tempfile.gettempdir(), os.path.basename(root) + ".log")
        tree.lay_out(scenario, root, self.packers)
        before = snapshot(root)
        done = tree.run_scenario(self.reqsrv, scenario, root, variables={
            "REQSRV_CALL_LOG": log, "REQSRV_FAIL_AT": str(fail_at), "REQSRV_FAIL_CODE": str(code)})
        calls = []
        if os.path.exists(log):
            for line in tree.read(log).decode("latin-1").splitlines():
                _, function, path = line.split("\t")
                calls.append((function, path))
            os.remove(log)
        return root, before, snapshot(root), done, calls


def check_stop(job_report, before, after, done, code, failed_index, calls, places, sources):
    problems = []
    place = re.search(rb" at ([0-9A-F]{4}:[0-9A-F]{4})\.", done.stdout)
    if place and place.group(1).decode() not in places:
        problems.append("%s is not the place just behind a call of the check" % place.group(1).decode())
    elif place:
        problems += check_stop_place(sources, place.group(1).decode(), calls[failed_index - 1],
                                     files_of_calls(calls)[failed_index - 1])
    if done.returncode != code % 256:
        problems.append("exit code %d, wanted %d" % (done.returncode, code))
    match = tree.ERROR_REPORT.fullmatch(done.stdout)
    if not match or int(match.group(1)) != code % 256:
        problems.append("standard output %r is not one report line for %d" % (done.stdout, code))
    if after.get("REQ.TXT") != before["REQ.TXT"]:
        problems.append("the request file was not left as it was")
    deletes = [i for i, call in enumerate(calls, 1) if call[0] == "delete" and "!-ABC.zip" in call[1]]
    if "OUT/!-ABC.zip" in before and deletes and failed_index <= deletes[0]:
        if after.get("OUT/!-ABC.zip") != before["OUT/!-ABC.zip"]:
            problems.append("the old archive was not left as it was")
    report = after.get("OUT/!-ABC")
    if report is not None:
        whole_blocks = len(report) % REPORT_BLOCK["host"] == 0 or len(report) == len(job_report)
        if not job_report.startswith(report) or not whole_blocks:
            problems.append("the report holds %d bytes that are not whole blocks of the full one" % len(report))
    problems += check_outside_output(before, after, allow_request_gone=False)
    return problems


def check_outside_output(before, after, allow_request_gone):
    problems = []
    for name, content in before.items():
        if name.startswith("OUT/") or (allow_request_gone and name == "REQ.TXT"):
            continue
        if after.get(name) != content:
            problems.append("%s outside the output directory was changed or removed" % name)
    for name in after:
        if name not in before and not name.startswith("OUT/"):
            problems.append("%s was written outside the output directory" % name)
    return problems


def check_query(job_report, before, after, done, call):
    """The packer shares standard output; only a report of this program's own counts."""
    problems = []
    if done.returncode != 0 or done.stdout.startswith(b"Runtime error"):
        problems.append("a failed %s stopped the run: exit %d, output %r" % (call[0], done.returncode, done.stdout))
    if "REQ.TXT" in after:
        problems.append("the request file was not erased")
    wanted = expected_outcome(before, job_report, call)
    if final_report(after) != wanted:
        got = final_report(after)
        problems.append("left the report %s (%s bytes), wanted it %s (%d bytes)" % (
            "packed" if got[1] else "unpacked", len(got[0]) if got[0] is not None else "no",
            "packed" if wanted[1] else "unpacked", len(wanted[0])))
    problems += check_outside_output(before, after, allow_request_gone=True)
    return problems


def gives_back_turn(calls, files, index):
    """Whether call index (from 1) is one of the turn's, once the request is
    erased: the run has done its work, and only gives the turn back. A
    failure there may leave the turn, which the next run takes over."""
    erased = next((i for i, call in enumerate(calls, 1) if call[0] == "delete" and call[1] == "REQ.TXT"), None)
    return erased is not None and index > erased and "!TURN" in files[index - 1].upper()


def check_giving_back(job_report, before, after, done, call):
    """A failed call of the give-back changes nothing of what the run did."""
    problems = check_query(job_report, before, after, done, call)
    left = sorted(name for name in after if name.startswith("OUT/") and name not in ("OUT/!-ABC.zip", "OUT/!-ABC"))
    if any(not name.startswith("OUT/!TURN/") for name in left):
        problems.append("the output directory holds more than the turn: %s" % " ".join(left))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reqsrv", required=True, help="the fault-injection build")
    parser.add_argument("--zipmove", required=True)
    options = parser.parse_args()
    runner = Runner(os.path.abspath(options.reqsrv), os.path.abspath(options.zipmove))
    places = places_behind_checks(options.reqsrv)
    sources = SourcePlaces(options.reqsrv)
    if len(places) < 10:
        print("FAIL only %d calls of the check found in %s" % (len(places), options.reqsrv))
        return 1
    passed = failed = calls_covered = 0
    for scenario, job_report in JOBS:
        root, before, after, done, calls = runner.run(scenario)
        tree.remove(root)
        if done.returncode != 0 or not calls:
            print("FAIL %s: the run without faults ended with %d" % (scenario.name, done.returncode))
            failed += 1
            continue
        calls_covered += len(calls)
        files = files_of_calls(calls)
        for index, call in enumerate(calls, 1):
            codes = FILE_OPERATIONS.get(call[0]) or QUERIES.get(call[0]) or []
            for code in codes:
                root, before, after, done, _ = runner.run(scenario, index, code)
                tree.remove(root)
                if gives_back_turn(calls, files, index):
                    problems = check_giving_back(job_report, before, after, done, call)
                elif call[0] in FILE_OPERATIONS:
                    problems = check_stop(job_report, before, after, done, code, index, calls, places, sources)
                else:
                    problems = check_query(job_report, before, after, done, call)
                if problems:
                    failed += 1
                    print("FAIL %s: call %d (%s %s) failing with %d" % (scenario.name, index, call[0], call[1], code))
                    for problem in problems:
                        print("    " + problem)
                else:
                    passed += 1
    print("fault injection: %d calls in %d jobs, %d runs" % (calls_covered, len(JOBS), passed + failed))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
