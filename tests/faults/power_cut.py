#!/usr/bin/env python3
"""Power cuts in the middle of a store's work. Each round makes a small
ext4 file system on a loop device, mounted as an operator would keep a
store that must survive them (noauto_da_alloc, so that a file renamed or
written over gets no flush of its own from the file system; commit=1, so
that what is erased reaches the journal within a second). It lays a store
out there (drive C: mapped onto it, two node directories, requests dropped
into folders of their own, all of it synced), then, at random moments,
serves requests from one node with zipmove as its packer and from another
with no packer at all, and adds files to existing archives with
zipmove -m. At a random moment during or after that work the file system
is shut down without flushing its journal (EXT4_IOC_SHUTDOWN with
EXT4_GOING_FLAGS_NOLOGFLUSH), which is what a power cut leaves on the
disk. It is unmounted and mounted again, and then:

- a request that is gone has its answer whole: the archive holds the
  report's exact bytes (Python's zipfile with zlib, and unzip -t), or, with
  no packer, the report is there with its exact bytes; an archive of a
  request's name that is there is whole, whether the request is gone or not;
- an updated archive is whole and is either the old one or the old one
  with the new entry, and a moved file is gone only when its entry, with
  its exact bytes, is in the archive.

The moments come from a seed, printed, which --seed repeats. The test needs
root, a loop device, mkfs.ext4 and the ext4 shutdown: without them it says
why and ends with the skip code. Every mount and loop device it makes is
undone, whatever happens."""

import argparse
import ctypes
import fcntl
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "scenarios"))

from report_bytes import entry, notice, request, settings  # noqa: E402

SKIP = 77
ROUNDS = 10
IMAGE_SIZE = 64 * 1024 * 1024
MOUNT_OPTIONS = "noauto_da_alloc,commit=1"
# _IOR('X', 125, __u32), and its flag that drops the journal's last words.
EXT4_IOC_SHUTDOWN = 0x8004587D
EXT4_GOING_FLAGS_NOLOGFLUSH = 2
# The longest wait for a cut, in seconds: long enough that most rounds cut
# a second or more after some request was erased, once the journal holds it.
LONGEST_WAIT = 2.5

REQUESTS_PER_NODE = 5
UPDATES = 4
MESSAGES = [12, 25, 37, 41, 58, 63]
MISSING = 7


class Skip(Exception):
    pass


def command(*words, check=True):
    done = subprocess.run(list(words), capture_output=True, text=True)
    if check and done.returncode != 0:
        raise RuntimeError("%s: %s" % (" ".join(words), (done.stderr or done.stdout).strip()))
    return done


def syncfs(path):
    """Everything of the file system that holds path on the disk."""
    libc = ctypes.CDLL(None, use_errno=True)
    descriptor = os.open(path, os.O_RDONLY | os.O_DIRECTORY)
    try:
        if libc.syncfs(descriptor) != 0:
            raise OSError(ctypes.get_errno(), "syncfs " + path)
    finally:
        os.close(descriptor)


def cut_power(path):
    descriptor = os.open(path, os.O_RDONLY | os.O_DIRECTORY)
    try:
        fcntl.ioctl(descriptor, EXT4_IOC_SHUTDOWN, struct.pack("I", EXT4_GOING_FLAGS_NOLOGFLUSH))
    finally:
        os.close(descriptor)


class LoopDisk:
    """An image file on a loop device, mounted and unmounted at will; close
    undoes whatever is still done."""

    def __init__(self, folder):
        self.image = os.path.join(folder, "disk.img")
        self.mount_point = os.path.join(folder, "mnt")
        os.mkdir(self.mount_point)
        with open(self.image, "wb") as f:
            f.truncate(IMAGE_SIZE)
        self.device = None
        self.mounted = False
        done = command("losetup", "--find", "--show", self.image, check=False)
        if done.returncode != 0:
            raise Skip("no loop device: " + (done.stderr or done.stdout).strip())
        self.device = done.stdout.strip()

    def make_file_system(self):
        command("mkfs.ext4", "-q", "-F", "-E", "lazy_itable_init=0,lazy_journal_init=0", self.device)

    def mount(self):
        command("mount", "-t", "ext4", "-o", MOUNT_OPTIONS, self.device, self.mount_point)
        self.mounted = True

    def unmount(self):
        if self.mounted:
            if command("umount", self.mount_point, check=False).returncode != 0:
                command("umount", "-l", self.mount_point, check=False)
            self.mounted = False

    def close(self):
        self.unmount()
        if self.device:
            command("losetup", "-d", self.device, check=False)
            self.device = None


def message_lines(rng, number):
    """A message's lines as the report copies them, and its bytes on disk
    with some "R:" lines that the report leaves out."""
    kept = []
    data = b""
    for i in range(rng.randrange(800, 1600)):
        if i % 97 == 3:
            data += b"R: reitti %d\r\n" % i
        line = b"%06d/%04d " % (number, i) + bytes(rng.choice(b"abcdefghij \x84\x94") for _ in range(rng.randrange(0, 90)))
        kept.append(line)
        data += line + b"\r\n"
    return kept, data


class Store:
    """The store laid out under the mount point, and what each job must
    leave. Drive C: is the store's folder."""

    def __init__(self, rng, root, reqsrv, zipmove):
        self.root = root
        self.reqsrv = reqsrv
        self.zipmove = zipmove
        os.makedirs(root)
        self.messages = {}
        for number in MESSAGES:
            kept, data = message_lines(rng, number)
            padded = b"%06d" % number
            self.messages[padded] = kept
            self.write("MSG/MAIL%s/M_%s.MES" % (chr(padded[5]), padded.decode()), data)
        # A node that packs with zipmove, found as PKZIP.EXE in its own
        # directory, and one with no packer anywhere.
        self.write("NODE1/INIT.SRV", settings(message_root=b"C:\\MSG\\", output_dir=b"C:\\OUT1\\"))
        shutil.copy(zipmove, self.path("NODE1/PKZIP.EXE"))
        self.write("NODE2/INIT.SRV", settings(message_root=b"C:\\MSG\\", output_dir=b"C:\\OUT2\\"))
        os.makedirs(self.path("OUT1"))
        os.makedirs(self.path("OUT2"))
        self.requests = {}
        for node in ("NODE1", "NODE2"):
            for i in range(REQUESTS_PER_NODE):
                tag = b"%s%02d" % (node[-1:].encode(), i)
                numbers = rng.sample(MESSAGES, 3) + [MISSING]
                rng.shuffle(numbers)
                name = "IN%s/R%02d.TXT" % (node[-1], i)
                self.write(name, request(b"K\xe4ytt\xe4j\xe4 <@" + tag, b" ".join(b"%d" % n for n in numbers)))
                self.requests[name] = (node, tag, self.report(numbers))
        self.updates = {}
        for i in range(UPDATES):
            old = {"A%d.TXT" % i: rng.randbytes(20000) + b"a" * 30000, "B%d.TXT" % i: b"b" * rng.randrange(1, 9000)}
            archive = "ARC/P%d.ZIP" % i
            os.makedirs(self.path("ARC"), exist_ok=True)
            with zipfile.ZipFile(self.path(archive), "w", zipfile.ZIP_DEFLATED) as z:
                for name, data in old.items():
                    z.writestr(name, data)
            moved = "ARC/NEW/F%d.TXT" % i
            self.write(moved, b"".join(b"%05d neu %s\r\n" % (j, rng.randbytes(8).hex().encode()) for j in range(3000)))
            self.updates[archive] = (old, moved, self.read(moved))
        syncfs(root)

    def path(self, name):
        return os.path.join(self.root, *name.split("/"))

    def write(self, name, data):
        os.makedirs(os.path.dirname(self.path(name)), exist_ok=True)
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def report(self, numbers):
        parts = []
        for number in numbers:
            padded = b"%06d" % number
            lines = self.messages.get(padded)
            parts.append(entry(padded, *lines) if lines is not None else notice(padded))
        return b"".join(parts)

    def jobs(self):
        """Each kind of job as a list of (working directory, command line)."""
        serve = {"NODE1": [], "NODE2": []}
        for name, (node, _, _) in self.requests.items():
            serve[node].append((self.path(node), [self.reqsrv, "C:\\" + name.replace("/", "\\")]))
        updates = [(self.root, [self.zipmove, "-m", "C:\\" + archive.replace("/", "\\"),
                                "C:\\" + moved.replace("/", "\\")])
                   for archive, (_, moved, _) in self.updates.items()]
        return [serve["NODE1"], serve["NODE2"], updates]


class Jobs:
    """The jobs of one round, each kind in a thread of its own, started at
    random moments; every process in a session of its own, so that all of
    it, the packer too, can be ended at once."""

    def __init__(self, rng, store):
        self.store = store
        self.cut = threading.Event()
        self.lock = threading.Lock()
        self.running = set()
        self.threads = []
        env = {"REQSRV_DRIVES": "C=" + store.root, "PATH": ""}
        for kind in store.jobs():
            pauses = [rng.uniform(0, 0.25) for _ in kind]
            thread = threading.Thread(target=self.run_kind, args=(kind, pauses, env))
            self.threads.append(thread)

    def run_kind(self, kind, pauses, env):
        for (cwd, words), pause in zip(kind, pauses):
            if self.cut.wait(pause):
                return
            with self.lock:
                if self.cut.is_set():
                    return
                process = subprocess.Popen(words, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                           start_new_session=True)
                self.running.add(process)
            process.wait()
            with self.lock:
                self.running.discard(process)

    def start(self):
        for thread in self.threads:
            thread.start()

    def stop(self):
        with self.lock:
            self.cut.set()
            for process in self.running:
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        for thread in self.threads:
            thread.join()
        # A session's last processes (a packer whose parent is gone) end too.
        for process in list(self.running):
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


def whole_archive(path):
    """The archive's entries and their bytes when Python's zipfile and
    unzip -t both take it whole, else None."""
    try:
        with zipfile.ZipFile(path) as z:
            if z.testzip() is not None:
                return None
            entries = {info.filename: z.read(info) for info in z.infolist()}
    except (zipfile.BadZipFile, OSError, EOFError):
        return None
    if subprocess.run(["unzip", "-tqq", path], capture_output=True).returncode != 0:
        return None
    return entries


def check_store(store):
    problems = []
    served = updated = 0
    for name, (node, tag, report) in store.requests.items():
        out = "OUT%s/!-%s" % (node[-1], tag.decode())
        request_there = os.path.exists(store.path(name))
        archive_there = os.path.exists(store.path(out + ".zip"))
        whole = None
        if archive_there:
            whole = whole_archive(store.path(out + ".zip"))
            if whole != {"!-" + tag.decode(): report}:
                size = os.path.getsize(store.path(out + ".zip"))
                problems.append("%s.zip (%d bytes) is not a whole archive of the report" % (out, size))
        if request_there:
            continue
        served += 1
        report_there = os.path.exists(store.path(out))
        if report_there and store.read(out) == report:
            continue
        if whole == {"!-" + tag.decode(): report}:
            continue
        left = "the report holds %d bytes" % len(store.read(out)) if report_there else "no report"
        problems.append("%s is gone, but its answer is not whole (%s, %s)" % (
            name, "an archive" if archive_there else "no archive", left))
    for archive, (old, moved, moved_bytes) in store.updates.items():
        entries = whole_archive(store.path(archive)) if os.path.exists(store.path(archive)) else None
        new = dict(old, **{moved.rsplit("/", 1)[1]: moved_bytes})
        gone = not os.path.exists(store.path(moved))
        updated += 1 if gone else 0
        if entries != old and entries != new:
            size = os.path.getsize(store.path(archive)) if os.path.exists(store.path(archive)) else None
            problems.append("%s (%s bytes) is neither the old archive nor the new one" % (archive, size))
        elif gone and entries != new:
            problems.append("%s is gone, but %s does not hold it" % (moved, archive))
    return problems, served, updated


def one_round(disk, rng, reqsrv, zipmove):
    disk.make_file_system()
    disk.mount()
    store = Store(rng, os.path.join(disk.mount_point, "store"), reqsrv, zipmove)
    jobs = Jobs(rng, store)
    wait = rng.uniform(0.05, LONGEST_WAIT)
    jobs.start()
    try:
        time.sleep(wait)
        cut_power(disk.mount_point)
    finally:
        jobs.stop()
    disk.unmount()
    disk.mount()
    try:
        return check_store(store) + (wait,)
    finally:
        disk.unmount()


def requirements():
    if os.geteuid() != 0:
        raise Skip("not root: a loop device and a mount need root")
    for tool in ("losetup", "mkfs.ext4", "mount", "umount", "unzip"):
        if shutil.which(tool) is None:
            raise Skip("no %s on this machine" % tool)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reqsrv", required=True)
    parser.add_argument("--zipmove", required=True)
    parser.add_argument("--rounds", type=int, default=ROUNDS)
    parser.add_argument("--seed", type=int)
    options = parser.parse_args()
    seed = options.seed if options.seed is not None else random.randrange(1 << 30)
    print("power cut: seed %d (--seed %d repeats it), %d rounds" % (seed, seed, options.rounds))
    rng = random.Random(seed)
    # A stop from outside undoes the mounts and the loop device as well.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(1))
    try:
        requirements()
    except Skip as reason:
        print("SKIPPED: %s" % reason)
        return SKIP
    folder = tempfile.mkdtemp(prefix="reqsrv-power-cut-")
    disk = None
    failed = 0
    try:
        try:
            disk = LoopDisk(folder)
            disk.make_file_system()
            disk.mount()
            cut_power(disk.mount_point)
            disk.unmount()
        except Skip as reason:
            print("SKIPPED: %s" % reason)
            return SKIP
        except (RuntimeError, OSError) as error:
            print("SKIPPED: no ext4 on a loop device with its shutdown here: %s" % error)
            return SKIP
        for number in range(1, options.rounds + 1):
            problems, served, updated, wait = one_round(disk, rng, os.path.abspath(options.reqsrv),
                                                        os.path.abspath(options.zipmove))
            print("round %d: cut after %.2f s, %d of %d requests served, %d of %d files moved: %s" % (
                number, wait, served, 2 * REQUESTS_PER_NODE, updated, UPDATES, "FAIL" if problems else "ok"))
            for problem in problems:
                print("    " + problem)
            failed += 1 if problems else 0
    finally:
        if disk is not None:
            disk.close()
        shutil.rmtree(folder, ignore_errors=True)
    print("%d of %d rounds kept the invariant (seed %d)" % (options.rounds - failed, options.rounds, seed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
