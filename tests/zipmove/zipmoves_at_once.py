#!/usr/bin/env python3
"""zipmoves at once on one archive, some of them killed: after each round
the archive passes unzip -t, a file is gone only when its entry is in the
archive with its exact bytes, earlier entries stay, and only a run killed
outright (SIGKILL) may leave a temporary file. Also the turn a parent hands
down: a run started with the locked directory's descriptor goes on at once,
one without it waits for the lock."""

import argparse
import fcntl
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

ZIPMOVE = None
SEEDS = []
ROUNDS = 25


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def random_data(rng):
    size = rng.choice([0, 1, rng.randrange(2, 2000), rng.randrange(2000, 60000)])
    if rng.random() < 0.5:
        return rng.randbytes(size)
    words = [b"report", b"message", b"line", b"\r\n", b"area", b"from", b"to"]
    data = b" ".join(rng.choice(words) for _ in range(size // 5 + 1))
    return data[:size]


class Folder(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="zipmove-at-once-")

    def tearDown(self):
        shutil.rmtree(self.root)

    def start(self, *words, **options):
        return subprocess.Popen([ZIPMOVE, *words], cwd=self.root, env={"REQSRV_DRIVES": "C=" + self.root},
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **options)

    def entries(self):
        with zipfile.ZipFile(os.path.join(self.root, "A.zip")) as z:
            return {info.filename: z.read(info) for info in z.infolist()}

    def assert_unzip_accepts(self):
        done = subprocess.run(["/usr/bin/unzip", "-t", os.path.join(self.root, "A.zip")], capture_output=True)
        self.assertEqual(done.returncode, 0, done.stdout.decode(errors="replace"))


class AtOnce(Folder):
    def round(self, rng, number, stored):
        """One round; stored holds every entry the archive must keep."""
        count = rng.randrange(2, 7)
        # Names may come again, in another case, to replace an entry.
        names = ["R%d" % rng.randrange(1, 15) for _ in range(count)]
        names = [name if rng.random() < 0.7 else name.lower() for name in dict.fromkeys(names)]
        files = {}
        for name in names:
            files[name] = random_data(rng)
            with open(os.path.join(self.root, name), "wb") as f:
                f.write(files[name])
        runs = {name: self.start("-m", "A", name) for name in names}
        killed = {}
        for name in names:
            if rng.random() < 0.4:
                killed[name] = rng.choice([signal.SIGKILL, signal.SIGTERM])
        time.sleep(rng.random() * 0.004)
        for name, sent in killed.items():
            time.sleep(rng.random() * 0.003)
            runs[name].send_signal(sent)
        codes = {name: run.wait(timeout=60) for name, run in runs.items()}
        outputs = {name: run.stdout.read() for name, run in runs.items()}
        for run in runs.values():
            run.stdout.close()

        where = "round %d" % number
        left = set(os.listdir(self.root))
        temporaries = {name for name in left if name.startswith("A.$")}
        hard_killed = sum(1 for name in names if codes[name] == -signal.SIGKILL)
        self.assertLessEqual(len(temporaries), hard_killed, (where, temporaries, codes))
        # Only a run killed outright leaves its turn, for the next to take over.
        if "!TURN" in left:
            self.assertGreater(hard_killed, 0, (where, codes))
            left.discard("!TURN")
        self.assertEqual(left - temporaries - set(names) - {"A.zip"}, set(), where)
        self.assertTrue("A.zip" in left or not stored, where)
        if "A.zip" in left:
            self.assert_unzip_accepts()
            entries = self.entries()
        else:
            entries = {}
        # Entries are matched ignoring case, as zipmove replaces them.
        by_key = {name.upper(): (name, data) for name, data in entries.items()}
        self.assertEqual(len(by_key), len(entries), where)
        for name in names:
            removed = name not in left
            if removed or codes[name] == 0:
                self.assertTrue(removed, (where, name, codes[name], outputs[name]))
                self.assertEqual(by_key.get(name.upper()), (name, files[name]), (where, name, codes[name]))
                stored[name.upper()] = (name, files[name])
            elif codes[name] > 0:
                self.assertTrue(outputs[name].endswith(b"\r\n"), (where, name, codes[name], outputs[name]))
            else:
                self.assertIn(-codes[name], (signal.SIGKILL, signal.SIGTERM), where)
        for key, (name, data) in stored.items():
            # An entry stays until a later run of its name has stored its own.
            self.assertIn(key, by_key, (where, name))
            if by_key[key] != (name, data):
                self.assertIn(by_key[key][0], names, (where, name))
                stored[key] = by_key[key]
        # The operator clears what was left, as after a crash.
        for name in temporaries | (set(names) & left):
            os.remove(os.path.join(self.root, name))

    def test_rounds(self):
        for seed in SEEDS:
            with self.subTest(seed=seed):
                print("zipmoves at once: seed %d" % seed, flush=True)
                self.tearDown()
                self.setUp()
                rng = random.Random(seed)
                stored = {}
                for number in range(ROUNDS):
                    self.round(rng, number, stored)


class AlwaysThere(Folder):
    """While runs one after the other replace the archive, its name names a
    whole archive at every moment: a watcher that opens it all along never
    misses it."""

    def test_archive_name_never_missing(self):
        archive = os.path.join(self.root, "A.zip")
        with open(os.path.join(self.root, "r0"), "wb") as f:
            f.write(b"first")
        self.assertEqual(subprocess.run([ZIPMOVE, "-m", "A", "r0"], cwd=self.root,
                                        env={"REQSRV_DRIVES": "C=" + self.root}).returncode, 0)
        watcher = subprocess.Popen([sys.executable, "-c", WATCHER, archive], stdout=subprocess.PIPE)
        try:
            for number in range(1, 150):
                name = "r%d" % number
                with open(os.path.join(self.root, name), "wb") as f:
                    f.write(b"report %d" % number)
                self.assertEqual(subprocess.run([ZIPMOVE, "-m", "A", name], cwd=self.root,
                                                env={"REQSRV_DRIVES": "C=" + self.root}).returncode, 0)
        finally:
            watcher.terminate()
        missed = watcher.communicate()[0]
        self.assertEqual(missed, b"", "the archive was missing %s times" % missed.decode())
        self.assertEqual(len(self.entries()), 150)


# Stats the archive as fast as it can until stopped, and prints how often it
# was not there.
WATCHER = """
import os, signal, sys
missed = 0
def stop(*_):
    if missed:
        print(missed)
    sys.exit(0)
signal.signal(signal.SIGTERM, stop)
while True:
    try:
        os.stat(sys.argv[1])
    except FileNotFoundError:
        missed += 1
"""


class HandedTurn(Folder):
    """The parent's lock on the archive's directory is the packer's turn."""

    def lock_directory(self):
        descriptor = os.open(self.root, os.O_RDONLY | os.O_DIRECTORY)
        fcntl.flock(descriptor, fcntl.LOCK_EX)
        return descriptor

    def test_inherited_descriptor_goes_on_other_runs_wait(self):
        for name in ("r1", "r2"):
            with open(os.path.join(self.root, name), "wb") as f:
                f.write(name.encode() * 100)
        descriptor = self.lock_directory()
        try:
            child = self.start("-m", "A", "r1", pass_fds=(descriptor,))
            self.assertEqual(child.wait(timeout=20), 0)
            child.stdout.close()
            other = self.start("-m", "A", "r2")
            time.sleep(0.5)
            self.assertIsNone(other.poll())
            self.assertEqual(sorted(self.entries()), ["r1"])
        finally:
            os.close(descriptor)
        self.assertEqual(other.wait(timeout=20), 0)
        other.stdout.close()
        self.assertEqual(self.entries(), {"r1": b"r1" * 100, "r2": b"r2" * 100})
        self.assertEqual(sorted(os.listdir(self.root)), ["A.zip"])

    def test_break_while_waiting(self):
        with open(os.path.join(self.root, "r1"), "wb") as f:
            f.write(b"kept")
        descriptor = self.lock_directory()
        try:
            waiting = self.start("-m", "A", "r1")
            time.sleep(0.3)
            waiting.send_signal(signal.SIGTERM)
            self.assertEqual(waiting.wait(timeout=20), -signal.SIGTERM)
            waiting.stdout.close()
        finally:
            os.close(descriptor)
        self.assertEqual(sorted(os.listdir(self.root)), ["r1"])


def main():
    global ZIPMOVE, SEEDS
    parser = argparse.ArgumentParser()
    parser.add_argument("--zipmove", required=True)
    parser.add_argument("--seed", type=int, action="append",
                        help="the seeds to run (default: 1 and a new one)")
    args, rest = parser.parse_known_args()
    ZIPMOVE = os.path.abspath(args.zipmove)
    SEEDS = args.seed or [1, random.SystemRandom().randrange(1 << 32)]
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)


if __name__ == "__main__":
    main()
