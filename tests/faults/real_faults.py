#!/usr/bin/env python3
"""Faults that the machine itself causes: a full file system, a read-only
one, too few file handles, signals while the program waits on a FIFO, and
the signal dispositions the packer runs under.
Mounting needs root; where the machine refuses, the case says so and is
skipped (the injected faults cover the same codes)."""

import argparse
import os
import resource
import signal
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "scenarios"))

from report_bytes import entry, request, settings  # noqa: E402
from scenarios import REPORT_BLOCK  # noqa: E402
import tree  # noqa: E402

BIG_LINE = b"\x84\x94 " + b"t" * 120
BIG_MESSAGE = BIG_LINE + b"\r\n"
BIG_MESSAGE *= 2000


class Skip(Exception):
    pass


def mount_tmpfs(folder, size, read_only=False):
    options = "size=%s" % size + (",ro" if read_only else "")
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", folder], capture_output=True)
    if done.returncode != 0:
        raise Skip("mount refused: %s" % done.stderr.decode().strip())


def umount(folder):
    subprocess.run(["umount", folder], capture_output=True)


def lay_out(root, files):
    for name, content in files.items():
        path = tree.host_path(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)


def run(reqsrv, cwd, drives, args=("REQ.TXT",), **kwargs):
    env = {"REQSRV_DRIVES": drives}
    return subprocess.run([reqsrv] + list(args), cwd=cwd, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=60, **kwargs)


def expect_stop(done, code):
    problems = []
    if done.returncode != code:
        problems.append("exit code %d, wanted %d" % (done.returncode, code))
    match = tree.ERROR_REPORT.fullmatch(done.stdout)
    if not match or int(match.group(1)) != code:
        problems.append("standard output %r is not one report line for %d" % (done.stdout, code))
    return problems


def full_file_system(reqsrv, scratch):
    """The report fills a small file system: code 101, the request kept,
    the report the start of what it should hold: whole blocks, and of the
    block whose write failed what the file system took."""
    site = os.path.join(scratch, "full")
    store = os.path.join(scratch, "store")
    os.makedirs(site)
    lay_out(store, {"MSG/MAIL2/M_000012.MES": BIG_MESSAGE})
    mount_tmpfs(site, "64k")
    try:
        files = {"INIT.SRV": settings(message_root=b"D:\\MSG\\"), "REQ.TXT": request(numbers=b"12")}
        lay_out(site, files)
        os.makedirs(os.path.join(site, "OUT"))
        done = run(reqsrv, site, "C=%s;D=%s" % (site, store))
        problems = expect_stop(done, 101)
        if tree.read(os.path.join(site, "REQ.TXT")) != files["REQ.TXT"]:
            problems.append("the request was not kept")
        report = tree.read(os.path.join(site, "OUT", "!-ABC"))
        full = entry(b"000012", *([BIG_LINE] * 2000))
        if not report or not full.startswith(report):
            problems.append("the report's %d bytes are not the start of the full report" % len(report))
        return problems
    finally:
        umount(site)


def full_then_unopenable(reqsrv, scratch):
    """A message longer than a block fills a 16 KiB file system, and the next
    message cannot be opened: the write's failure is the one reported (101),
    not the open's (152) that comes after it."""
    site = os.path.join(scratch, "small")
    store = os.path.join(scratch, "store")
    os.makedirs(site)
    lines = [b"%05d " % i + b"v" * 70 for i in range(REPORT_BLOCK["host"] * 5 // 4 // 78)]
    lay_out(store, {"MSG/MAIL2/M_000012.MES": b"".join(line + b"\r\n" for line in lines)})
    os.makedirs(os.path.join(store, "MSG", "MAIL3"))
    with socket.socket(socket.AF_UNIX) as listener:
        listener.bind(os.path.join(store, "MSG", "MAIL3", "M_000013.MES"))
    mount_tmpfs(site, "16k")
    try:
        files = {"INIT.SRV": settings(message_root=b"D:\\MSG\\"), "REQ.TXT": request(numbers=b"12 13")}
        lay_out(site, files)
        os.makedirs(os.path.join(site, "OUT"))
        done = run(reqsrv, site, "C=%s;D=%s" % (site, store))
        problems = expect_stop(done, 101)
        if tree.read(os.path.join(site, "REQ.TXT")) != files["REQ.TXT"]:
            problems.append("the request was not kept")
        report = tree.read(os.path.join(site, "OUT", "!-ABC"))
        if not report or not entry(b"000012", *lines).startswith(report):
            problems.append("the report's %d bytes are not the start of the full report" % len(report))
        return problems
    finally:
        umount(site)


def read_only_file_system(reqsrv, scratch):
    """The output directory is on a read-only file system: code 150."""
    site = os.path.join(scratch, "readonly")
    os.makedirs(site)
    mount_tmpfs(site, "1m")
    try:
        files = {"INIT.SRV": settings(message_root=b"C:\\MSG\\"), "REQ.TXT": request(numbers=b"12"),
                 "MSG/MAIL2/M_000012.MES": b"viesti\r\n"}
        lay_out(site, files)
        os.makedirs(os.path.join(site, "OUT"))
        remount = subprocess.run(["mount", "-o", "remount,ro", site], capture_output=True)
        if remount.returncode != 0:
            raise Skip("remount read-only refused")
        done = run(reqsrv, site, "C=" + site)
        problems = expect_stop(done, 150)
        if tree.read(os.path.join(site, "REQ.TXT")) != files["REQ.TXT"]:
            problems.append("the request was not kept")
        return problems
    finally:
        umount(site)


def too_few_handles(reqsrv, scratch):
    """With five handles (three standard ones, one the host keeps for its
    lookups) the report takes the last one: opening the message fails with
    code 4, after the report was created."""
    site = os.path.join(scratch, "handles")
    files = {"INIT.SRV": settings(message_root=b"C:\\MSG\\"), "REQ.TXT": request(numbers=b"12"),
             "MSG/MAIL2/M_000012.MES": b"viesti\r\n"}
    lay_out(site, files)
    os.makedirs(os.path.join(site, "OUT"))

    def limit():
        resource.setrlimit(resource.RLIMIT_NOFILE, (5, 5))

    done = run(reqsrv, site, "C=" + site, preexec_fn=limit)
    problems = expect_stop(done, 4)
    if not os.path.exists(os.path.join(site, "REQ.TXT")):
        problems.append("the request was not kept")
    if tree.read(os.path.join(site, "OUT", "!-ABC")) != b"":
        problems.append("the report was not created empty before the message failed")
    return problems


def waiting_on(pid):
    """True once the process sleeps in the kernel, as it does opening a FIFO."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "S"
    except OSError:
        return False


def signal_while_waiting(reqsrv, scratch, number, code, report):
    site = os.path.join(scratch, "signal%d" % number)
    lay_out(site, {"INIT.SRV": settings(message_root=b"C:\\MSG\\")})
    os.makedirs(os.path.join(site, "OUT"))
    os.mkfifo(os.path.join(site, "REQ.TXT"))
    child = subprocess.Popen([reqsrv, "REQ.TXT"], cwd=site, env={"REQSRV_DRIVES": "C=" + site},
                             stdout=subprocess.PIPE)
    for _ in range(500):
        if waiting_on(child.pid):
            break
        time.sleep(0.01)
    child.send_signal(number)
    out, _ = child.communicate(timeout=30)
    problems = []
    if child.returncode != code:
        problems.append("exit code %d, wanted %d" % (child.returncode, code))
    if report and not tree.ERROR_REPORT.fullmatch(out):
        problems.append("standard output %r is not one report line" % out)
    if not report and out != b"":
        problems.append("standard output %r, wanted nothing" % out)
    if not os.path.exists(os.path.join(site, "REQ.TXT")) or os.listdir(os.path.join(site, "OUT")):
        problems.append("the disk was not left as it stood")
    return problems


def packer_dispositions(reqsrv, scratch):
    """Started with SIGINT ignored, the program puts its own handler in place
    and swaps the one it found back for the packer: the packer inherits the
    ignored SIGINT (a handler of the program's own would not survive exec)."""
    site = os.path.join(scratch, "dispositions")
    lay_out(site, {"INIT.SRV": settings(message_root=b"C:\\MSG\\"), "REQ.TXT": request(numbers=b"7")})
    os.makedirs(os.path.join(site, "OUT"))
    packer = os.path.join(site, "PKZIP.EXE")
    with open(packer, "w") as f:
        f.write("#!/bin/sh\ngrep SigIgn /proc/self/status > IGNORED.TXT\n")
    os.chmod(packer, 0o755)

    def ignore_interrupt():
        signal.signal(signal.SIGINT, signal.SIG_IGN)

    done = run(reqsrv, site, "C=" + site, preexec_fn=ignore_interrupt)
    problems = [] if done.returncode == 0 else ["exit code %d" % done.returncode]
    try:
        ignored = int(tree.read(os.path.join(site, "IGNORED.TXT")).split()[1], 16)
    except (OSError, IndexError, ValueError):
        return problems + ["the packer did not run"]
    if not ignored & (1 << (signal.SIGINT - 1)):
        problems.append("the packer did not get the SIGINT disposition the program found")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reqsrv", required=True)
    options = parser.parse_args()
    reqsrv = os.path.abspath(options.reqsrv)
    cases = [
        ("a full file system gives 101", lambda s: full_file_system(reqsrv, s)),
        ("a read-only file system gives 150", lambda s: read_only_file_system(reqsrv, s)),
        ("a full file system gives 101 before a message that cannot be opened",
         lambda s: full_then_unopenable(reqsrv, s)),
        ("too few file handles give 4", lambda s: too_few_handles(reqsrv, s)),
        ("SIGINT while waiting ends with 255 and no report",
         lambda s: signal_while_waiting(reqsrv, s, signal.SIGINT, 255, False)),
        ("SIGTERM while waiting ends with 255 and no report",
         lambda s: signal_while_waiting(reqsrv, s, signal.SIGTERM, 255, False)),
        ("SIGFPE stops with 200 and the report",
         lambda s: signal_while_waiting(reqsrv, s, signal.SIGFPE, 200, True)),
        ("the packer runs under the signal dispositions found at start",
         lambda s: packer_dispositions(reqsrv, s)),
    ]
    passed = failed = skipped = 0
    for name, case in cases:
        scratch = tempfile.mkdtemp(prefix="reqsrv-real-")
        try:
            problems = case(scratch)
        except Skip as reason:
            print("skip %s: %s" % (name, reason))
            skipped += 1
            continue
        finally:
            tree.remove(scratch)
        if problems:
            failed += 1
            print("FAIL %s" % name)
            for problem in problems:
                print("    " + problem)
        else:
            passed += 1
            print("ok   %s" % name)
    print("%d passed, %d failed, %d skipped" % (passed, failed, skipped))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
