#!/usr/bin/env python3
"""The turn between nodes: three DOSBox instances on one host folder and a
host run beside them serve requests of one requester tag at once, each a
node of one store (its own INIT.SRV naming the same store and C:\\OUT\\).
Each node takes the output directory's turn, runs the request server in
it and copies the archive it left to a name of its own before it gives
the turn back: on DOS with TURNCOPY.EXE, on the host with zipmove --turn.
After the round every copy holds exactly its own request's whole report,
every request is erased, every run ended 0, and the output directory holds
the last archive alone: no temporary file, no turn. Each round starts with
the turn of a DOS node that died holding it, which the first node to see
it takes over once it has seen it for REQSRV_TURN_AGE seconds. One fixed
seed and one new one, each printed, so that a failure can be run again
with --seed."""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "scenarios"))

from dosbox_run import DosCommand, run_dos_commands  # noqa: E402
from report_bytes import entry, request, settings  # noqa: E402
import tree  # noqa: E402

FIXED_SEED = 24
DOS_NODES = ["NODE1", "NODE2", "NODE3"]
HOST_NODE = "NODEH"
REQUESTS_PER_NODE = 4
NUMBERS = list(range(11, 18))
# How long a node waits for a dead DOS node's turn before it takes it over;
# a live one's runs beat while they read and pack.
TURN_AGE = "10"


def message_lines(number):
    return [b"viesti %06d rivi %04d " % (number, i) + b"\x84\x94" * (i % 30) for i in range(300)]


class Store:
    def __init__(self, root, zipmove_dos, zipmove_host):
        self.root = root
        for number in NUMBERS:
            self.write("MSG/MAIL%d/M_%06d.MES" % (number % 10, number),
                       b"R: vastaus\r\n" + b"".join(line + b"\r\n" for line in message_lines(number)))
        for node in DOS_NODES + [HOST_NODE]:
            self.write(node + "/INIT.SRV", settings())
        for folder in ("OUT", "GOT"):
            os.makedirs(os.path.join(root, folder))
        os.makedirs(os.path.join(root, "UTIL"))
        shutil.copy(zipmove_dos, os.path.join(root, "UTIL", "PKZIP.EXE"))
        os.makedirs(os.path.join(root, "HOSTUTIL"))
        shutil.copy(zipmove_host, os.path.join(root, "HOSTUTIL", "PKZIP.EXE"))

    def write(self, name, content):
        tree.write_file(self.root, name, content)


class Request:
    def __init__(self, node, index, numbers):
        self.node = node
        self.name = "R%d.TXT" % index
        self.copy = "%s_%d.ZIP" % (node[-1], index)
        self.content = request(first_line=b"KAYTTAJA <@SAME", numbers=b" ".join(b"%d" % n for n in numbers))
        self.report = b"".join(entry(b"%06d" % n, *message_lines(n)) for n in numbers)
        self.code = None


def dos_node(store, requests, programs, outcomes):
    commands = [DosCommand(store.root, "Y:\\TURNCOPY.EXE C:\\OUT\\ C:\\OUT\\!-SAME.ZIP C:\\GOT\\%s Y:\\REQSRV.EXE %s"
                           % (r.copy, r.name), r.node, {"PATH": "C:\\UTIL", "REQSRV_TURN_AGE": TURN_AGE})
                for r in requests]
    outcomes.extend(run_dos_commands(commands, time_limit=180, programs=programs))


def host_node(store, requests, reqsrv, zipmove, rng_delays):
    cwd = os.path.join(store.root, HOST_NODE)
    script = '"$0" "$1" && /bin/cp ../OUT/!-SAME.* "../GOT/$2"'
    for r, delay in zip(requests, rng_delays):
        time.sleep(delay)
        done = subprocess.run([zipmove, "--turn", "C:\\OUT\\", "/bin/sh", "-c", script, reqsrv, r.name, r.copy],
                              cwd=cwd, env={"REQSRV_DRIVES": "C=" + store.root, "PATH": "C:\\HOSTUTIL",
                                   "REQSRV_TURN_AGE": TURN_AGE},
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        r.code = done.returncode
        r.said = done.stdout + done.stderr


def run_seed(options, seed):
    rng = random.Random(seed)
    root = tempfile.mkdtemp(prefix="reqsrv-nodes-")
    problems = []
    try:
        store = Store(root, options.zipmove, options.host_zipmove)
        requests = {}
        for node in DOS_NODES + [HOST_NODE]:
            requests[node] = [Request(node, i, rng.sample(NUMBERS, rng.randint(1, 3)))
                              for i in range(1, REQUESTS_PER_NODE + 1)]
            for r in requests[node]:
                store.write(node + "/" + r.name, r.content)
        # A DOS node died holding the turn.
        store.write("OUT/!TURN/WHO", b"0123456789ABCDEF DOS\r\n")
        programs = {"REQSRV.EXE": options.reqsrv, "TURNCOPY.EXE": options.turn_copy}
        outcomes = {node: [] for node in DOS_NODES}
        # The host's runs spread over the time the DOS nodes run.
        delays = [rng.uniform(0.2, 1.5) for _ in range(REQUESTS_PER_NODE)]
        threads = [threading.Thread(target=dos_node, args=(store, requests[node], programs, outcomes[node]))
                   for node in DOS_NODES]
        threads.append(threading.Thread(target=host_node, args=(
            store, requests[HOST_NODE], options.host_reqsrv, options.host_zipmove, delays)))
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        for node in DOS_NODES:
            for r, outcome in zip(requests[node], outcomes[node] or [None] * REQUESTS_PER_NODE):
                r.code = None if outcome is None else outcome.exit_code
                r.said = b"" if outcome is None else outcome.output
        for node, group in requests.items():
            for r in group:
                where = "%s %s" % (node, r.name)
                if r.code != 0:
                    problems.append("%s: the node's step ended %r showing %r" % (where, r.code, r.said))
                if os.path.exists(os.path.join(root, node, r.name)):
                    problems.append("%s: the request is still there" % where)
                copy = os.path.join(root, "GOT", r.copy)
                if not os.path.exists(copy):
                    problems.append("%s: no answer was copied" % where)
                    continue
                try:
                    with zipfile.ZipFile(copy) as archive:
                        names = archive.namelist()
                        content = archive.read(names[0]) if len(names) == 1 else None
                        tested = archive.testzip()
                except zipfile.BadZipFile as error:
                    problems.append("%s: the answer is no archive (%s)" % (where, error))
                    continue
                if len(names) != 1 or names[0].upper() != "!-SAME" or tested is not None:
                    problems.append("%s: the answer holds %r" % (where, names))
                elif content != r.report:
                    owner = ["%s %s" % (o.node, o.name) for g in requests.values() for o in g if o.report == content]
                    problems.append("%s: the answer holds %s (%d bytes), not its own report (%d bytes)"
                                    % (where, "the report of " + " ".join(owner) if owner else "no whole report",
                                       len(content), len(r.report)))
        left = sorted(os.listdir(os.path.join(root, "OUT")))
        if [name.upper() for name in left] != ["!-SAME.ZIP"]:
            problems.append("OUT holds %r, wanted the last archive alone" % left)
    finally:
        tree.remove(root)
    return problems


def tokens_differ(turn_tokens):
    """A node that takes its turns one after another, within a tick of the
    clock, gives each a token of its own: one token twice would look to the
    other nodes like one holder that never ends, whose turn they then take
    over while it is alive."""
    scratch = tempfile.mkdtemp(prefix="reqsrv-dostokens-")
    try:
        os.makedirs(os.path.join(scratch, "OUT"))
        outcome = run_dos_commands([DosCommand(scratch, "Y:\\TURNTOKS.EXE C:\\OUT\\")], time_limit=60,
                                   programs={"TURNTOKS.EXE": turn_tokens})[0]
        tokens = (outcome.output or b"").split()
        problems = []
        if outcome.exit_code != 0 or len(tokens) != 8:
            problems.append("TURNTOKS ended %r with %r" % (outcome.exit_code, outcome.output))
        elif len(set(tokens)) != len(tokens):
            problems.append("turns one after another share tokens: %s" % b" ".join(tokens).decode())
        if os.listdir(os.path.join(scratch, "OUT")):
            problems.append("OUT holds %r after the turns" % os.listdir(os.path.join(scratch, "OUT")))
    finally:
        tree.remove(scratch)
    for problem in problems:
        print("FAIL " + problem)
    if not problems:
        print("ok   eight turns taken one after another have eight tokens")
    return not problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reqsrv", required=True)
    parser.add_argument("--zipmove", required=True)
    parser.add_argument("--turn-copy", required=True)
    parser.add_argument("--turn-tokens", required=True)
    parser.add_argument("--host-reqsrv", required=True)
    parser.add_argument("--host-zipmove", required=True)
    parser.add_argument("--seed", type=int, action="append", help="run these seeds alone")
    options = parser.parse_args()
    for name in ("reqsrv", "zipmove", "turn_copy", "turn_tokens", "host_reqsrv", "host_zipmove"):
        setattr(options, name, os.path.abspath(getattr(options, name)))
    seeds = options.seed or [FIXED_SEED, random.SystemRandom().randrange(1 << 30)]
    failed = 0 if tokens_differ(options.turn_tokens) else 1
    for seed in seeds:
        print("     seed %d ..." % seed, flush=True)
        problems = run_seed(options, seed)
        count = (len(DOS_NODES) + 1) * REQUESTS_PER_NODE
        if problems:
            failed += 1
            print("FAIL seed %d: %d requests of one tag on %d DOS nodes and the host" % (seed, count, len(DOS_NODES)))
            for problem in problems:
                print("    " + problem)
        else:
            print("ok   seed %d: %d requests of one tag on %d DOS nodes and the host" % (seed, count, len(DOS_NODES)))
    print("%d passed, %d failed" % (len(seeds) + 1 - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
