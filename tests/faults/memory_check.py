#!/usr/bin/env python3
"""The program's memory does not grow with what it copies: the peak
resident size for a 1 KiB and a 100 MiB message stays within a small bound
of each other, and a whole job under valgrind's memcheck is clean and makes
no heap allocation at all. The packer storing a file into an archive that
is already there is clean too; its only allocations are the C library's
loading of the time zone for the entry's date."""

import argparse
import os
import re
import shutil
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "scenarios"))

from report_bytes import request, settings  # noqa: E402
import tree  # noqa: E402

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
    """GNU time starts the program from a small process of its own: a child
    forked from Python would count Python's pages in its peak."""
    root = tempfile.mkdtemp(prefix="reqsrv-memory-")
    try:
        lay_out(root, message_size)
        done = tree.run("/usr/bin/time", ["-f", "%M", reqsrv, "REQ.TXT"], root, timeout=300)
        if done.returncode != 0:
            raise SystemExit("the run over a %d-byte message failed: %r" % (message_size, done.stderr))
        return int(done.stderr.split()[-1])
    finally:
        shutil.rmtree(root)


def under_memcheck(command, root):
    """Exit code, error count and heap allocation count of a run under memcheck."""
    done = tree.run("valgrind", ["--error-exitcode=99", "--leak-check=full"] + command, root, timeout=300)
    summary = re.search(rb"ERROR SUMMARY: (\d+) errors", done.stderr)
    heap = re.search(rb"total heap usage: ([\d,]+) allocs", done.stderr)
    return done.returncode, summary and int(summary.group(1)), heap and int(heap.group(1).replace(b",", b""))


def memcheck_job(reqsrv, zipmove):
    """A whole job that finds a message and runs the packer; also whether
    the report was packed."""
    root = tempfile.mkdtemp(prefix="reqsrv-memcheck-")
    try:
        lay_out(root, 300 * 1024)
        shutil.copy(zipmove, os.path.join(root, "PKZIP.EXE"))
        outcome = under_memcheck([reqsrv, "REQ.TXT"], root)
        return outcome, os.listdir(os.path.join(root, "OUT")) == ["!-ABC.zip"]
    finally:
        shutil.rmtree(root)


def memcheck_packer(zipmove):
    """The packer storing a file into an archive made by an earlier run; also
    whether the archive then holds both files, byte for byte."""
    root = tempfile.mkdtemp(prefix="reqsrv-memcheck-")
    files = {"FIRST.TXT": b"already stored\r\n", "SECOND.TXT": b"stored under memcheck\r\n" * 500}
    try:
        for name, text in files.items():
            with open(os.path.join(root, name), "wb") as f:
                f.write(text)
        made = tree.run(zipmove, ["OLD.ZIP", "FIRST.TXT"], root)
        if made.returncode != 0:
            raise SystemExit("the packer could not make the archive to add to")
        outcome = under_memcheck([zipmove, "OLD.ZIP", "SECOND.TXT"], root)
        with zipfile.ZipFile(os.path.join(root, "OLD.ZIP")) as archive:
            stored = {name: archive.read(name) for name in archive.namelist()}
        return outcome, stored == files
    finally:
        shutil.rmtree(root)


def memcheck_results(what, outcome, no_heap):
    code, errors, allocations = outcome
    print("memcheck of %s: exit %d, %s errors, %s heap allocations" % (what, code, errors, allocations))
    results = [(code == 0 and errors == 0, "memcheck of %s is not clean" % what)]
    if no_heap:
        results.append((allocations == 0, "%s allocated on the heap" % what))
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reqsrv", required=True)
    parser.add_argument("--zipmove", required=True)
    options = parser.parse_args()
    reqsrv = os.path.abspath(options.reqsrv)
    small = peak_kib(reqsrv, 1024)
    large = peak_kib(reqsrv, 100 * 1024 * 1024)
    print("peak resident size: %d KiB for a 1 KiB message, %d KiB for a 100 MiB message" % (small, large))
    results = [(abs(large - small) <= BOUND_KIB, "the peak grew by more than %d KiB" % BOUND_KIB)]
    if shutil.which("valgrind"):
        zipmove = os.path.abspath(options.zipmove)
        outcome, packed = memcheck_job(reqsrv, zipmove)
        results += memcheck_results("a whole job", outcome, no_heap=True)
        results.append((packed, "the job under memcheck did not pack its report"))
        outcome, stored = memcheck_packer(zipmove)
        results += memcheck_results("the packer adding to an archive", outcome, no_heap=False)
        results.append((stored, "the archive does not hold both files after the packer ran under memcheck"))
    else:
        print("valgrind is not installed: memcheck skipped")
    failures = [message for passed, message in results if not passed]
    for message in failures:
        print("FAIL " + message)
    print("%d passed, %d failed" % (len(results) - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
