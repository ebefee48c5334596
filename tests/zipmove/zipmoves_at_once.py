#!/usr/bin/env python3
"""zipmoves at once on one archive, some of them killed: after each round
the archive passes unzip -t, a file is gone only when its entry is in the
archive with its exact bytes, earlier entries stay, and only a run killed
outright (SIGKILL) may leave a temporary file or its turn. Also the turn a
parent hands down: a run started with the locked directory's descriptor,
on any number, goes on at once, one without it waits; a descriptor search
that fails never makes a run wait on its own parent; a dead holder's turn
is taken over with a line saying so; a turn named but not found ends the
run with 8; and zipmove --turn runs a command inside the turn."""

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
FAULTS = None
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
        # A turn left by a run killed outright in an earlier round stays when
        # every run of this one is stopped before it takes that turn over.
        turn_before = os.path.lexists(os.path.join(self.root, "!TURN"))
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
            self.assertTrue(hard_killed > 0 or turn_before, (where, codes))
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


def boot_id():
    with open("/proc/sys/kernel/random/boot_id") as f:
        return f.read().strip()


def dead_pid():
    """The number of a process that has ended and been reaped."""
    child = subprocess.Popen(["true"])
    child.wait()
    return child.pid


class TurnFolder(Folder):
    """A folder to take turns in, and runs started in it."""

    def write_file(self, name, data):
        with open(os.path.join(self.root, name), "wb") as f:
            f.write(data)

    def lock_directory(self):
        descriptor = os.open(self.root, os.O_RDONLY | os.O_DIRECTORY)
        fcntl.flock(descriptor, fcntl.LOCK_EX)
        return descriptor

    def begin(self, *words, env=None, program=None, **options):
        full = {"REQSRV_DRIVES": "C=" + self.root}
        full.update(env or {})
        options.setdefault("stdout", subprocess.PIPE)
        options.setdefault("stderr", subprocess.PIPE)
        return subprocess.Popen([program or ZIPMOVE, *words], cwd=self.root, env=full, **options)

    def lay_turn(self, record):
        os.mkdir(os.path.join(self.root, "!TURN"))
        if record is not None:
            self.write_file("!TURN/WHO", record)



class DescriptorsAndRecords(TurnFolder):
    """Which turn a run finds as its own, and what it does with another's."""

    def test_parent_descriptor_on_any_number(self):
        """A parent that holds the lock and hands its descriptor down as
        standard input, output or error: the run goes on at once."""
        for number in (0, 1, 2):
            with self.subTest(descriptor=number):
                self.tearDown()
                self.setUp()
                self.write_file("r1", b"handed down on %d" % number)
                descriptor = self.lock_directory()
                try:
                    where = {0: "stdin", 1: "stdout", 2: "stderr"}[number]
                    child = self.begin("-m", "A", "r1", **{where: descriptor})
                    out, err = child.communicate(timeout=20)
                    self.assertEqual(child.returncode, 0, (out, err))
                finally:
                    os.close(descriptor)
                self.assertEqual(self.entries(), {"r1": b"handed down on %d" % number})
                self.assertEqual(sorted(os.listdir(self.root)), ["A.zip"])

    def call_log(self, env=None, **options):
        """The calls of a whole run of the fault-injecting build, each as
        its number, function and path, with the options given."""
        log = os.path.join(self.root, "..", os.path.basename(self.root) + ".log")
        env = dict(env or {}, REQSRV_CALL_LOG=log)
        self.write_file("probe", b"probe")
        child = self.begin("probe.zip", "probe", env=env, program=FAULTS, **options)
        child.communicate(timeout=20)
        with open(log) as f:
            calls = [line.split("\t") for line in f.read().splitlines()]
        os.remove(log)
        for name in ("probe.zip", "probe"):
            if os.path.exists(os.path.join(self.root, name)):
                os.remove(os.path.join(self.root, name))
        return calls

    def test_failed_search_never_waits_on_the_parent(self):
        """The search for an inherited descriptor fails while the lock is
        held: a run whose parent holds it ends with 8 at once, one that the
        token tells is inside the turn goes on; a listing that fails is made
        up for by looking at every number from 0. A run that finds the lock
        free searches for nothing."""
        if FAULTS is None:
            self.skipTest("needs the fault-injecting build")
        self.assertNotIn("descriptor search", [call[1] for call in self.call_log()])
        token = "0123456789ABCDEF"
        cases = [
            # (what fails, the token and its record, code)
            ("descriptor search", False, 8),
            ("descriptor search", True, 0),
            ("descriptor list", False, 0),
        ]
        for function, with_token, code in cases:
            with self.subTest(function=function, token=with_token):
                self.tearDown()
                self.setUp()
                env = {"REQSRV_TURN": token} if with_token else {}
                if with_token:
                    self.lay_turn(token.encode() + b" HOST test 1\r\n")
                descriptor = self.lock_directory()
                try:
                    calls = self.call_log(env=env, stdin=descriptor)
                    at = next(int(call[0]) for call in calls if call[1] == function)
                    self.write_file("r1", b"kept or stored")
                    child = self.begin("-m", "A", "r1", program=FAULTS, stdin=descriptor, env=dict(
                        env, REQSRV_FAIL_AT=str(at), REQSRV_FAIL_CODE="5"))
                    out, err = child.communicate(timeout=20)
                finally:
                    os.close(descriptor)
                self.assertEqual(child.returncode, code, (out, err))
                self.assertNotIn(b"Waiting", err)
                turn = ["!TURN"] if with_token else []
                if code == 0:
                    self.assertEqual(self.entries(), {"r1": b"kept or stored"})
                    self.assertEqual(sorted(os.listdir(self.root)), turn + ["A.zip"])
                else:
                    self.assertEqual(sorted(os.listdir(self.root)), turn + ["r1"])
                    self.assertIn(b"turn", out)

    def test_turn_given_back_meanwhile_is_looked_for_again(self):
        """The turn's directory cannot be made because another run holds it,
        and is gone when the run looks at it (given back in between): the run
        tries again and takes it, instead of ending as if it could never."""
        if FAULTS is None:
            self.skipTest("needs the fault-injecting build")
        calls = self.call_log()
        at = next(int(call[0]) for call in calls if call[1] == "make directory" and call[2].endswith("!TURN"))
        self.write_file("r1", b"stored")
        child = self.begin("-m", "A", "r1", program=FAULTS, env={"REQSRV_FAIL_AT": str(at), "REQSRV_FAIL_CODE": "5"})
        out, err = child.communicate(timeout=20)
        self.assertEqual((child.returncode, out), (0, b""), err)
        self.assertEqual(self.entries(), {"r1": b"stored"})
        self.assertEqual(sorted(os.listdir(self.root)), ["A.zip"])

    def test_open_descriptor_of_a_parent_is_not_its_lock(self):
        """A parent that has the folder open but holds no lock: the run takes
        the lock on its own descriptor, and nothing is held once it ended."""
        self.write_file("r1", b"mine")
        descriptor = os.open(self.root, os.O_RDONLY | os.O_DIRECTORY)
        probe = os.open(self.root, os.O_RDONLY | os.O_DIRECTORY)
        try:
            child = self.begin("-m", "A", "r1", stdin=descriptor)
            out, err = child.communicate(timeout=20)
            self.assertEqual((child.returncode, out, err), (0, b"", b""))
            # Free while the parent's descriptor is still open.
            fcntl.flock(probe, fcntl.LOCK_EX | fcntl.LOCK_NB)
        finally:
            os.close(probe)
            os.close(descriptor)
        self.assertEqual(self.entries(), {"r1": b"mine"})

    def test_dead_holder_taken_over(self):
        """A turn left by a holder that died: one of this boot whose process
        is gone is taken over at once; one the run cannot tell about (a DOS
        node, another machine) once the run has seen it for the age; a
        record not whole, or none, for as long (below 10 seconds)."""
        cases = [
            ("host process gone", b"HOST %s %d\r\n" % (boot_id().encode(), dead_pid()), True, False),
            ("DOS node", b"DOS\r\n", True, True),
            ("another boot", b"HOST 00000000-0000-0000-0000-000000000000 1\r\n", True, True),
            ("record not whole", b"HOST", True, True),
            ("no record", None, True, True),
        ]
        for name, holder, said, waits in cases:
            with self.subTest(holder=name):
                self.tearDown()
                self.setUp()
                self.write_file("r1", b"after the dead one")
                self.lay_turn(None if holder is None else b"FEDCBA9876543210 " + holder)
                child = self.begin("-m", "A", "r1", env={"REQSRV_TURN_AGE": "2"})
                if waits:
                    time.sleep(0.5)
                    self.assertIsNone(child.poll(), name)
                out, err = child.communicate(timeout=30)
                self.assertEqual(child.returncode, 0, (out, err))
                self.assertEqual(self.entries(), {"r1": b"after the dead one"})
                self.assertEqual(sorted(os.listdir(self.root)), ["A.zip"])
                lines = err.splitlines()
                if waits:
                    self.assertTrue(lines and lines[0].startswith(b"Waiting for the turn !TURN"), err)
                    lines = lines[1:]
                if said:
                    self.assertEqual(len(lines), 1, err)
                    self.assertTrue(lines[0].startswith(b"Taking over the dead turn !TURN"), err)
                else:
                    self.assertEqual(lines, [], err)

    def test_turn_named_but_not_found(self):
        """Started inside a turn that the archive's folder does not hold: no
        turn there, or another's. The run ends with 8 and touches nothing."""
        for name, record in [("no turn", None), ("another's", b"FEDCBA9876543210 DOS\r\n")]:
            with self.subTest(case=name):
                self.tearDown()
                self.setUp()
                self.write_file("r1", b"not packed")
                if record is not None:
                    self.lay_turn(record)
                child = self.begin("-m", "A", "r1", env={"REQSRV_TURN": "0123456789ABCDEF"})
                out, err = child.communicate(timeout=20)
                self.assertEqual(child.returncode, 8, (out, err))
                self.assertEqual(out, b"zipmove: started inside a turn that its folder does not hold: A.zip\r\n")
                expected = ["!TURN", "r1"] if record is not None else ["r1"]
                self.assertEqual(sorted(os.listdir(self.root)), expected)


class TurnCommand(TurnFolder):
    """zipmove --turn DIRECTORY COMMAND: the command runs inside the turn."""

    def test_command_holds_the_turn(self):
        """The command sees the turn's record hold the token handed down to
        it; the directory named as a DOS name or by its host path."""
        script = ('test "$(head -c 16 "$0/!TURN/WHO")" = "$REQSRV_TURN" && '
                  'test "$(cut -c 18-22 "$0/!TURN/WHO")" = "HOST " && exit 3')
        for directory in (".", "C:\\", self.root):
            with self.subTest(directory=directory):
                child = self.begin("--turn", directory, "sh", "-c", script, self.root)
                out, err = child.communicate(timeout=20)
                self.assertEqual((child.returncode, out, err), (3, b"", b""))
                self.assertEqual(os.listdir(self.root), [])

    def test_codes_of_its_own(self):
        cases = [
            (["--turn", ".", "no-such-command-here"], 127, b"zipmove: cannot run no-such-command-here"),
            (["--turn", "."], 1, b"usage: zipmove --turn DIRECTORY COMMAND"),
            (["--turn", "NOWHERE", "true"], 1, b"zipmove: cannot take the turn on NOWHERE"),
            (["--turn", "/", "true"], 1, b"zipmove: / is on no drive of REQSRV_DRIVES"),
            (["--turn", ".", "sh", "-c", "kill -TERM $$"], 128 + signal.SIGTERM, b""),
        ]
        for words, code, said in cases:
            with self.subTest(words=words):
                child = self.begin(*words)
                out, err = child.communicate(timeout=20)
                self.assertEqual(child.returncode, code, (out, err))
                self.assertTrue(err.startswith(said), err)
                self.assertEqual(os.listdir(self.root), [])

    def test_programs_inside_go_on_others_wait(self):
        """A packing run inside the turn goes on at once; one started
        outside waits, saying so, until the command has ended."""
        self.write_file("r1", b"inside")
        self.write_file("r2", b"outside")
        script = 'zipmove -m A r1 || exit 9; while [ ! -e go ]; do sleep 0.05; done'
        inside = self.begin("--turn", ".", "sh", "-c", script,
                          env={"PATH": os.path.dirname(ZIPMOVE) + ":/usr/bin:/bin"})
        # PATH finds this build's zipmove under its own name.
        for _ in range(400):
            if os.path.exists(os.path.join(self.root, "A.zip")):
                break
            time.sleep(0.05)
        self.assertEqual(self.entries(), {"r1": b"inside"})
        outside = self.begin("-m", "A", "r2")
        time.sleep(0.5)
        self.assertIsNone(outside.poll())
        self.write_file("go", b"")
        self.assertEqual(inside.wait(timeout=20), 0)
        out, err = outside.communicate(timeout=20)
        self.assertEqual(outside.returncode, 0, (out, err))
        self.assertEqual(err, b"Waiting for the turn !TURN\r\n")
        self.assertEqual(self.entries(), {"r1": b"inside", "r2": b"outside"})
        inside.stdout.close()
        inside.stderr.close()

    def test_turn_on_another_folder_inside(self):
        os.mkdir(os.path.join(self.root, "SUB"))
        child = self.begin("--turn", ".", ZIPMOVE, "--turn", "SUB", "true")
        out, err = child.communicate(timeout=20)
        self.assertEqual(child.returncode, 8, (out, err))
        self.assertEqual(err, b"zipmove: started inside a turn that SUB does not hold\n")
        self.assertEqual(os.listdir(self.root), ["SUB"])

    def test_break_passed_on(self):
        """SIGTERM while the command runs goes to it; the turn is given back."""
        child = self.begin("--turn", ".", "sh", "-c", "touch started; exec sleep 30")
        for _ in range(400):
            if os.path.exists(os.path.join(self.root, "started")):
                break
            time.sleep(0.05)
        child.send_signal(signal.SIGTERM)
        out, err = child.communicate(timeout=20)
        self.assertEqual(child.returncode, 128 + signal.SIGTERM, (out, err))
        self.assertEqual(os.listdir(self.root), ["started"])


def main():
    global ZIPMOVE, FAULTS, SEEDS
    parser = argparse.ArgumentParser()
    parser.add_argument("--zipmove", required=True)
    parser.add_argument("--faults", help="the fault-injecting build")
    parser.add_argument("--seed", type=int, action="append",
                        help="the seeds to run (default: 1 and a new one)")
    args, rest = parser.parse_known_args()
    ZIPMOVE = os.path.abspath(args.zipmove)
    FAULTS = os.path.abspath(args.faults) if args.faults else None
    SEEDS = args.seed or [1, random.SystemRandom().randrange(1 << 32)]
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)


if __name__ == "__main__":
    main()
