#!/usr/bin/env python3
"""The program's memory does not grow with what it copies: the peak
resident size for a 1 KiB and a 100 MiB message stays within a small bound
of each other, and a whole job under valgrind's memcheck is clean."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "scenarios"))

from report_bytes import request, settings  # noqa: E402

BOUND_KIB = 512


def lay_out(root, message_size):
    os.makedirs(os.path.join(root, "MSG", "MAIL2"))
    os.makedirs(os.path.join(root, "OUT"))
    with open(os.path.join(root, "INIT.SRV"), "wb") as f:
        f.write(settings(message_root=b"C:\\MSG\\"))
    with open(os.path.join(root, "REQ.TXT"), "wb") as f:
        f.write(request(numbers=b"12 7"))
    line = b"R: ohitetaan\r\n" + b"\x84\x94" * 30 + b"\r\n"
    with open(os.path.join(root, "MSG", "MAIL2", "M_000012.MES"), "wb") as f:
        written = 0
        block = line * 1024
        while written < message_size:
            piece = block[:message_size - written]
            f.write(piece)
            written += len(piece)


def peak_kib(reqsrv, message_size):
    root = tempfile.mkdtemp(prefix="reqsrv-memory-")
    try:
        lay_out(root, message_size)
        child = subprocess.Popen([reqsrv, "REQ.TXT"], cwd=root, env={"REQSRV_DRIVES": "C=" + root})
        _, status, usage = os.wait4(child.pid, 0)
        if os.waitstatus_to_exitcode(status) != 0:
            raise SystemExit("the run over a %d-byte message failed" % message_size)
        return usage.ru_maxrss
    finally:
        shutil.rmtree(root)


def memcheck(reqsrv, zipmove):
    root = tempfile.mkdtemp(prefix="reqsrv-memcheck-")
    try:
        lay_out(root, 300 * 1024)
        shutil.copy(zipmove, os.path.join(root, "PKZIP.EXE"))
        done = subprocess.run(["valgrind", "--error-exitcode=99", "--leak-check=full", reqsrv, "REQ.TXT"],
                              cwd=root, env={"REQSRV_DRIVES": "C=" + root}, capture_output=True, timeout=300)
        summary = re.search(rb"ERROR SUMMARY: (\d+) errors", done.stderr)
        heap = re.search(rb"total heap usage: ([\d,]+) allocs", done.stderr)
        return done.returncode, summary and int(summary.group(1)), heap and heap.group(1).decode()
    finally:
        shutil.rmtree(root)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reqsrv", required=True)
    parser.add_argument("--zipmove", required=True)
    options = parser.parse_args()
    reqsrv = os.path.abspath(options.reqsrv)
    small = peak_kib(reqsrv, 1024)
    large = peak_kib(reqsrv, 100 * 1024 * 1024)
    print("peak resident size: %d KiB for a 1 KiB message, %d KiB for a 100 MiB message" % (small, large))
    failed = 0
    if abs(large - small) > BOUND_KIB:
        print("FAIL the peak grew by more than %d KiB" % BOUND_KIB)
        failed += 1
    if shutil.which("valgrind"):
        code, errors, allocations = memcheck(reqsrv, os.path.abspath(options.zipmove))
        print("memcheck of a whole job: exit %d, %s errors, %s heap allocations" % (code, errors, allocations))
        if code != 0 or errors != 0:
            print("FAIL memcheck is not clean")
            failed += 1
    else:
        print("valgrind is not installed: memcheck skipped")
    print("%d passed, %d failed" % (2 - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
