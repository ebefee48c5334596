#!/usr/bin/env python3
"""The invariant of runs at once, under random trouble. Rounds of runs from
several node directories of one store (each node with its own INIT.SRV
naming the same store and output directory, spelt in different ways, some
through links inside the drive), links out of the drive (a message, and a
report name), the real zipmove as packer, a few requests of each round
sharing a requester tag, some started with standard input and output
closed, and some runs killed at random moments with SIGKILL or SIGTERM; a
turn that a run killed outright leaves is taken over by the next. After
each round:

- a request that is gone was served; one still in place is unchanged and
  its run was killed (a run nobody killed ends 0);
- an archive holds exactly one entry, the whole report of one of the runs
  of its tag, and passes unzip -t; when every run of a tag was served the
  archive is there and no report is left beside it;
- a report left unpacked is the start of the report of a run whose request
  is still in place;
- the output directory holds nothing else (no temporary file, no turn but
  one a run killed outright left, its record naming that run), and nothing
  outside it changed: not the store, not its folders that differ only in
  case, not the files outside the drive.

One fixed seed and one new one each run, each printed, so that a failure
can be run again with --seed."""

import argparse
import fcntl
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "scenarios"))

from report_bytes import entry, notice, request, settings  # noqa: E402
import tree  # noqa: E402

FIXED_SEED = 16
ROUNDS = 6
RUNS_PER_ROUND = 12
TAGS = [b"AAA", b"BBB", b"CCC"]

# Where each node's INIT.SRV puts the store and the output: the same two
# folders, by drive, by "/", through links inside the drive, and relative.
NODES = {
    "NODE1": (b"C:\\MSG\\", b"C:\\OUT\\"),
    "NODE2": (b"C:/MSG/", b"C:/OUT/"),
    "NODE3": (b"C:\\LINKMSG\\", b"C:\\OUTLINK\\"),
    "SUB/NODE4": (b"..\\..\\MSG\\", b"..\\..\\OUT\\"),
}


def message_lines(number):
    return [b"viesti %06d rivi %04d " % (number, i) + b"\x84\x94" * (i % 40) for i in range(700)]


def message_file(number):
    return b"R: vastaus\r\n" + b"".join(line + b"\r\n" for line in message_lines(number))


class Store:
    """Drive C: with the store, its nodes, the packer, folders that differ
    only in case, links inside the drive; and a folder outside it."""

    def __init__(self, root, zipmove):
        self.drive = os.path.join(root, "C")
        self.outside = os.path.join(root, "OUTSIDE")
        self.out = os.path.join(self.drive, "OUT")
        os.makedirs(self.out)
        os.makedirs(self.outside)
        # Messages 11 to 17; 19 is a link to 11 inside the drive; 20 is missing.
        self.contents = {}
        for number in range(11, 18):
            self.write("MSG/MAIL%d/M_%06d.MES" % (number % 10, number), message_file(number))
            self.contents[number] = entry(b"%06d" % number, *message_lines(number))
        self.link("MSG/MAIL9/M_000019.MES", "../MAIL1/M_000011.MES")
        self.contents[19] = entry(b"000019", *message_lines(11))
        self.contents[20] = notice(b"000020")
        # Folders that differ only in case from the store's and the output's.
        self.write("msg/MAIL2/M_000012.MES", b"toinen kansio\r\n")
        os.makedirs(os.path.join(self.drive, "out"))
        self.link("LINKMSG", "MSG")
        self.link("OUTLINK", "OUT")
        # A message that is a link out of the drive stands for no file.
        self.write_outside("SECRET", b"salainen\r\n")
        self.write_outside("TARGET", b"ulkopuolinen\r\n")
        self.link("MSG/MAIL8/M_000018.MES", os.path.join(self.outside, "SECRET"))
        self.contents[18] = notice(b"000018")
        for node, (messages, output) in NODES.items():
            self.write(node + "/INIT.SRV", settings(message_root=messages, output_dir=output))
        os.makedirs(os.path.join(self.drive, "UTIL"))
        shutil.copy(zipmove, os.path.join(self.drive, "UTIL", "PKZIP.EXE"))

    def write(self, name, content):
        path = tree.host_path(self.drive, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)

    def write_outside(self, name, content):
        with open(os.path.join(self.outside, name), "wb") as f:
            f.write(content)

    def link(self, name, target):
        path = tree.host_path(self.drive, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        os.symlink(target, path)

    def numbers(self):
        return sorted(self.contents)


def snapshot(root, leave_out):
    """Every file and link below root as bytes or link target, but those
    under the folders or names in leave_out."""
    seen = {}
    for folder, dirs, names in os.walk(root):
        for name in dirs + names:
            path = os.path.join(folder, name)
            if path in leave_out or any(path.startswith(folder + os.sep) for folder in leave_out):
                continue
            if os.path.islink(path):
                seen[path] = ("link", os.readlink(path))
            elif os.path.isfile(path):
                seen[path] = ("file", tree.read(path))
    return seen


def wait_for_turn(folder, limit=60):
    """Takes the output directory's turn, as a run does, and gives it back:
    once it is had, every packer that a killed run left behind has ended."""
    held = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    try:
        deadline = time.monotonic() + limit
        while True:
            try:
                fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
                return True
            except BlockingIOError:
                if time.monotonic() > deadline:
                    return False
                time.sleep(0.01)
    finally:
        os.close(held)


class Run:
    def __init__(self, index, node, tag, numbers, store):
        self.index = index
        self.node = node
        self.tag = tag
        self.name = "REQ%02d.TXT" % index
        self.path = os.path.join(store.drive, *node.split("/"), self.name)
        self.request = request(first_line=b"KAYTTAJA <@" + tag, numbers=b" ".join(b"%d" % n for n in numbers))
        self.report = b"".join(store.contents[n] for n in numbers)
        self.signal = None
        self.process = None
        # Started with standard input and output closed, as some daemons
        # start their children: its turn's descriptor is then 0 or 1.
        self.closed = False

    def start(self, reqsrv, store):
        cwd = os.path.dirname(self.path)
        env = tree.environment(cwd, drives="C=" + store.drive, path="C:\\UTIL")
        words = [reqsrv, self.name]
        if self.closed:
            words = ["/bin/sh", "-c", 'exec "$0" "$1" <&- >&-'] + words
        self.process = subprocess.Popen(words, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def kill(self, number):
        if self.process.poll() is None:
            self.signal = number
            self.process.send_signal(number)


def plan_round(rng, store, first_index):
    runs = []
    for i in range(RUNS_PER_ROUND):
        numbers = rng.sample(store.numbers(), rng.randint(1, 3))
        runs.append(Run(first_index + i, rng.choice(sorted(NODES)), rng.choice(TAGS), numbers, store))
    # A request whose report name is a link out of the drive, laid out anew
    # each round: the report replaces the link, and its target stays.
    runs.append(Run(first_index + RUNS_PER_ROUND, "NODE1", b"LNK", [11], store))
    # A kill at a moment of the whole round, or one while the run's packer
    # runs: the run's turn then lies with the packer alone.
    kills = []
    for run in runs:
        run.closed = rng.random() < 0.25
        chance = rng.random()
        number = rng.choice([signal.SIGKILL, signal.SIGTERM])
        if chance < 0.3:
            kills.append((rng.uniform(0.0, 0.4), number, run, False))
        elif chance < 0.5:
            kills.append((rng.uniform(0.0, 0.01), number, run, True))
    return runs, sorted(kills, key=lambda kill: kill[0])


def packer_of(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return f.read().split()
    except OSError:
        return []


def kill_while_packing(run, delay, number):
    """Kills the run the given delay after its packer has started."""
    deadline = time.monotonic() + 30
    while run.process.poll() is None and time.monotonic() < deadline:
        if packer_of(run.process.pid):
            time.sleep(delay)
            run.kill(number)
            return
        time.sleep(0.0005)


WAITING = re.compile(rb"Waiting for the turn [^\r\n]*!TURN(, held by HOST \S+ \d+)?\r\n")
# A run killed between making the turn and writing its record leaves a
# turn that names nobody.
TAKING_OVER = re.compile(rb"Taking over the dead turn [^\r\n]*!TURN(, held by HOST \S+ \d+)?\r\n")


def said_only_turn_lines(err):
    """What a run may say on standard error: once that it waits, and once
    that it takes over the turn of a run killed outright."""
    rest = WAITING.sub(b"", err, count=1)
    return TAKING_OVER.sub(b"", rest, count=1) == b""


def dead_turn_left(store, runs):
    """A turn left in the output directory: only a run killed outright may
    leave one, its record naming that run's process, which is gone, or no
    record yet (killed between making the directory and writing it)."""
    turn = os.path.join(store.out, "!TURN")
    if not os.path.lexists(turn):
        return []
    record = os.path.join(turn, "WHO")
    content = tree.read(record) if os.path.isfile(record) else b""
    match = re.fullmatch(rb"[0-9A-F]{16} HOST \S+ (\d+)\r\n[0-9A-F]{4}\r\n", content)
    killed = {run.process.pid for run in runs if run.signal == signal.SIGKILL}
    if killed and content == b"" and sorted(os.listdir(turn)) in ([], ["WHO"]):
        return []
    if not match or int(match.group(1)) not in killed or sorted(os.listdir(turn)) != ["WHO"]:
        return ["the output directory holds a turn no killed run left: %r %r" % (os.listdir(turn), content)]
    return []


def check_round(store, runs, before, outside_before):
    problems = []
    for run in runs:
        out, err = run.process.communicate(timeout=60)
        code = run.process.returncode
        gone = not os.path.exists(run.path)
        if run.signal is None and (code != 0 or out != b"" or not said_only_turn_lines(err)):
            problems.append("%s (not killed) ended %d showing %r and %r" % (run.name, code, out[:200], err[:300]))
        if not gone and tree.read(run.path) != run.request:
            problems.append("%s was changed" % run.name)
        if not gone and code == 0:
            problems.append("%s ended 0 but is still in place" % run.name)
        run.served = gone
    if not wait_for_turn(store.out):
        return problems + ["a packer still held the turn a minute after its run ended"]
    problems += dead_turn_left(store, runs)
    names = set(os.listdir(store.out)) - {"!TURN"}
    for tag in sorted({run.tag for run in runs}):
        group = [run for run in runs if run.tag == tag]
        report_name = "!-" + tag.decode()
        archive_name = report_name + ".zip"
        names.discard(report_name)
        names.discard(archive_name)
        archive = os.path.join(store.out, archive_name)
        report = os.path.join(store.out, report_name)
        if os.path.lexists(archive):
            listed = subprocess.run(["unzip", "-Z1", archive], capture_output=True).stdout.split()
            tested = subprocess.run(["unzip", "-tq", archive], capture_output=True).returncode
            content = subprocess.run(["unzip", "-p", archive, report_name], capture_output=True).stdout
            if tested != 0 or listed != [report_name.encode()]:
                problems.append("%s: unzip -t gives %d, entries %r" % (archive_name, tested, listed))
            elif content not in [run.report for run in group]:
                problems.append("%s holds no run's whole report (%d bytes)" % (archive_name, len(content)))
        elif all(run.served for run in group):
            problems.append("every run of %s was served, yet there is no archive" % tag.decode())
        kept = [run for run in group if not run.served]
        if os.path.islink(report):
            if os.readlink(report) != os.path.join(store.outside, "TARGET"):
                problems.append("%s is a link that no one laid out" % report_name)
        elif os.path.lexists(report):
            left = tree.read(report)
            if not kept:
                problems.append("%s left unpacked though every run of its tag was served" % report_name)
            elif not any(run.report.startswith(left) for run in kept):
                problems.append("%s (%d bytes) is not the start of a kept request's report" % (
                    report_name, len(left)))
    if names:
        problems.append("the output directory holds more: %s" % " ".join(sorted(names)))
    requests = {run.path for run in runs}
    after = snapshot(store.drive, {store.out} | requests)
    if after != before:
        changed = sorted(set(after.items()) ^ set(before.items()))
        problems.append("the drive changed outside the output: %s" % ", ".join(path for path, _ in changed[:5]))
    if snapshot(store.outside, set()) != outside_before:
        problems.append("a file outside the drive changed")
    return problems


def run_seed(reqsrv, zipmove, seed):
    """The problems found, and how many runs were served and killed."""
    rng = random.Random(seed)
    root = tempfile.mkdtemp(prefix="reqsrv-at-once-")
    problems = []
    served = killed = 0
    try:
        store = Store(root, zipmove)
        for round_number in range(ROUNDS):
            # A dead turn stays for the round's runs to take over.
            for name in os.listdir(store.out):
                if name != "!TURN":
                    os.remove(os.path.join(store.out, name))
            runs, kills = plan_round(rng, store, round_number * 100)
            os.symlink(os.path.join(store.outside, "TARGET"), os.path.join(store.out, "!-LNK"))
            for run in runs:
                with open(run.path, "wb") as f:
                    f.write(run.request)
            before = snapshot(store.drive, {store.out} | {run.path for run in runs})
            outside_before = snapshot(store.outside, set())
            for run in runs:
                run.start(reqsrv, store)
            watchers = [threading.Thread(target=kill_while_packing, args=(run, delay, number))
                        for delay, number, run, packing in kills if packing]
            for watcher in watchers:
                watcher.start()
            started = time.monotonic()
            for delay, number, run, packing in kills:
                if not packing:
                    time.sleep(max(0.0, started + delay - time.monotonic()))
                    run.kill(number)
            for watcher in watchers:
                watcher.join()
            found = check_round(store, runs, before, outside_before)
            problems += ["round %d: %s" % (round_number + 1, problem) for problem in found]
            served += sum(1 for run in runs if run.served)
            killed += sum(1 for run in runs if run.signal is not None)
            for run in runs:
                if os.path.exists(run.path):
                    os.remove(run.path)
    finally:
        tree.remove(root)
    return problems, served, killed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reqsrv", required=True)
    parser.add_argument("--zipmove", required=True)
    parser.add_argument("--seed", type=int, action="append", help="run these seeds alone")
    options = parser.parse_args()
    seeds = options.seed or [FIXED_SEED, random.SystemRandom().randrange(1 << 30)]
    failed = 0
    for seed in seeds:
        print("     seed %d ..." % seed, flush=True)
        problems, served, killed = run_seed(os.path.abspath(options.reqsrv), os.path.abspath(options.zipmove), seed)
        name = "seed %d: %d runs served, %d killed" % (seed, served, killed)
        if problems:
            failed += 1
            print("FAIL %s" % name)
            for problem in problems:
                print("    " + problem)
        else:
            print("ok   %s" % name)
    print("%d passed, %d failed" % (len(seeds) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
