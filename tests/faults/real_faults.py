#!/usr/bin/env python3
"""Faults that the machine itself causes: a full file system, a read-only
one, too few file handles, signals while the program waits on a FIFO, the
signal dispositions the packer runs under, and runs started side by side
in one store.
Mounting needs root; where the machine refuses, the case says so and is
skipped (the injected faults cover the same codes)."""

import argparse
import fcntl
import os
import random
import shutil
import resource
import signal
import socket
import subprocess
import sys
import tempfile
import threading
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


def expect_stop(done, code):
    problems = []
    if done.returncode != code:
        problems.append("exit code %d, wanted %d" % (done.returncode, code))
    match = tree.ERROR_REPORT.fullmatch(done.stdout)
    if not match or int(match.group(1)) != code:
        problems.append("standard output %r is not one report line for %d" % (done.stdout, code))
    return problems


def stop_on_full_disk(reqsrv, site, size, store, numbers, full_report):
    """Serves the numbers from the store on drive D: into a file system of
    size at site, which the report fills: code 101, the request kept, the
    report the start of what it should hold."""
    mount_tmpfs(site, size)
    try:
        files = {"INIT.SRV": settings(message_root=b"D:\\MSG\\"), "REQ.TXT": request(numbers=numbers)}
        lay_out(site, files)
        os.makedirs(os.path.join(site, "OUT"))
        done = tree.run(reqsrv, ["REQ.TXT"], site, drives="C=%s;D=%s" % (site, store))
        problems = expect_stop(done, 101)
        if tree.read(os.path.join(site, "REQ.TXT")) != files["REQ.TXT"]:
            problems.append("the request was not kept")
        report = tree.read(os.path.join(site, "OUT", "!-ABC"))
        if not report or not full_report.startswith(report):
            problems.append("the report's %d bytes are not the start of the full report" % len(report))
        return problems
    finally:
        umount(site)


def full_file_system(reqsrv, scratch):
    """The report fills a small file system: whole blocks, and of the block
    whose write failed what the file system took."""
    site = os.path.join(scratch, "full")
    store = os.path.join(scratch, "store")
    os.makedirs(site)
    lay_out(store, {"MSG/MAIL2/M_000012.MES": BIG_MESSAGE})
    return stop_on_full_disk(reqsrv, site, "64k", store, b"12", entry(b"000012", *([BIG_LINE] * 2000)))


def full_then_unopenable(reqsrv, scratch):
    """A message longer than a block fills a 16 KiB file system, and the next
    message cannot be opened: the write's failure is the one reported (101),
    not the open's (5, as it is no file) that comes after it."""
    site = os.path.join(scratch, "small")
    store = os.path.join(scratch, "store")
    os.makedirs(site)
    lines = [b"%05d " % i + b"v" * 70 for i in range(REPORT_BLOCK["host"] * 5 // 4 // 78)]
    lay_out(store, {"MSG/MAIL2/M_000012.MES": b"".join(line + b"\r\n" for line in lines)})
    os.makedirs(os.path.join(store, "MSG", "MAIL3"))
    with socket.socket(socket.AF_UNIX) as listener:
        listener.bind(os.path.join(store, "MSG", "MAIL3", "M_000013.MES"))
    return stop_on_full_disk(reqsrv, site, "16k", store, b"12 13", entry(b"000012", *lines))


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
        done = tree.run(reqsrv, ["REQ.TXT"], site)
        problems = expect_stop(done, 150)
        if tree.read(os.path.join(site, "REQ.TXT")) != files["REQ.TXT"]:
            problems.append("the request was not kept")
        return problems
    finally:
        umount(site)


def too_few_handles(reqsrv, scratch):
    """With six handles (three standard ones, one the host keeps for its
    lookups, one that holds the run's turn) the report takes the last one:
    opening the message fails with code 4, after the report was created."""
    site = os.path.join(scratch, "handles")
    files = {"INIT.SRV": settings(message_root=b"C:\\MSG\\"), "REQ.TXT": request(numbers=b"12"),
             "MSG/MAIL2/M_000012.MES": b"viesti\r\n"}
    lay_out(site, files)
    os.makedirs(os.path.join(site, "OUT"))

    def limit():
        resource.setrlimit(resource.RLIMIT_NOFILE, (6, 6))

    done = tree.run(reqsrv, ["REQ.TXT"], site, preexec_fn=limit)
    problems = expect_stop(done, 4)
    if not os.path.exists(os.path.join(site, "REQ.TXT")):
        problems.append("the request was not kept")
    if tree.read(os.path.join(site, "OUT", "!-ABC")) != b"":
        problems.append("the report was not created empty before the message failed")
    return problems


def reachable_by_anyone(path):
    """Whether every folder above path lets anyone pass through it."""
    folder = os.path.dirname(os.path.abspath(path))
    while True:
        if not os.stat(folder).st_mode & 0o001:
            return False
        parent = os.path.dirname(folder)
        if parent == folder:
            return True
        folder = parent


def program_for_nobody(program, scratch):
    """A copy of program that nobody can run, in the scratch folder: the
    build may lie in a folder only root can enter, as a clone in root's
    home does."""
    if not reachable_by_anyone(scratch):
        raise Skip("the scratch folder %s is not reachable by nobody" % scratch)
    folder = os.path.join(scratch, "bin")
    os.makedirs(folder)
    os.chmod(folder, 0o755)
    copy = os.path.join(folder, os.path.basename(program))
    shutil.copy(program, copy)
    os.chmod(copy, 0o755)
    return copy


def unlistable_current_directory(reqsrv, scratch, init_name, request_name, code):
    """A current directory that can be searched but not read (mode 311): a
    name found as written, in upper case or, having few letters, by trying
    its cases needs no listing; one that might exist in another case is
    access denied, not missing. Run as nobody when the tests run as root,
    for whom every folder reads. The request is given in upper case."""
    site = os.path.join(scratch, "unlistable")
    files = {init_name: settings(), request_name: request(numbers=b"12"), "MSG/MAIL2/M_000012.MES": b"viesti\r\n"}
    lay_out(site, files)
    os.makedirs(os.path.join(site, "OUT"))
    drop = None
    if os.geteuid() == 0:
        os.chmod(scratch, 0o755)
        reqsrv = program_for_nobody(reqsrv, scratch)
        for folder, names, others in os.walk(site):
            for name in [folder] + [os.path.join(folder, n) for n in names + others]:
                os.chown(name, 65534, 65534)

        def drop():
            os.setgid(65534)
            os.setuid(65534)
    os.chmod(site, 0o311)
    try:
        done = tree.run(reqsrv, [request_name.upper()], site, preexec_fn=drop)
    finally:
        os.chmod(site, 0o755)
    if code != 0:
        problems = expect_stop(done, code)
        if not os.path.exists(os.path.join(site, request_name)):
            problems.append("the request was not kept")
        return problems
    problems = [] if done.returncode == 0 and done.stdout == b"" else ["exit code %d, output %r" % (
        done.returncode, done.stdout)]
    if os.path.exists(os.path.join(site, request_name)):
        problems.append("the request was not erased")
    report = os.path.join(site, "OUT", "!-ABC")
    if not os.path.exists(report) or tree.read(report) != entry(b"000012", b"viesti"):
        problems.append("the report does not hold the message from the store")
    return problems


def waiting_on(pid):
    """True once the process sleeps in the kernel, as it does waiting for a
    turn that another holds."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "S"
    except OSError:
        return False


def signal_while_waiting(reqsrv, scratch, number, code, report, place=None):
    """A signal while the run sleeps in the kernel: here on the output
    directory's turn, which the test holds."""
    site = os.path.join(scratch, "signal%d" % number)
    lay_out(site, {"INIT.SRV": settings(message_root=b"C:\\MSG\\"), "REQ.TXT": request()})
    os.makedirs(os.path.join(site, "OUT"))
    holder = os.open(os.path.join(site, "OUT"), os.O_RDONLY | os.O_DIRECTORY)
    try:
        fcntl.flock(holder, fcntl.LOCK_EX)
        child = tree.start(reqsrv, ["REQ.TXT"], site)
        for _ in range(500):
            if waiting_on(child.pid):
                break
            time.sleep(0.01)
        child.send_signal(number)
        out, _ = child.communicate(timeout=30)
    finally:
        os.close(holder)
    problems = []
    if child.returncode != code:
        problems.append("exit code %d, wanted %d" % (child.returncode, code))
    if report and not tree.ERROR_REPORT.fullmatch(out):
        problems.append("standard output %r is not one report line" % out)
    if place and not out.endswith(b" at %s.\r\n" % place):
        problems.append("standard output %r does not give the place %s" % (out, place.decode()))
    if not report and out != b"":
        problems.append("standard output %r, wanted nothing" % out)
    if not os.path.exists(os.path.join(site, "REQ.TXT")) or os.listdir(os.path.join(site, "OUT")):
        problems.append("the disk was not left as it stood")
    return problems


def packer_dispositions(reqsrv, scratch):
    """Started with SIGINT ignored, the program puts its own handler in place
    and swaps the one it found back for the packer: the packer inherits the
    ignored SIGINT (a handler of the program's own would not survive exec),
    and SIGPIPE and SIGXFSZ at their default, as the program found them."""
    site = os.path.join(scratch, "dispositions")
    lay_out(site, {"INIT.SRV": settings(message_root=b"C:\\MSG\\"), "REQ.TXT": request(numbers=b"7")})
    os.makedirs(os.path.join(site, "OUT"))
    packer = os.path.join(site, "PKZIP.EXE")
    with open(packer, "w") as f:
        f.write("#!/bin/sh\ngrep SigIgn /proc/self/status > IGNORED.TXT\n")
    os.chmod(packer, 0o755)

    def ignore_interrupt():
        signal.signal(signal.SIGINT, signal.SIG_IGN)

    done = tree.run(reqsrv, ["REQ.TXT"], site, preexec_fn=ignore_interrupt)
    problems = [] if done.returncode == 0 else ["exit code %d" % done.returncode]
    try:
        ignored = int(tree.read(os.path.join(site, "IGNORED.TXT")).split()[1], 16)
    except (OSError, IndexError, ValueError):
        return problems + ["the packer did not run"]
    if not ignored & (1 << (signal.SIGINT - 1)):
        problems.append("the packer did not get the SIGINT disposition the program found")
    # The program ignores these for its own writes; the packer gets them back.
    for number in (signal.SIGPIPE, signal.SIGXFSZ):
        if ignored & (1 << (number - 1)):
            problems.append("the packer got %s ignored, which the program found at its default" % number.name)
    return problems


def numbered_store(site, zipmove, numbers):
    """A store with one message per number, a request file per number from
    one requester, and the stand-in packer in the current directory."""
    files = {"INIT.SRV": settings(message_root=b"C:\\MSG\\")}
    lines = {}
    for number in numbers:
        padded = b"%06d" % number
        line = b"viesti %s " % padded + b"x" * 100
        files["MSG/MAIL%c/M_%s.MES" % (padded[5], padded.decode())] = (line + b"\r\n") * 2000
        files["REQ%02d.TXT" % number] = request(numbers=b"%d" % number)
        lines[number] = [line] * 2000
    lay_out(site, files)
    os.makedirs(os.path.join(site, "OUT"))
    shutil.copy(zipmove, os.path.join(site, "PKZIP.EXE"))
    return lines


def runs_at_once(reqsrv, zipmove, scratch):
    """24 runs started at once in one store take turns: every one ends 0
    with nothing on standard output and on standard error at most the one
    line that says it waited, every request is erased, and the archive
    holds one whole report, that of one of the runs."""
    site = os.path.join(scratch, "together")
    numbers = range(11, 35)
    lines = numbered_store(site, zipmove, numbers)
    runs = [tree.start(reqsrv, ["REQ%02d.TXT" % number], site, stderr=subprocess.PIPE) for number in numbers]
    problems = []
    for number, child in zip(numbers, runs):
        out, err = child.communicate(timeout=120)
        if child.returncode != 0 or out != b"" or err not in (b"", b"Waiting for the turn C:\\OUT\\!TURN\r\n"):
            problems.append("run %d ended %d showing %r and %r" % (number, child.returncode, out[:200], err[:200]))
    left = sorted(name for name in os.listdir(site) if name.startswith("REQ"))
    if left:
        problems.append("requests left: %s" % " ".join(left))
    out_files = sorted(os.listdir(os.path.join(site, "OUT")))
    if out_files != ["!-ABC.zip"]:
        return problems + ["OUT holds %r, wanted the archive alone" % out_files]
    archive = os.path.join(site, "OUT", "!-ABC.zip")
    listed = subprocess.run(["unzip", "-Z1", archive], capture_output=True).stdout.split()
    content = subprocess.run(["unzip", "-p", archive, "!-ABC"], capture_output=True).stdout
    whole = [entry(b"%06d" % number, *lines[number]) for number in numbers]
    if subprocess.run(["unzip", "-tq", archive], capture_output=True).returncode != 0 or listed != [b"!-ABC"]:
        problems.append("unzip rejects the archive or finds other entries: %r" % listed)
    elif content not in whole:
        problems.append("the archive's report is no one run's whole report (%d bytes)" % len(content))
    return problems


def inside_turn_command(reqsrv, zipmove, scratch):
    """A script's turn (zipmove --turn OUT): a run inside it, started with
    its standard input and output closed, serves its request at once, and
    the script moves the answer out before a run outside, which waits
    meanwhile, makes its own; a run whose turn is named but not held by
    its output directory stops with 33 and touches nothing."""
    site = os.path.join(scratch, "scripted")
    numbers = [12, 13]
    lines = numbered_store(site, zipmove, numbers)
    os.makedirs(os.path.join(site, "GOT"))
    env = tree.environment(site)
    script = ('"$0" REQ12.TXT <&- >&- || exit 9; mv OUT/!-ABC.zip GOT/first.zip || exit 8; '
              'while [ ! -e GO ]; do sleep 0.05; done')
    inside = subprocess.Popen([zipmove, "--turn", "OUT", "sh", "-c", script, reqsrv], cwd=site, env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    problems = []
    for _ in range(2000):
        if os.path.exists(os.path.join(site, "GOT", "first.zip")) or inside.poll() is not None:
            break
        time.sleep(0.01)
    outside = tree.start(reqsrv, ["REQ13.TXT"], site, stderr=subprocess.PIPE)
    time.sleep(0.4)
    if outside.poll() is not None:
        problems.append("the run outside did not wait for the script's turn (ended %d)" % outside.returncode)
    with open(os.path.join(site, "GO"), "w"):
        pass
    out, err = inside.communicate(timeout=60)
    if inside.returncode != 0 or out != b"" or err != b"":
        problems.append("the script's turn ended %d showing %r and %r" % (inside.returncode, out, err))
    out, err = outside.communicate(timeout=60)
    if outside.returncode != 0 or out != b"" or err != b"Waiting for the turn C:\\OUT\\!TURN\r\n":
        problems.append("the run outside ended %d showing %r and %r" % (outside.returncode, out, err))
    for name, number in [(os.path.join("GOT", "first.zip"), 12), (os.path.join("OUT", "!-ABC.zip"), 13)]:
        content = subprocess.run(["unzip", "-p", os.path.join(site, name), "!-ABC"], capture_output=True).stdout
        if content != entry(b"%06d" % number, *lines[number]):
            problems.append("%s does not hold request %d's report (%d bytes)" % (name, number, len(content)))
    with open(os.path.join(site, "REQ14.TXT"), "wb") as f:
        f.write(request(numbers=b"12"))
    named = tree.run(reqsrv, ["REQ14.TXT"], site, variables={"REQSRV_TURN": "0123456789ABCDEF"})
    if named.returncode != 33 or not tree.ERROR_REPORT.fullmatch(named.stdout):
        problems.append("a run inside a turn OUT does not hold ended %d showing %r" % (named.returncode, named.stdout))
    if sorted(os.listdir(os.path.join(site, "OUT"))) != ["!-ABC.zip"] or not os.path.exists(
            os.path.join(site, "REQ14.TXT")):
        problems.append("the run inside a turn OUT does not hold touched the store")
    return problems


def output_swapped_for_link(reqsrv, zipmove, scratch):
    """OUT swapped for a link to another folder and back, over and over,
    while runs of one store go on two at a time: no run and no packer ever
    waits on its own turn; every run ends with 0 (its packer may have found
    its folder swapped and left the report unpacked) or stops. A turn that
    a run could not find again to give back (it erases by name) names a
    process that is gone, and once the swapping has stopped the next run
    takes it over and leaves no turn."""
    site = os.path.join(scratch, "swapped")
    numbers = list(range(11, 31))
    numbered_store(site, zipmove, numbers)
    os.makedirs(os.path.join(site, "ELSEWHERE"))
    out = os.path.join(site, "OUT")
    stop = threading.Event()

    def swap():
        real = os.path.join(site, "OUT.REAL")
        while not stop.is_set():
            os.rename(out, real)
            os.symlink("ELSEWHERE", out)
            time.sleep(0.002)
            os.remove(out)
            os.rename(real, out)
            time.sleep(0.002)

    swapper = threading.Thread(target=swap)
    swapper.start()
    problems = []
    try:
        for first in range(0, len(numbers), 2):
            runs = [tree.start(reqsrv, ["REQ%02d.TXT" % number], site, stderr=subprocess.PIPE)
                    for number in numbers[first:first + 2]]
            for number, child in zip(numbers[first:first + 2], runs):
                try:
                    out_bytes, err = child.communicate(timeout=30)
                except subprocess.TimeoutExpired:
                    for pid in children_of(child.pid):
                        os.kill(pid, signal.SIGKILL)
                    child.kill()
                    child.communicate()
                    problems.append("run %d waited for ever" % number)
                    continue
                # The packer shares standard output: its line may stand
                # before the run's own report.
                last = out_bytes.splitlines(keepends=True)[-1:] or [b""]
                if child.returncode != 0 and not tree.ERROR_REPORT.fullmatch(last[0]):
                    problems.append("run %d ended %d showing %r" % (number, child.returncode, out_bytes))
    finally:
        stop.set()
        swapper.join()
    for folder in (out, os.path.join(site, "ELSEWHERE")):
        record = os.path.join(folder, "!TURN", "WHO")
        if os.path.exists(record):
            pid = int(tree.read(record).split(b"\r\n")[0].split()[-1])
            if os.path.exists("/proc/%d" % pid):
                problems.append("the turn left in %s names a process that lives" % os.path.basename(folder))
    with open(os.path.join(site, "REQ99.TXT"), "wb") as f:
        f.write(request(numbers=b"12"))
    after = tree.run(reqsrv, ["REQ99.TXT"], site)
    if after.returncode != 0 or after.stdout != b"" or os.path.lexists(os.path.join(out, "!TURN")):
        problems.append("the run after the swaps ended %d showing %r, leaving %r" % (
            after.returncode, after.stdout, sorted(os.listdir(out))))
    return problems


def turn_held_elsewhere(reqsrv, zipmove, scratch):
    """While another holds the output directory's turn, a run with one word waits
    without touching anything and serves its request once the turn is free;
    a waiting run that gets SIGTERM ends with 255 and nothing shown; a run
    with no word takes no turn and ends at once with 0."""
    site = os.path.join(scratch, "held")
    lines = numbered_store(site, zipmove, [12])
    problems = []
    holder = os.open(os.path.join(site, "OUT"), os.O_RDONLY | os.O_DIRECTORY)
    try:
        fcntl.flock(holder, fcntl.LOCK_EX)
        bare = tree.run(reqsrv, [], site)
        if bare.returncode != 0 or bare.stdout != b"":
            problems.append("the run with no word ended %d showing %r" % (bare.returncode, bare.stdout))
        child = tree.start(reqsrv, ["REQ12.TXT"], site)
        for _ in range(500):
            if waiting_on(child.pid):
                break
            time.sleep(0.01)
        if child.poll() is not None:
            problems.append("the run did not wait for its turn (ended %d)" % child.returncode)
        if os.listdir(os.path.join(site, "OUT")) or not os.path.exists(os.path.join(site, "REQ12.TXT")):
            problems.append("the waiting run touched the store")
        broken = tree.start(reqsrv, ["REQ12.TXT"], site)
        for _ in range(500):
            if waiting_on(broken.pid):
                break
            time.sleep(0.01)
        broken.send_signal(signal.SIGTERM)
        out = finish(broken)
        if broken.returncode != 255 or out != b"":
            problems.append("the waiting run got SIGTERM and ended %r showing %r" % (broken.returncode, out))
    finally:
        os.close(holder)
    out, _ = child.communicate(timeout=60)
    if child.returncode != 0 or out != b"":
        problems.append("the run ended %d showing %r once its turn came" % (child.returncode, out))
    archive = os.path.join(site, "OUT", "!-ABC.zip")
    problems += tree.check_archive(archive, "!-ABC", entry(b"000012", *lines[12]), []) if os.path.exists(
        archive) else ["no archive once the turn came"]
    return problems


def break_while_packing(reqsrv, scratch, number):
    """A break while the packer runs goes on to the packer, and the program
    waits for it: the packer sees the signal, has ended when the program
    ends, and the program ends with 255, nothing shown, the request kept."""
    site = os.path.join(scratch, "packing%d" % number)
    files = {"INIT.SRV": settings(message_root=b"C:\\MSG\\"), "REQ.TXT": request(numbers=b"7")}
    lay_out(site, files)
    os.makedirs(os.path.join(site, "OUT"))
    packer = os.path.join(site, "PKZIP.EXE")
    with open(packer, "w") as f:
        f.write("#!/bin/sh\n"
                "got() { echo $1 > GOT.TXT; sleep 0.3; echo > DONE.TXT; exit 0; }\n"
                "trap 'got 130' INT\ntrap 'got 143' TERM\ntrap 'got 129' HUP\n"
                "exec > /dev/null\n"
                "echo > STARTED.TXT\n"
                "i=0; while [ $i -lt 1500 ]; do sleep 0.02; i=$((i + 1)); done\n")
    os.chmod(packer, 0o755)
    child = tree.start(reqsrv, ["REQ.TXT"], site)
    for _ in range(3000):
        if os.path.exists(os.path.join(site, "STARTED.TXT")) or child.poll() is not None:
            break
        time.sleep(0.01)
    child.send_signal(number)
    out = finish(child)
    problems = []
    if child.returncode != 255 or out != b"":
        problems.append("exit code %r showing %r, wanted 255 and nothing" % (child.returncode, out))
    if not os.path.exists(os.path.join(site, "DONE.TXT")):
        problems.append("the program did not wait for the packer's end")
    try:
        got = int(tree.read(os.path.join(site, "GOT.TXT")))
    except (OSError, ValueError):
        got = None
    if got != 128 + number:
        problems.append("the packer got %r, wanted signal %d" % (got, number))
    if tree.read(os.path.join(site, "REQ.TXT")) != files["REQ.TXT"]:
        problems.append("the request was not kept")
    return problems


def finish(child):
    """The child's standard output once it has ended; a child that hangs
    is killed and shows as an exit code of None."""
    try:
        out, _ = child.communicate(timeout=60)
        return out
    except subprocess.TimeoutExpired:
        for pid in children_of(child.pid):
            os.kill(pid, signal.SIGKILL)
        child.kill()
        child.wait()
        child.returncode = None
        return b""


def children_of(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return [int(word) for word in f.read().split()]
    except OSError:
        return []


def hold_while_writing(process, temporary, started, finished):
    """Stops the process once its temporary file has begun, and while it is
    still short of finished bytes; False when it got past that first."""
    for _ in range(200000):
        pid = process()
        if pid and os.path.exists(temporary):
            os.kill(pid, signal.SIGSTOP)
            return pid if os.path.getsize(temporary) < finished else None
        if started.poll() is not None:
            return None
        time.sleep(0.0005)
    return None


def caught_writing(case, scratch, attempts=3):
    """A case that must catch a process while it writes: on a busy machine
    the writing can end before it is caught, and then the case is run
    again in a fresh folder."""
    for attempt in range(attempts):
        problems = case(os.path.join(scratch, "try%d" % attempt))
        if not any("caught writing" in problem for problem in problems):
            return problems
    return problems


def break_inside_zipmove(reqsrv, zipmove, scratch):
    """SIGTERM while the real packer writes the archive: the packer puts
    everything back (the report whole, no archive, no temporary file), and
    the program ends with 255, nothing shown, the request kept."""
    site = os.path.join(scratch, "zipmove")
    line = b"\x84\x94 " + b"z" * 120
    files = {"INIT.SRV": settings(message_root=b"C:\\MSG\\"), "REQ.TXT": request(numbers=b"12"),
             "MSG/MAIL2/M_000012.MES": (line + b"\r\n") * 300000}
    lay_out(site, files)
    os.makedirs(os.path.join(site, "OUT"))
    shutil.copy(zipmove, os.path.join(site, "PKZIP.EXE"))
    report = entry(b"000012", *([line] * 300000))
    child = tree.start(reqsrv, ["REQ.TXT"], site)
    temporary = os.path.join(site, "OUT", "!-ABC.$$$")
    packer = hold_while_writing(lambda: (children_of(child.pid) or [0])[0], temporary, child, len(report))
    problems = []
    if packer is None:
        problems.append("the packer was not caught writing its archive")
    child.send_signal(signal.SIGTERM)
    if packer is not None:
        os.kill(packer, signal.SIGCONT)
    out = finish(child)
    if child.returncode != 255 or out != b"":
        problems.append("exit code %r showing %r, wanted 255 and nothing" % (child.returncode, out))
    if sorted(os.listdir(os.path.join(site, "OUT"))) != ["!-ABC"]:
        problems.append("OUT holds %r, wanted the report alone" % sorted(os.listdir(os.path.join(site, "OUT"))))
    elif tree.read(os.path.join(site, "OUT", "!-ABC")) != report:
        problems.append("the report was changed")
    if tree.read(os.path.join(site, "REQ.TXT")) != files["REQ.TXT"]:
        problems.append("the request was not kept")
    return problems


def zipmove_broken_off(zipmove, scratch, number):
    """zipmove alone, stopped by a break while it writes: the old archive
    and the file are as they were, no temporary file is left, nothing is
    shown, and zipmove ends by the signal."""
    site = os.path.join(scratch, "alone%d" % number)
    os.makedirs(site)
    old = os.path.join(site, "OLD.TXT")
    with open(old, "wb") as f:
        f.write(b"kept entry\r\n")
    if subprocess.run(["zip", "-q", "-j", os.path.join(site, "ARC.zip"), old], capture_output=True).returncode:
        raise Skip("zip is not installed")
    big = b"".join(b"%08d rivi\r\n" % i for i in range(3000000))
    lay_out(site, {"BIG.TXT": big})
    archive = tree.read(os.path.join(site, "ARC.zip"))
    started = tree.start(zipmove, ["-m", "ARC", "BIG.TXT"], site)
    held = hold_while_writing(lambda: started.pid, os.path.join(site, "ARC.$$$"), started, len(big))
    problems = [] if held else ["zipmove was not caught writing its archive"]
    started.send_signal(number)
    if held:
        os.kill(started.pid, signal.SIGCONT)
    out = finish(started)
    if started.returncode != -number or out != b"":
        problems.append("zipmove ended %r showing %r, wanted the signal and nothing" % (started.returncode, out))
    if sorted(os.listdir(site)) != ["ARC.zip", "BIG.TXT", "OLD.TXT"]:
        problems.append("the folder holds %r" % sorted(os.listdir(site)))
    elif tree.read(os.path.join(site, "ARC.zip")) != archive or tree.read(os.path.join(site, "BIG.TXT")) != big:
        problems.append("the archive or the file was changed")
    return problems


def file_size_limit(reqsrv, scratch):
    """Under a file-size limit of 100 KiB (ulimit -f 100) a longer report
    stops the run with 101 and the report line, not by SIGXFSZ: the request
    kept, the report the start of what it should hold."""
    site = os.path.join(scratch, "limit")
    files = {"INIT.SRV": settings(message_root=b"C:\\MSG\\"), "REQ.TXT": request(numbers=b"12"),
             "MSG/MAIL2/M_000012.MES": BIG_MESSAGE}
    lay_out(site, files)
    os.makedirs(os.path.join(site, "OUT"))

    def limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (100 * 1024, 100 * 1024))

    done = tree.run(reqsrv, ["REQ.TXT"], site, preexec_fn=limit)
    problems = expect_stop(done, 101)
    if tree.read(os.path.join(site, "REQ.TXT")) != files["REQ.TXT"]:
        problems.append("the request was not kept")
    report = tree.read(os.path.join(site, "OUT", "!-ABC"))
    if not entry(b"000012", *([BIG_LINE] * 2000)).startswith(report) or len(report) > 100 * 1024:
        problems.append("the report's %d bytes are not the start of the full report" % len(report))
    return problems


def zipmove_file_size_limit(zipmove, scratch):
    """zipmove writing an archive past the file-size limit ends with its code
    for an archive it cannot write (4), not by SIGXFSZ, and leaves the file,
    no archive and no temporary file."""
    site = os.path.join(scratch, "ziplimit")
    data = random.Random(16).randbytes(300 * 1024)
    lay_out(site, {"DATA.BIN": data})

    def limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (100 * 1024, 100 * 1024))

    done = tree.run(zipmove, ["-m", "ARC", "DATA.BIN"], site, preexec_fn=limit)
    problems = [] if done.returncode == 4 else ["zipmove ended %d, wanted 4" % done.returncode]
    if sorted(os.listdir(site)) != ["DATA.BIN"] or tree.read(os.path.join(site, "DATA.BIN")) != data:
        problems.append("the folder holds %r, wanted the file alone and whole" % sorted(os.listdir(site)))
    return problems


def failing_into_closed_pipe(reqsrv, scratch):
    """A run that stops (no INIT.SRV: code 2) while its standard output is a
    pipe that nobody reads ends with its code, not by SIGPIPE."""
    site = os.path.join(scratch, "pipe")
    lay_out(site, {"REQ.TXT": request()})
    reader, writer = os.pipe()
    os.close(reader)
    try:
        done = subprocess.run([reqsrv, "REQ.TXT"], cwd=site, env=tree.environment(site), stdin=subprocess.DEVNULL,
                              stdout=writer, stderr=subprocess.DEVNULL, timeout=60)
    finally:
        os.close(writer)
    problems = [] if done.returncode == 2 else ["exit code %d, wanted 2" % done.returncode]
    if not os.path.exists(os.path.join(site, "REQ.TXT")):
        problems.append("the request was not kept")
    return problems


def large_environment(reqsrv, zipmove, scratch):
    """A variable of 32,750 bytes ahead of PATH does not push PATH out of the
    program's 32 KiB copy: the packer along PATH is found and run. A PATH
    that does not fit itself ends the run with 10 before anything is
    touched, and a line on standard error names it."""
    problems = []
    for name, path, wanted in [("big", "C:\\UTIL", 0), ("huge", "C:\\UTIL;" + "C:\\N;" * 9000, 10)]:
        site = os.path.join(scratch, name)
        files = {"INIT.SRV": settings(message_root=b"C:\\MSG\\"), "REQ.TXT": request(numbers=b"12"),
                 "MSG/MAIL2/M_000012.MES": b"viesti\r\n"}
        lay_out(site, files)
        os.makedirs(os.path.join(site, "OUT"))
        os.makedirs(os.path.join(site, "UTIL"))
        shutil.copy(zipmove, os.path.join(site, "UTIL", "PKZIP.EXE"))
        # The order of the entries is the order the program sees them in.
        env = {"BIG": "x" * 32750, "REQSRV_DRIVES": "C=" + site, "PATH": path}
        done = subprocess.run([reqsrv, "REQ.TXT"], cwd=site, env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=60)
        if done.returncode != wanted or done.stdout != b"":
            problems.append("%s: exit code %d showing %r, wanted %d and nothing" % (
                name, done.returncode, done.stdout, wanted))
        if wanted == 0:
            problems += tree.check_archive(os.path.join(site, "OUT", "!-ABC.zip"), "!-ABC",
                                           entry(b"000012", b"viesti"), []) if os.path.exists(
                os.path.join(site, "OUT", "!-ABC.zip")) else ["%s: the report was not packed" % name]
            continue
        if b"PATH" not in done.stderr:
            problems.append("%s: standard error %r does not name PATH" % (name, done.stderr))
        kept = os.path.exists(os.path.join(site, "REQ.TXT"))
        if not kept or tree.read(os.path.join(site, "REQ.TXT")) != files["REQ.TXT"] or os.listdir(
                os.path.join(site, "OUT")):
            problems.append("%s: the store was touched" % name)
    return problems


def packer_keeps_turn(reqsrv, scratch):
    """A run killed with SIGKILL while its packer runs leaves the turn with
    the packer: a run from another node directory that writes into the same
    output directory waits until that packer has ended, then serves its
    request."""
    site = os.path.join(scratch, "nodes")
    files = {"MSG/MAIL2/M_000012.MES": b"viesti\r\n"}
    for node, tag in [("NODE1", b"ABC"), ("NODE2", b"DEF")]:
        files[node + "/INIT.SRV"] = settings(message_root=b"C:\\MSG\\")
        files[node + "/REQ.TXT"] = request(first_line=b"<@" + tag, numbers=b"12")
    lay_out(site, files)
    os.makedirs(os.path.join(site, "OUT"))
    os.makedirs(os.path.join(site, "UTIL"))
    log = os.path.join(site, "PACK.LOG")
    slow = os.path.join(site, "SLOW")
    with open(slow, "w"):
        pass
    packer = os.path.join(site, "UTIL", "PKZIP.EXE")
    # The packer runs under PATH=C:\UTIL: the tools it needs by their host paths.
    with open(packer, "w") as f:
        f.write("#!/bin/sh\nexec > /dev/null\necho \"start $2\" >> %s\n"
                "if [ -e %s ]; then %s %s; %s 1; fi\necho \"end $2\" >> %s\n" % (
                    log, slow, shutil.which("rm"), slow, shutil.which("sleep"), log))
    os.chmod(packer, 0o755)

    def start(node):
        cwd = os.path.join(site, node)
        return subprocess.Popen([reqsrv, "REQ.TXT"], cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                env=tree.environment(cwd, drives="C=" + site, path="C:\\UTIL"))

    first = start("NODE1")
    for _ in range(3000):
        if os.path.exists(log) or first.poll() is not None:
            break
        time.sleep(0.01)
    first.kill()
    first.wait()
    second = start("NODE2")
    time.sleep(0.4)
    problems = []
    if second.poll() is not None:
        problems.append("the second run did not wait for the packer's end (ended %d)" % second.returncode)
    out = finish(second)
    if second.returncode != 0 or out != b"":
        problems.append("the second run ended %r showing %r" % (second.returncode, out))
    if not os.path.exists(log):
        return problems + ["the packer did not run"]
    for _ in range(300):
        if tree.read(log).count(b"end") == 2:
            break
        time.sleep(0.01)
    order = [line.split()[0] + b" " + line.split()[1][-3:] for line in tree.read(log).splitlines()]
    if order != [b"start ABC", b"end ABC", b"start DEF", b"end DEF"]:
        problems.append("the packers ran as %r, wanted one after the other" % order)
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reqsrv", required=True)
    parser.add_argument("--zipmove", required=True)
    options = parser.parse_args()
    reqsrv = os.path.abspath(options.reqsrv)
    zipmove = os.path.abspath(options.zipmove)
    cases = [
        ("a full file system gives 101", lambda s: full_file_system(reqsrv, s)),
        ("a read-only file system gives 150", lambda s: read_only_file_system(reqsrv, s)),
        ("a full file system gives 101 before a message that cannot be opened",
         lambda s: full_then_unopenable(reqsrv, s)),
        ("too few file handles give 4", lambda s: too_few_handles(reqsrv, s)),
        ("an unlistable current directory serves a request by exact and upper-case names",
         lambda s: unlistable_current_directory(reqsrv, s, "INIT.SRV", "REQ.TXT", 0)),
        ("an unlistable current directory finds a name of few letters in another case",
         lambda s: unlistable_current_directory(reqsrv, s, "Init.Srv", "REQ.TXT", 0)),
        ("an unlistable current directory gives 5 for a name it may hold in another case",
         lambda s: unlistable_current_directory(reqsrv, s, "INIT.SRV", "request.txt", 5)),
        ("SIGINT while waiting ends with 255 and no report",
         lambda s: signal_while_waiting(reqsrv, s, signal.SIGINT, 255, False)),
        ("SIGTERM while waiting ends with 255 and no report",
         lambda s: signal_while_waiting(reqsrv, s, signal.SIGTERM, 255, False)),
        ("a sent SIGFPE stops with 200 and the report at the place 0000:0000",
         lambda s: signal_while_waiting(reqsrv, s, signal.SIGFPE, 200, True, b"0000:0000")),
        ("the packer runs under the signal dispositions found at start",
         lambda s: packer_dispositions(reqsrv, s)),
        ("SIGTERM while the packer runs is passed on, waited for, and ends with 255",
         lambda s: break_while_packing(reqsrv, s, signal.SIGTERM)),
        ("SIGHUP while the packer runs is passed on, waited for, and ends with 255",
         lambda s: break_while_packing(reqsrv, s, signal.SIGHUP)),
        ("SIGINT while the packer runs is passed on, waited for, and ends with 255",
         lambda s: break_while_packing(reqsrv, s, signal.SIGINT)),
        ("SIGTERM while zipmove writes the archive leaves the report whole and no archive",
         lambda s: caught_writing(lambda t: break_inside_zipmove(reqsrv, zipmove, t), s)),
        ("zipmove stopped by SIGTERM leaves the archive and the file as they were",
         lambda s: caught_writing(lambda t: zipmove_broken_off(zipmove, t, signal.SIGTERM), s)),
        ("zipmove stopped by SIGINT leaves the archive and the file as they were",
         lambda s: caught_writing(lambda t: zipmove_broken_off(zipmove, t, signal.SIGINT), s)),
        ("24 runs started at once in one store take turns",
         lambda s: runs_at_once(reqsrv, zipmove, s)),
        ("a run inside a script's turn goes on, one outside waits, one named elsewhere stops",
         lambda s: inside_turn_command(reqsrv, zipmove, s)),
        ("OUT swapped for a link over and over: no run waits on its own turn",
         lambda s: output_swapped_for_link(reqsrv, zipmove, s)),
        ("a run waits while the turn is held elsewhere, one without a word does not",
         lambda s: turn_held_elsewhere(reqsrv, zipmove, s)),
        ("a run killed with SIGKILL leaves the turn to its packer until it ends",
         lambda s: packer_keeps_turn(reqsrv, s)),
        ("a file-size limit stops the run with 101", lambda s: file_size_limit(reqsrv, s)),
        ("a file-size limit makes zipmove end with 4 and leave nothing", lambda s: zipmove_file_size_limit(zipmove, s)),
        ("a failing run into a closed pipe ends with its code", lambda s: failing_into_closed_pipe(reqsrv, s)),
        ("a large variable does not push PATH out; a PATH too large ends with 10",
         lambda s: large_environment(reqsrv, zipmove, s)),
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
