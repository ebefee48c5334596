#!/usr/bin/env python3
"""Checks the DOS distribution as a user unpacks it: unzip takes it, it
holds exactly REQSRV.EXE, ZIPMOVE.EXE, SERVEREQ.EXE and README.TXT, each unpacked with
mode 0644 (under the umask 022 of most users), the programs are the ones
built, and README.TXT is code page 437 text with CR LF line ends."""

import os
import shutil
import subprocess
import sys
import tempfile

NAMES = ["README.TXT", "REQSRV.EXE", "SERVEREQ.EXE", "ZIPMOVE.EXE"]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def readme_problems(text):
    problems = []
    if not text.endswith(b"\r\n"):
        problems.append("README.TXT does not end with CR LF")
    if text.replace(b"\r\n", b"").count(b"\n") or text.replace(b"\r\n", b"").count(b"\r"):
        problems.append("README.TXT has a line end that is not CR LF")
    try:
        decoded = text.decode("cp437")
    except UnicodeDecodeError as error:
        return problems + ["README.TXT is not code page 437: %s" % error]
    # The rules a DOS operator may not expect: the cut long number, the
    # number of more than six characters, the 126-character command line,
    # the 79-character name, / as a separator and the stop's whole blocks;
    # how to serve a folder of requests, and of one tag, on several nodes.
    for word in ("PKZIP.EXE", "INIT.SRV", "Runtime error", "255th character", "longer than six characters",
                 "126 characters", "at most 79", "/ separates", "whole 128-byte blocks",
                 "SERVEREQ IN FAILED OUT OUTBOX", "same tag", "SERVEREQ.NOW"):
        if word not in " ".join(decoded.split()):
            problems.append("README.TXT never mentions %s" % word)
    # Every exit code of the DOS build, each on a line of its own.
    for code in dos_exit_codes():
        if not any(line.startswith("    %-8s " % code) for line in decoded.split("\r\n")):
            problems.append("README.TXT's exit codes lack %s" % code)
    return problems


def dos_exit_codes():
    table = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "man", "exit-codes.txt")
    with open(table, encoding="utf-8") as f:
        rows = [line.split("\t") for line in f if line.strip() and not line.startswith("#")]
    return [code.replace("\u2013", "-") for code, where, _ in rows if where != "host"]


def main():
    archive, reqsrv, zipmove, servereq = sys.argv[1:5]
    scratch = tempfile.mkdtemp(prefix="reqsrv-dist-")
    os.umask(0o022)
    problems = []
    try:
        done = subprocess.run(["unzip", "-q", archive, "-d", scratch], capture_output=True)
        if done.returncode != 0:
            problems.append("unzip fails: %r" % (done.stdout + done.stderr))
        names = sorted(os.listdir(scratch))
        for name in names:
            mode = os.stat(os.path.join(scratch, name)).st_mode & 0o7777
            if mode != 0o644:
                problems.append("%s unpacks with mode %o, wanted 644" % (name, mode))
        if names != NAMES:
            problems.append("the archive holds %r, wanted %r" % (names, NAMES))
        for name, built in (("REQSRV.EXE", reqsrv), ("ZIPMOVE.EXE", zipmove), ("SERVEREQ.EXE", servereq)):
            path = os.path.join(scratch, name)
            if os.path.exists(path) and read(path) != read(built):
                problems.append("%s is not the program built" % name)
        readme = os.path.join(scratch, "README.TXT")
        if os.path.exists(readme):
            problems += readme_problems(read(readme))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for problem in problems:
        print(problem)
    print("%d problems" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
