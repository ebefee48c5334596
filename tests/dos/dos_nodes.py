#!/usr/bin/env python3
"""Several nodes on one store at once: DOSBox instances that mount one host
folder as C:, each with its own INIT.SRV naming the same message store and
C:\\OUT\\, serve one shared C:\\IN with SERVEREQ.EXE, beside a Linux node
(serve-requests over the same folders, with the host reqsrv and zipmove).
Requests come in batches, of one tag and of many, each with its own list
of messages so that every report differs; now and then a DOSBox instance is killed and another
started in its place. After the round one node serves what is left.

The invariant, whatever the timing: every request is in IN, unchanged; or
in a folder of OUTBOX named after it that holds exactly its own answer
(the archive !-TAG.ZIP whose one entry is the report expected for that
request, or the report unpacked), the request itself gone; or in a folder
of FAILED named after it. No request is answered twice, no answer is lost
or another's, and OUT holds nothing at the end: a packer's temporary file
left by a node killed while it packed goes to FAILED with its request.
The seed is printed; give it again with --seed to replay a round's
choices.
"""

import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "scenarios"))

import dosbox_run  # noqa: E402
from dosbox_run import DosCommand  # noqa: E402
import report_bytes  # noqa: E402

SERVE_LINE = "C:\\UTIL\\SERVEREQ.EXE C:\\IN C:\\FAILED C:\\OUT C:\\OUTBOX"
MESSAGES = 40
SAME_TAG = "SAME"


def message_lines(number):
    # An R: line, which the report leaves out, and lines that name the
    # message: enough of them that a run takes a while to pack, so that a
    # kill finds runs under way.
    return [b"From: node test", b"R: routed", b"Message %d" % number] + [
        b"line %d of message %d: %s" % (line, number, b"abcdefghij"[line % 10:] * 3) for line in range(400)]


def expected_report(numbers):
    report = b""
    for number in numbers:
        padded = b"%06d" % number
        if 1 <= number <= MESSAGES:
            report += report_bytes.entry(padded, *[line for line in message_lines(number)
                                                  if not line.startswith(b"R:")])
        else:
            report += report_bytes.notice(padded)
    return report


class Store:
    """The shared folder, its requests and what each should get."""

    def __init__(self, root, programs):
        self.root = root
        self.requests = {}  # name: (tag, numbers, bytes)
        for number in range(1, MESSAGES + 1):
            folder = os.path.join(root, "MSG", "mail%d" % (number % 10))
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "M_%06d.MES" % number), "wb") as f:
                f.write(b"".join(line + b"\r\n" for line in message_lines(number)))
        for folder in ("IN", "OUT", "FAILED", "OUTBOX", "UTIL"):
            os.makedirs(os.path.join(root, folder))
        for name, path in programs.items():
            shutil.copy(path, os.path.join(root, "UTIL", name))

    def node_folder(self, node):
        folder = os.path.join(self.root, "NODE%d" % node)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "INIT.SRV"), "wb") as f:
            f.write(report_bytes.settings(b"C:\\MSG\\", b"C:\\OUT\\"))
        return folder

    def add_requests(self, rng, count, same_share):
        for _ in range(count):
            name = "R%03d.TXT" % len(self.requests)
            tag = SAME_TAG if rng.random() < same_share else "T%03d" % len(self.requests)
            # A list of its own: the request's number first, then others,
            # some of them missing from the store.
            numbers = [len(self.requests) % MESSAGES + 1] + rng.sample(range(1, MESSAGES + 8), rng.randint(1, 4))
            text = report_bytes.request(b"Node Tester <@" + tag.encode(), b" ".join(b"%d" % n for n in numbers))
            self.requests[name] = (tag, numbers, text)
            temporary = os.path.join(self.root, name + ".part")
            with open(temporary, "wb") as f:
                f.write(text)
            os.rename(temporary, os.path.join(self.root, "IN", name))


class DosNode:
    """One DOSBox instance after another, each serving IN a few times."""

    def __init__(self, store, node, time_limit, turn_age):
        self.store = store
        self.turn_age = turn_age
        self.node = node
        self.time_limit = time_limit
        store.node_folder(node)
        self.process = None
        self.scratch = None
        self.started = 0.0
        self.outcomes = []

    def start(self, passes):
        self.scratch = tempfile.mkdtemp(prefix="reqsrv-node-")
        home = os.path.join(self.scratch, "home")
        results = os.path.join(self.scratch, "results")
        os.makedirs(home)
        os.makedirs(results)
        commands = [DosCommand(drive_c=self.store.root, line=SERVE_LINE, directory="NODE%d" % self.node,
                               environment={"PATH": "C:\\UTIL", "REQSRV_TURN_AGE": str(self.turn_age)})
                    for _ in range(passes)]
        folders = [os.path.abspath(self.store.root)] * passes
        with open(os.path.join(results, "RUN.BAT"), "wb") as f:
            f.write(("\r\n".join(dosbox_run.batch_file(commands, folders)) + "\r\n").encode("cp437"))
        configuration = os.path.join(self.scratch, "dosbox.conf")
        with open(configuration, "w") as f:
            f.write(dosbox_run.configuration_text(results))
        environment = dict(os.environ, HOME=home, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        self.passes = passes
        self.log = open(os.path.join(self.scratch, "dosbox.log"), "wb")
        self.process = subprocess.Popen([dosbox_run.DOSBOX, "-conf", configuration, "-exit"], env=environment,
                                        stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
                                        start_new_session=True)
        self.started = time.monotonic()

    def running(self):
        return self.process is not None and self.process.poll() is None

    def kill(self):
        if self.process is not None and self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
        self.finish(killed=True)

    def finish(self, killed=False):
        if self.process is None:
            return
        if self.process.poll() is None and not killed and time.monotonic() - self.started > self.time_limit:
            os.killpg(self.process.pid, signal.SIGKILL)
            killed = True
        self.process.wait()
        self.log.close()
        results = os.path.join(self.scratch, "results")
        for index in range(self.passes):
            outcome = dosbox_run._read_outcome(results, index)
            if outcome.exit_code is not None:
                self.outcomes.append((self.node, outcome.exit_code, outcome.output or b""))
        self.outcomes.append((self.node, "killed" if killed else "ended", b""))
        shutil.rmtree(self.scratch, ignore_errors=True)
        self.process = None


class LinuxNode:
    """The Linux node: serve-requests, as a sysop runs it, started now and
    then over the same four folders; its runs take the turn on C:\\OUT that
    every node takes, and it finishes what a DOS node that ended left."""

    def __init__(self, store, serve_requests, host_reqsrv, host_zipmove, turn_age):
        self.store = store
        self.serve_requests = serve_requests
        self.folder = store.node_folder(9)
        programs = os.path.join(store.root, "..", "linux-bin")
        os.makedirs(programs, exist_ok=True)
        for name, path in (("reqsrv", host_reqsrv), ("zipmove", host_zipmove)):
            os.symlink(path, os.path.join(programs, name))
        self.environment = dict(os.environ, REQSRV_DRIVES="C=" + store.root, REQSRV_TURN_AGE=str(turn_age),
                                PATH=programs + os.pathsep + os.environ.get("PATH", ""))
        self.process = None
        self.runs = 0
        self.outcomes = []

    def start(self):
        self.errors = tempfile.TemporaryFile()
        folders = [os.path.join(self.store.root, name) for name in ("IN", "FAILED", "OUT", "OUTBOX")]
        self.process = subprocess.Popen([self.serve_requests] + folders, cwd=self.folder, env=self.environment,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self.errors)
        self.runs += 1

    def running(self):
        return self.process is not None and self.process.poll() is None

    def finish(self, time_limit=None):
        if self.process is None:
            return
        try:
            code = self.process.wait(timeout=time_limit)
        except subprocess.TimeoutExpired:
            self.process.kill()
            code = "killed, still running after %s s" % time_limit
            self.process.wait()
        self.errors.seek(0)
        self.outcomes.append(("L", code, self.errors.read()))
        self.errors.close()
        self.process = None


def request_of(folder_name, requests):
    """The request a folder of OUTBOX or FAILED was named after: the name
    itself, or with a number in place of its extension or behind it."""
    if folder_name in requests:
        return folder_name
    base = folder_name.split(".")[0]
    for name in requests:
        if name.split(".")[0] == base:
            return name
    return None


def check(store):
    problems = []
    requests = store.requests
    seen = {name: [] for name in requests}
    root = store.root
    for name in os.listdir(os.path.join(root, "IN")):
        if name not in requests:
            problems.append("IN holds %s, which is no request" % name)
            continue
        with open(os.path.join(root, "IN", name), "rb") as f:
            if f.read() != requests[name][2]:
                problems.append("IN\\%s is not the request as it was put there" % name)
        seen[name].append("waiting in IN")
    for folder in sorted(os.listdir(os.path.join(root, "OUTBOX"))):
        path = os.path.join(root, "OUTBOX", folder)
        entries = sorted(os.listdir(path))
        if not entries:
            continue  # a claim cut short before its request moved in
        name = request_of(folder, requests)
        if name is None:
            problems.append("OUTBOX\\%s is named after no request: %r" % (folder, entries))
            continue
        tag, numbers, _ = requests[name]
        if name in entries:
            problems.append("OUTBOX\\%s still holds its request, not served: %r" % (folder, entries))
            continue
        answers = [e for e in entries if e.upper() in ("!-%s.ZIP" % tag, "!-%s" % tag)]
        if entries != answers or len(answers) != 1:
            problems.append("OUTBOX\\%s holds %r, not exactly the answer of %s (tag %s)" % (folder, entries, name, tag))
            continue
        answer = os.path.join(path, answers[0])
        if answers[0].upper().endswith(".ZIP"):
            try:
                with zipfile.ZipFile(answer) as archive:
                    listed = archive.namelist()
                    report = archive.read(listed[0]) if len(listed) == 1 else None
            except (zipfile.BadZipFile, OSError) as error:
                problems.append("OUTBOX\\%s\\%s is no archive: %s" % (folder, answers[0], error))
                continue
            if report is None:
                problems.append("OUTBOX\\%s\\%s holds %r, not one report" % (folder, answers[0], listed))
                continue
        else:
            with open(answer, "rb") as f:
                report = f.read()
        if report != expected_report(numbers):
            problems.append("OUTBOX\\%s holds a report that is not %s's own (%d bytes, %d expected)"
                            % (folder, name, len(report), len(expected_report(numbers))))
            continue
        seen[name].append("answered in OUTBOX\\%s" % folder)
    for folder in sorted(os.listdir(os.path.join(root, "FAILED"))):
        name = request_of(folder, requests)
        entries = os.listdir(os.path.join(root, "FAILED", folder))
        # What a run cut short left, moved there before its request, which
        # a node that ended in between leaves for the next one to move.
        if name is not None and name not in entries and all(e.startswith("!-") for e in entries):
            continue
        if name is None or name not in entries:
            problems.append("FAILED\\%s holds %r, no request of its name" % (folder, entries))
            continue
        seen[name].append("failed in FAILED\\%s" % folder)
    for name, places in sorted(seen.items()):
        if not places:
            problems.append("%s is lost: neither in IN, answered in OUTBOX nor in FAILED" % name)
        elif len(places) > 1:
            problems.append("%s is in more than one place: %s" % (name, ", ".join(places)))
    left = sorted(os.listdir(os.path.join(root, "OUT")))
    if left:
        problems.append("OUT still holds %r" % left)
    counts = {}
    for places in seen.values():
        kind = places[0].split()[0] if places else "lost"
        counts[kind] = counts.get(kind, 0) + 1
    return problems, counts


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reqsrv", required=True)
    parser.add_argument("--zipmove", required=True)
    parser.add_argument("--servereq", required=True)
    parser.add_argument("--host-reqsrv")
    parser.add_argument("--host-zipmove")
    parser.add_argument("--serve-requests", help="the Linux node's script")
    parser.add_argument("--seed", type=int)
    parser.add_argument("--nodes", type=int, default=3)
    parser.add_argument("--round", type=float, default=45.0, help="seconds of serving and killing")
    parser.add_argument("--time-limit", type=float, default=60.0, help="for each DOSBox start")
    parser.add_argument("--final-limit", type=float, default=180.0,
                        help="seconds for the last node to serve what is left")
    parser.add_argument("--keep", help="copy the store here at the end")
    # A killed node's turn is taken over after this many seconds: short, so
    # that a round sees takeovers, but longer than the steps of a live
    # node's turn in which nothing beats (a claim, a hand-on) on a machine
    # loaded with the whole suite.
    parser.add_argument("--turn-age", type=int, default=20)
    options = parser.parse_args()
    for name in ("host_reqsrv", "host_zipmove"):
        if getattr(options, name) is not None:
            setattr(options, name, os.path.abspath(getattr(options, name)))
    seed = options.seed if options.seed is not None else random.SystemRandom().randrange(1 << 32)
    print("seed %d" % seed, flush=True)
    rng = random.Random(seed)
    scratch = tempfile.mkdtemp(prefix="reqsrv-nodes-")
    nodes = []
    try:
        store = Store(os.path.join(scratch, "STORE"), {"REQSRV.EXE": options.reqsrv, "PKZIP.EXE": options.zipmove,
                                                      "SERVEREQ.EXE": options.servereq})
        nodes = [DosNode(store, node + 1, options.time_limit, options.turn_age) for node in range(options.nodes)]
        linux = None
        if options.host_reqsrv and options.host_zipmove and options.serve_requests:
            linux = LinuxNode(store, os.path.abspath(options.serve_requests), options.host_reqsrv,
                              options.host_zipmove, options.turn_age)
        # Batches all through the round: of one tag, of many tags, mixed.
        batches = [(10, [1.0, 0.0, 0.5][index % 3]) for index in range(8)]
        store.add_requests(rng, *batches.pop(0))
        kills = 0
        # Kills that found a request being served (by any node).
        kills_serving = 0
        end = time.monotonic() + options.round
        next_kill = time.monotonic() + rng.uniform(0.7, 2.5)
        next_batch = time.monotonic() + options.round / 10
        while time.monotonic() < end:
            for node in nodes:
                if not node.running():
                    node.finish()
                    node.start(rng.randint(1, 3))
            if time.monotonic() >= next_kill:
                victim = rng.choice(nodes)
                victim.kill()
                kills += 1
                if os.path.exists(os.path.join(store.root, "OUT", "SERVEREQ.NOW")):
                    kills_serving += 1
                victim.start(rng.randint(1, 3))
                next_kill = time.monotonic() + rng.uniform(0.7, 2.5)
            if batches and time.monotonic() >= next_batch:
                store.add_requests(rng, *batches.pop(0))
                next_batch = time.monotonic() + options.round / 10
            if linux and not linux.running():
                linux.finish()
                if rng.random() < 0.3:
                    linux.start()
            time.sleep(0.2)
        for node in nodes:
            node.finish()
        if linux:
            linux.finish(options.time_limit)
        # One node, not killed by the round, serves what is left and
        # finishes what the killed ones left half done; on a slow machine a
        # start that runs out of time is followed by another, which finishes
        # its half-done request in turn.
        last = nodes[0]
        end = time.monotonic() + options.final_limit
        while time.monotonic() < end:
            last.start(1)
            while last.running() and time.monotonic() - last.started < options.time_limit:
                time.sleep(0.2)
            last.finish()
            if not os.listdir(os.path.join(store.root, "IN")) and not os.listdir(os.path.join(store.root, "OUT")):
                break
        problems, counts = check(store)
        outcomes = [outcome for node in nodes for outcome in node.outcomes] + (linux.outcomes if linux else [])
        for node, code, output in outcomes:
            if code not in (0, 1, "ended", "killed"):
                problems.append("node %s could not go on (%s): %r" % (node, code, output))
        print("%d requests: %s; %d DOSBox starts killed, %d of them while a request was being served; "
              "%d runs of serve-requests; exit codes %s"
              % (len(store.requests), ", ".join("%s %d" % item for item in sorted(counts.items())), kills,
                 kills_serving, linux.runs if linux else 0, sorted(set(str(o[1]) for o in outcomes))))
        for node, code, output in outcomes:
            if output:
                print("node %s (%s): %s" % (node, code, output.decode("cp437").strip()))
        if options.keep:
            shutil.copytree(store.root, options.keep)
        for problem in problems:
            print("FAIL " + problem)
        print("seed %d: %d problems" % (seed, len(problems)))
        return 1 if problems else 0
    finally:
        for node in nodes:
            if node.running():
                node.kill()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
