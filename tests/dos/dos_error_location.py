#!/usr/bin/env python3
"""Under DOS the run-time error report gives the real place of the failed
check: segment 0000 (the program is one segment from the start of its
image) and the offset just behind a call of the check, read from the EXE
and its link map."""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "scenarios"))

from dosbox_run import RESULT_DRIVE, DosCommand, run_dos_commands  # noqa: E402
from report_bytes import request, settings  # noqa: E402
import tree  # noqa: E402

HEADER_SIZE = 32


def check_address(map_path):
    with open(map_path) as f:
        match = re.search(r"^\s+0x([0-9a-f]+)\s+checkIoResult\(\)", f.read(), re.M)
    if not match:
        raise SystemExit("no checkIoResult in %s" % map_path)
    return int(match.group(1), 16)


def calls_check_before(image, offset, target):
    """True when the instruction that ends at offset calls target: a near
    call with a 32-bit operand (66 E8 rel32) or a 16-bit one (E8 rel16)."""
    if offset >= 6 and image[offset - 6:offset - 4] == b"\x66\xe8":
        return (offset + struct.unpack("<i", image[offset - 4:offset])[0]) & 0xFFFF == target
    if offset >= 3 and image[offset - 3] == 0xE8:
        return (offset + struct.unpack("<h", image[offset - 2:offset])[0]) & 0xFFFF == target
    return False


def jumps_to_check(image, target):
    """Every instruction of the image that goes to the check other than by a
    call (a jump in its place would report the caller's place), from the
    real-mode disassembly."""
    with tempfile.NamedTemporaryFile(suffix=".bin") as copy:
        copy.write(image)
        copy.flush()
        listing = subprocess.run(["objdump", "-D", "-b", "binary", "-m", "i8086", copy.name],
                                 capture_output=True, text=True, check=True).stdout
    reference = re.compile(r"^\s*([0-9a-f]+):\t[0-9a-f ]+\t(\w+)\s+0x%x$" % target, re.M)
    return [(m.group(1), m.group(2)) for m in reference.finditer(listing) if not m.group(2).startswith("call")]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reqsrv", required=True)
    parser.add_argument("--map", required=True)
    parser.add_argument("--time-limit", type=float, default=240.0)
    options = parser.parse_args()
    with open(options.reqsrv, "rb") as f:
        image = f.read()[HEADER_SIZE:]
    target = check_address(options.map)
    jumps = jumps_to_check(image, target)
    if jumps:
        print("FAIL the check is reached by a jump at %s" % ", ".join("%s (%s)" % jump for jump in jumps))
        return 1
    scratch = tempfile.mkdtemp(prefix="reqsrv-dos-location-")
    cases = [("a missing INIT.SRV", {"REQ.TXT": request()}, 2),
             ("a missing request", {"INIT.SRV": settings()}, 2),
             ("a missing output directory", {"INIT.SRV": settings(output_dir=b"C:\\NOPE\\"), "REQ.TXT": request()}, 3)]
    try:
        commands = []
        for index, (_, files, _) in enumerate(cases):
            root = os.path.join(scratch, "S%d" % index)
            os.makedirs(root)
            for name, content in files.items():
                with open(os.path.join(root, name), "wb") as f:
                    f.write(content)
            commands.append(DosCommand(drive_c=root, line="%s:\\REQSRV.EXE REQ.TXT" % RESULT_DRIVE))
        outcomes = run_dos_commands(commands, time_limit=options.time_limit, programs={"REQSRV.EXE": options.reqsrv})
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    passed = failed = 0
    places = set()
    for (name, _, code), outcome in zip(cases, outcomes):
        match = tree.ERROR_REPORT.fullmatch(outcome.output or b"")
        place = re.search(rb"at ([0-9A-F]{4}):([0-9A-F]{4})", outcome.output or b"")
        problems = []
        if outcome.exit_code != code or not match or int(match.group(1)) != code:
            problems.append("exit %r, output %r, wanted one report for %d" % (outcome.exit_code, outcome.output, code))
        elif place.group(1) != b"0000" or not calls_check_before(image, int(place.group(2), 16), target):
            problems.append("%r is not the place just behind a call of the check at %04X" % (outcome.output, target))
        else:
            places.add(place.group(2))
        print("%s %s: %r" % ("FAIL" if problems else "ok  ", name, outcome.output))
        for problem in problems:
            print("    " + problem)
        failed += bool(problems)
        passed += not problems
    if passed == len(cases) and len(places) != len(cases):
        print("FAIL different checks gave the same place")
        failed += 1
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
