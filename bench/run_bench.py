#!/usr/bin/env python3
"""Times reqsrv against the cat floor and the reference shell script.

Builds build-bench/ (Release) if needed, lays out synthetic message stores
in a scratch folder, serves requests of 1, 10 and 40 numbers over messages
of 1 KiB to 16 MiB, and prints the medians, the ratios, how the program's
time grows, and a callgrind instruction count. See bench/README.md.
"""

import argparse
import hashlib
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)
SCRIPT = os.path.join(HERE, "reference_serve.sh")
GNU_TIME = "/usr/bin/time" if os.access("/usr/bin/time", os.X_OK) else None

KIB = 1024
MIB = 1024 * KIB
COUNTS = (1, 10, 40)
SIZES = (1 * KIB, 4 * KIB, 64 * KIB, 1 * MIB, 16 * MIB)
TOTAL_LIMIT = 700 * MIB
TAG = "BENCH"
# Every tenth requested number, from the sixth on, has no message file.
MISSING_EVERY = 10
MISSING_FROM = 5
CALLGRIND_CASE = (10, 64 * KIB)
FULL_JOB_CASES = ((40, 4 * KIB), (10, 1 * MIB))
# The other shapes of message, each served 40 at a time over messages of
# 1 MiB: mail-like lines of 0 to 60 bytes; the usual lines ended by LF
# alone, so that a whole message is one line; lines of 1,000 to 8,000
# bytes; and the usual lines with now and then a long one or one ended by
# LF alone. The script's grep gives the program's bytes on the first only;
# the others are checked against model_report.
# Other files beside INIT.SRV and in OUT: a request served among few of
# them and among many, 10 numbers over 1 KiB messages.
CROWDED = (100, 10000)
CROWDED_COUNT = 10
CROWDED_RUNS = 21
SHAPES = ("short", "lf", "long", "mix")
SHAPE_CASE = (40, 1 * MIB)
SCRIPT_SHAPES = ("usual", "short")
SHORT_LINE_LIMIT = 60
LONG_LINE_LENGTHS = (1000, 8000)
LINE_CAPACITY = 255
# Instructions per byte of message read, for every shape: 10 numbers over 1 MiB.
SHAPE_CALLGRIND_COUNT = 10
# What the commits to the disk cost a request: runs with them and runs with
# fsync made a no-op (no_fsync.c preloaded), in turn.
SYNC_CASES = ((10, 4 * KIB), (10, 1 * MIB))
SYNC_RUNS = 21
NO_FSYNC = os.path.join(HERE, "no_fsync.c")

SETTINGS = (
    b"# Viestij\x84rjestelm\x84n asetukset\r\n"
    b"BENCH-BBS\r\nSYSOP\r\n3\r\nC:\\TEMP\\\r\nC:\\LOG\\\r\n"
    b"# Viestivarasto\r\nC:\\MSG\r\n"
    b"C:\\NODELIST\\\r\n1200\r\n"
    b"# Palvelupyynt\x94jen tulosteet\r\nC:\\OUT\\\r\n"
)

WORDS = (
    b"hei", b"kaikki", b"t\x84m\x84n", b"viikon", b"tapaaminen", b"pidet\x84\x84n",
    b"kerhohuoneella", b"ottakaa", b"ty\x94kalut", b"mukaan", b"py\x94r\x84n", b"ketju",
    b"l\x94ysin", b"vian", b"\x8ei\x84", b"\x99ljy", b"s\x84hk\x94", b"verkko", b"modeemi",
    b"soitto", b"yhteys", b"tiedosto", b"viesti", b"vastaus", b"kiitos", b"p\x84iv\x84",
    b"y\x94", b"\x84\x84ni", b"KYSYMYS", b"n\x84kemiin", b"terveisin", b"--", b"ja", b"on",
)


def message_line(rng):
    """One line without its end: text, an empty line, or an R: line."""
    kind = rng.random()
    if kind < 0.06:
        return b"R: " + b" ".join(rng.choices(WORDS, k=rng.randint(1, 6))).upper()
    if kind < 0.08:
        return b"r: ei poisteta"
    if kind < 0.14:
        return b""
    words = rng.choices(WORDS, k=rng.randint(1, 24))
    return b" ".join(words)[:200]


def short_message_line(rng):
    """One line of 0 to 60 bytes without its end, R: lines among them."""
    kind = rng.random()
    if kind < 0.06:
        return (b"R: " + b" ".join(rng.choices(WORDS, k=rng.randint(1, 6))).upper())[:SHORT_LINE_LIMIT]
    if kind < 0.14:
        return b""
    words = rng.choices(WORDS, k=rng.randint(1, 10))
    return b" ".join(words)[:rng.randint(1, SHORT_LINE_LIMIT)]


def long_message_line(rng):
    """One line of 1,000 to 8,000 bytes without its end, R: lines among them."""
    length = rng.randint(*LONG_LINE_LENGTHS)
    words = b" ".join(rng.choices(WORDS, k=length // 4))
    while len(words) < length:
        words += b" " + words
    text = words[:length]
    return b"R: " + text[3:].upper() if rng.random() < 0.06 else text


def shaped_line(rng, shape):
    """One line of the shape, with its end."""
    if shape == "short":
        return short_message_line(rng) + b"\r\n"
    if shape == "lf":
        return message_line(rng) + b"\n"
    if shape == "long":
        return long_message_line(rng) + b"\r\n"
    if shape == "mix":
        kind = rng.random()
        if kind < 1 / 16:
            return long_message_line(rng) + b"\r\n"
        if kind < 2 / 16:
            return message_line(rng) + b"\n"
    return message_line(rng) + b"\r\n"


def line_pool(seed, shape="usual"):
    rng = random.Random(seed)
    count = 512 if shape == "long" else 4096
    return [shaped_line(rng, shape) for _ in range(count)]


def message_bytes(pool, rng, size):
    """About `size` bytes of whole lines of the pool, led by an R: line ended by CR LF."""
    lines = [b"R: VASTAUS VIESTIIN %d\r\n" % rng.randint(1, 99999)]
    total = len(lines[0])
    while total < size:
        batch = rng.choices(pool, k=max(16, (size - total) // 50))
        for line in batch:
            lines.append(line)
            total += len(line)
            if total >= size:
                break
    return b"".join(lines)


def requested_numbers():
    """40 numbers of 2 to 6 digits, some written with leading zeros."""
    rng = random.Random(40)
    numbers = []
    for i in range(COUNTS[-1]):
        digits = 2 + i % 5
        value = rng.randint(10 ** (digits - 1), 10 ** digits - 1)
        text = str(value)
        if i % 7 == 3:
            text = text.zfill(6)
        numbers.append(text)
    return numbers


def is_missing(index):
    return index >= MISSING_FROM and (index - MISSING_FROM) % MISSING_EVERY == 0


def padded(number):
    return number.zfill(6)


def message_path(root, number):
    six = padded(number)
    return os.path.join(root, "MSG", "mail" + six[5], "M_" + six + ".MES")


class Store:
    """A drive C: holding init.srv, MSG/mailN/ and OUT/ for one message size."""

    def __init__(self, root, size, shape="usual"):
        self.root = root
        self.size = size
        self.shape = shape
        self.numbers = requested_numbers()
        os.makedirs(os.path.join(root, "OUT"), exist_ok=True)
        for digit in "0123456789":
            os.makedirs(os.path.join(root, "MSG", "mail" + digit), exist_ok=True)
        with open(os.path.join(root, "INIT.SRV"), "wb") as f:
            f.write(SETTINGS)
        pool = line_pool(size, shape)
        rng = random.Random(size + 1)
        for index, number in enumerate(self.numbers):
            if is_missing(index):
                continue
            with open(message_path(root, number), "wb") as f:
                f.write(message_bytes(pool, rng, size))

    def present(self, count):
        return [message_path(self.root, n) for i, n in enumerate(self.numbers[:count]) if not is_missing(i)]

    def write_request(self, count):
        path = os.path.join(self.root, "REQUEST.TXT")
        with open(path, "wb") as f:
            f.write(b"Matti Meik\x84l\x84inen <@" + TAG.encode() + b" (Helsinki)\r\n")
            f.write(" ".join(self.numbers[:count]).encode() + b"\r\n")
        return "REQUEST.TXT"

    @property
    def report(self):
        return os.path.join(self.root, "OUT", "!-" + TAG)

    @property
    def archive(self):
        return self.report + ".zip"

    def clear_output(self):
        for path in (self.report, self.archive, os.path.join(self.root, "floor.out")):
            if os.path.exists(path):
                os.remove(path)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


def run_once(argv, cwd, env, stdout=subprocess.PIPE):
    """Wall seconds, CPU seconds (user+sys of the whole process tree), peak RSS KiB, exit code."""
    start = time.perf_counter()
    child = subprocess.Popen(argv, cwd=cwd, env=env, stdout=stdout, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    errors = child.stderr.read() + (child.stdout.read() if child.stdout else b"")
    for stream in (child.stdout, child.stderr):
        if stream:
            stream.close()
    if child.returncode != 0:
        raise SystemExit("%s ended with %d: %s" % (argv[0], child.returncode, errors.decode(errors="replace")))
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


class Timing:
    def __init__(self, samples):
        self.wall = statistics.median(s[0] for s in samples)
        self.cpu = statistics.median(s[1] for s in samples)
        self.rss = statistics.median(s[2] for s in samples)


def file_digest(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(MIB), b""):
            digest.update(block)
    return digest.hexdigest()


def archived_digest(archive, member):
    data = subprocess.run(["unzip", "-p", archive, member], check=True, capture_output=True).stdout
    return hashlib.sha256(data).hexdigest()


def environment(store, packer_dir=None):
    env = {"REQSRV_DRIVES": "C=" + store.root, "LC_ALL": "C"}
    env["PATH"] = packer_dir if packer_dir else "C:\\NOPACKER"
    return env


def script_environment(store):
    return {"REQSRV_DRIVES": "C=" + store.root, "PATH": os.environ.get("PATH", "/usr/bin:/bin")}


def peak_rss(options, argv, cwd, env):
    """Peak RSS in KiB, taken by GNU time in a run of its own.

    A child's ru_maxrss as wait4 gives it holds the RSS of the process it was
    forked from (here Python's), so the program is started from the small
    time process instead.
    """
    if GNU_TIME is None:
        return None
    out = os.path.join(options.scratch, "rss.txt")
    run_once([GNU_TIME, "-f", "%M", "-o", out, "--"] + argv, cwd, env)
    with open(out) as f:
        return int(f.read().split()[-1])


def program_run(store, count, program, packer_dir=None, preload=None):
    store.clear_output()
    env = environment(store, packer_dir)
    if preload:
        env["LD_PRELOAD"] = preload
    return run_once([program, store.write_request(count)], store.root, env)


def with_rss(options, samples, store, count, program, packer_dir=None):
    timing = Timing(samples)
    store.clear_output()
    timing.rss = peak_rss(options, [program, store.write_request(count)], store.root,
                          environment(store, packer_dir))
    return timing


def measure_program(options, store, count, packer_dir=None):
    samples = [program_run(store, count, options.reqsrv, packer_dir) for _ in range(options.runs_for(store.size))]
    return with_rss(options, samples, store, count, options.reqsrv, packer_dir)


def measure_side_by_side(options, store, count):
    """The floor, the program and the baseline (or None), one run of each
    in turn, so that a change in the machine's load falls on all alike."""
    programs = [options.reqsrv] + ([options.baseline] if options.baseline else [])
    floor = []
    samples = {program: [] for program in programs}
    for _ in range(options.runs_for(store.size)):
        floor.append(floor_run(store, count))
        for program in programs:
            samples[program].append(program_run(store, count, program))
    timings = [with_rss(options, samples[program], store, count, program) for program in programs]
    return Timing(floor), timings[0], timings[1] if options.baseline else None


def measure_script(options, store, count, pack):
    samples = []
    argv = ["bash", SCRIPT, None] + ([] if pack else ["--no-pack"])
    for _ in range(options.runs_for(store.size)):
        store.clear_output()
        argv[2] = store.write_request(count)
        samples.append(run_once(argv, store.root, script_environment(store)))
    return Timing(samples)


def floor_run(store, count):
    target = os.path.join(store.root, "floor.out")
    with open(target, "wb") as out:
        sample = run_once([shutil.which("cat")] + store.present(count), store.root, {}, stdout=out)
    os.remove(target)
    return sample


def script_digest(store, count):
    """The digest of the script's report."""
    store.clear_output()
    run_once(["bash", SCRIPT, store.write_request(count), "--no-pack"], store.root, script_environment(store))
    script = file_digest(store.report)
    store.clear_output()
    return script


def copied_message(data):
    """The message's lines as the program copies them: a CR ends a line and
    one LF behind it is skipped, 0x1A ends the data, a line keeps its first
    255 bytes, lines beginning with R: are left out, each goes out with CR LF."""
    stop = data.find(b"\x1a")
    if stop >= 0:
        data = data[:stop]
    lines = []
    place = 0
    while place < len(data):
        end = data.find(b"\r", place)
        end = len(data) if end < 0 else end
        line = data[place:end][:LINE_CAPACITY]
        place = end + 1
        if data[place:place + 1] == b"\n":
            place += 1
        if not line.startswith(b"R:"):
            lines.append(line + b"\r\n")
    return b"".join(lines)


def model_report(store, count):
    """The report the program is to write, made as the reference script makes it."""
    parts = []
    for index, number in enumerate(store.numbers[:count]):
        six = padded(number)
        if is_missing(index):
            parts.append(b"Viesti\x84 %s ei l\x94ydy !\r\n" % six.encode())
            continue
        with open(message_path(store.root, number), "rb") as f:
            message = f.read()
        parts.append(b"----- Viesti: #%s ------\r\n" % six.encode())
        parts.append(copied_message(message))
        parts.append(b"----------------------------\r\n\r\n\r\n\r\n")
    return hashlib.sha256(b"".join(parts)).hexdigest()


def program_digest(store, count, program):
    store.clear_output()
    run_once([program, store.write_request(count)], store.root, environment(store))
    digest = file_digest(store.report)
    size = os.path.getsize(store.report)
    store.clear_output()
    return digest, size


def check_report(store, count, options):
    """The report's size, once the program's bytes equal the script's (or
    the model's, for the shapes grep does not copy as the program does) and
    the baseline's."""
    program, size = program_digest(store, count, options.reqsrv)
    if store.shape in SCRIPT_SHAPES:
        expected = script_digest(store, count)
    else:
        expected = model_report(store, count)
    if program != expected:
        raise SystemExit("the program's report is not the expected one for %d x %s %s"
                         % (count, size_name(store.size), store.shape))
    if options.baseline and program_digest(store, count, options.baseline)[0] != program:
        raise SystemExit("the baseline's report differs from the program's for %d x %s %s"
                         % (count, size_name(store.size), store.shape))
    return size


def size_name(size):
    return "%d KiB" % (size // KIB) if size < MIB else "%d MiB" % (size // MIB)


def callgrind_count(options, store, count, program=None, annotate=True):
    valgrind = shutil.which("valgrind")
    if valgrind is None:
        return None, "valgrind not installed"
    store.clear_output()
    request = store.write_request(count)
    out = os.path.join(options.scratch, "callgrind.out")
    argv = [valgrind, "--tool=callgrind", "--callgrind-out-file=" + out, program or options.reqsrv, request]
    done = subprocess.run(argv, cwd=store.root, env=environment(store), capture_output=True, text=True)
    store.clear_output()
    found = re.search(r"Collected\s*:\s*(\d+)", done.stderr)
    if done.returncode != 0 or not found:
        return None, done.stderr[-400:]
    if annotate and options.profile and shutil.which("callgrind_annotate"):
        annotate = subprocess.run(["callgrind_annotate", "--inclusive=no", out], capture_output=True, text=True)
        print("\ncallgrind_annotate, self cost, for %d x %s:" % (count, size_name(store.size)))
        lines = annotate.stdout.splitlines()
        start = next((i for i, line in enumerate(lines) if "file:function" in line), 0)
        print("\n".join(lines[start:start + 14]))
    return int(found.group(1)), None


def strace_summary(options, store, count):
    strace = shutil.which("strace")
    if strace is None:
        print("strace not installed (apt-get install strace)")
        return
    store.clear_output()
    request = store.write_request(count)
    out = os.path.join(options.scratch, "strace.out")
    subprocess.run([strace, "-c", "-o", out, options.reqsrv, request], cwd=store.root,
                   env=environment(store), capture_output=True)
    store.clear_output()
    print("\nstrace -c for %d x %s:" % (count, size_name(store.size)))
    with open(out) as f:
        print(f.read().rstrip())


def crowded_store(options, others):
    store = Store(os.path.join(options.scratch, "crowded-%d" % others), 1 * KIB)
    for index in range(others):
        for name in ("F%05d.DAT" % index, os.path.join("OUT", "!-U%05d.zip" % index)):
            with open(os.path.join(store.root, name), "wb"):
                pass
    return store


OPENED_FOR_LISTING = re.compile(r'^(\d+)\s+openat2?\((?:AT_FDCWD, )?"([^"]*)", \{?(?:flags=)?([A-Z_|]+)')


def listings(options, store, packer_dir):
    """The folders each process opened for listing, from strace: a dict of
    pid to the list of folders, in order."""
    strace = shutil.which("strace")
    if strace is None:
        return None
    store.clear_output()
    out = os.path.join(options.scratch, "listings.out")
    subprocess.run([strace, "-f", "-o", out, "-e", "trace=openat,openat2", options.reqsrv,
                    store.write_request(CROWDED_COUNT)], cwd=store.root, env=environment(store, packer_dir),
                   capture_output=True)
    store.clear_output()
    opened = {}
    with open(out) as f:
        for line in f:
            found = OPENED_FOR_LISTING.match(line)
            if found and "O_DIRECTORY" in found.group(3) and "O_PATH" not in found.group(3) and "= -1" not in line:
                opened.setdefault(found.group(1), []).append(found.group(2))
    return opened


def crowded_folders(options):
    """A request beside many other files costs about what it costs beside
    few: each folder is listed at most once a run, and only when a name
    is not found as written or in upper case."""
    print()
    print("a request of %d numbers beside other files in the INIT.SRV folder and in OUT (%d runs, medians):"
          % (CROWDED_COUNT, CROWDED_RUNS))
    runs = options.runs
    options.runs = CROWDED_RUNS
    timings = {}
    try:
        for others in CROWDED:
            store = crowded_store(options, others)
            packer_dir = install_packer(options, store) if options.zipmove else None
            measure_program(options, store, CROWDED_COUNT)  # warms the page cache
            report = measure_program(options, store, CROWDED_COUNT)
            full = measure_program(options, store, CROWDED_COUNT, packer_dir) if packer_dir else None
            timings[others] = (report, full)
            opened = listings(options, store, packer_dir)
            if opened is None:
                seen = "not counted (strace not installed)"
            else:
                twice = sorted({f for folders in opened.values() for f in folders if folders.count(f) > 1})
                seen = "%d folders listed by %d processes, %s" % (
                    sum(len(v) for v in opened.values()), len(opened),
                    "each at most once" if not twice else "twice: " + ", ".join(twice))
            print("  %5d others: report only %s ms, with the packer %s ms; %s" % (
                others, ms(report.wall), ms(full.wall) if full else "-", seen), flush=True)
            store.remove()
    finally:
        options.runs = runs
    few, many = timings[CROWDED[0]], timings[CROWDED[1]]
    for name, index in (("report only", 0), ("with the packer", 1)):
        if few[index] and many[index]:
            ratio = many[index].wall / few[index].wall
            print("target %d others / %d others <= 1.2, %s: %.2f -> %s"
                  % (CROWDED[1], CROWDED[0], name, ratio, "met" if ratio <= 1.2 else "NOT met"))


def fsync_calls(options, store, count, packer_dir):
    """How many fsync calls one request makes, reqsrv's and its packer's,
    from strace; None without it."""
    strace = shutil.which("strace")
    if strace is None:
        return None
    store.clear_output()
    out = os.path.join(options.scratch, "fsync.out")
    subprocess.run([strace, "-f", "-qq", "-o", out, "-e", "trace=fsync", options.reqsrv, store.write_request(count)],
                   cwd=store.root, env=environment(store, packer_dir), capture_output=True)
    with open(out) as f:
        return sum(1 for line in f if "fsync(" in line)


def sync_cost(options):
    """The wall time a request takes with its commits to the disk and with
    fsync made a no-op, one run of each in turn, on the scratch folder's
    file system."""
    compiler = shutil.which("cc") or shutil.which("gcc")
    if compiler is None:
        print("the commits' cost: not measured (no C compiler for no_fsync.c)")
        return
    library = os.path.join(options.scratch, "no_fsync.so")
    subprocess.run([compiler, "-shared", "-fPIC", "-O2", "-o", library, NO_FSYNC], check=True)
    device = subprocess.run(["df", "--output=source,fstype", options.scratch], capture_output=True,
                            text=True).stdout.splitlines()[-1].split()
    print()
    print("what the commits to the disk cost a request (%d runs of each in turn, medians; %s on %s):"
          % (SYNC_RUNS, device[1] if len(device) > 1 else "?", device[0] if device else "?"))
    runs = options.runs
    options.runs = SYNC_RUNS
    try:
        for count, size in SYNC_CASES:
            store = Store(os.path.join(options.scratch, "sync-%d" % size), size)
            packers = [("report only", None)]
            if options.zipmove:
                packers.append(("with the packer", install_packer(options, store)))
            for name, packer_dir in packers:
                measure_program(options, store, count, packer_dir)  # warms the page cache
                synced, unsynced = [], []
                for _ in range(SYNC_RUNS):
                    synced.append(program_run(store, count, options.reqsrv, packer_dir))
                    unsynced.append(program_run(store, count, options.reqsrv, packer_dir, preload=library))
                with_commits, without = Timing(synced).wall, Timing(unsynced).wall
                calls = fsync_calls(options, store, count, packer_dir)
                print("  %d x %-7s %-16s %8s ms with the commits, %8s ms without: %+.2f ms a request (%s)" % (
                    count, size_name(size), name, ms(with_commits), ms(without), (with_commits - without) * 1000,
                    "%d fsync calls" % calls if calls is not None else "fsync calls not counted: no strace"),
                    flush=True)
            store.remove()
    finally:
        options.runs = runs


def build(options):
    build_dir = os.path.join(TOP, "build-bench")
    if options.reqsrv:
        zipmove = os.path.join(build_dir, "zipmove")
        if options.zipmove is None and os.path.exists(zipmove):
            options.zipmove = zipmove
        return
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", TOP, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF"],
                       check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", "--target", "reqsrv"], check=True, stdout=subprocess.DEVNULL)
    options.reqsrv = os.path.join(build_dir, "reqsrv")
    if options.zipmove is not None:
        return
    # The stand-in packer is optional: without it the full-job row times the script alone.
    packer = subprocess.run(["cmake", "--build", build_dir, "-j", "--target", "zipmove"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    zipmove = os.path.join(build_dir, "zipmove")
    if packer.returncode == 0 and os.path.exists(zipmove):
        options.zipmove = zipmove


# REQSRV.EXE's copy at 8 MIPS: 10 numbers (9 messages found) over
# messages of 4 KiB and of 40 KiB, no packer on the path.
DOS_COPY_SIZES = (4 * KIB, 40 * KIB)
DOS_COPY_COUNT = 10
DOS_COPY_RUNS = 3


def dos_seconds(reqsrv_exe, root, line):
    """The command's time on DOSBox's emulated 386 at 8,000 instructions a
    millisecond (dosbox_run.dos_seconds)."""
    sys.path.insert(0, os.path.join(TOP, "tests", "dos"))
    import dosbox_run
    spent, outcome = dosbox_run.dos_seconds({"REQSRV.EXE": reqsrv_exe}, root, line, 600)
    if outcome.exit_code != 0:
        sys.exit("REQSRV.EXE ended with %r: %r" % (outcome.exit_code, outcome.output))
    return spent


def dos_copy(options):
    """REQSRV.EXE's time under DOSBox (386, 8,000 cycles a millisecond) for
    10 numbers over 4 and 40 KiB messages, its report checked against the
    host program's, and the cycles it takes a byte of message read."""
    exe = os.path.abspath(options.dos_reqsrv or os.path.join(TOP, "build", "dos", "REQSRV.EXE"))
    print("REQSRV.EXE at 8 MIPS (DOSBox normal core, cputype=386, cycles=fixed 8000), %s; medians of %d"
          % (exe, DOS_COPY_RUNS))
    for size in DOS_COPY_SIZES:
        store = Store(os.path.join(options.scratch, "dos-%d" % size), size)
        try:
            expected = program_digest(store, DOS_COPY_COUNT, options.reqsrv)
            read = sum(os.path.getsize(p) for p in store.present(DOS_COPY_COUNT))
            times = []
            for _ in range(DOS_COPY_RUNS):
                store.clear_output()
                store.write_request(DOS_COPY_COUNT)
                times.append(dos_seconds(exe, store.root, "Y:\\REQSRV.EXE REQUEST.TXT"))
                if file_digest(store.report) != expected[0]:
                    sys.exit("REQSRV.EXE's report differs from the host program's")
            seconds = statistics.median(times)
            print("  %2d x %-7s %8d bytes read   %6.2f s   %5.1f cycles a byte"
                  % (DOS_COPY_COUNT, size_name(size), read, seconds, seconds * 8e6 / read), flush=True)
        finally:
            store.remove()


def install_packer(options, store):
    """The stand-in packer as PKZIP.EXE in C:\\UTIL; the DOS search path to give."""
    folder = os.path.join(store.root, "UTIL")
    os.makedirs(folder, exist_ok=True)
    shutil.copy(options.zipmove, os.path.join(folder, "PKZIP.EXE"))
    return "C:\\UTIL"


def ms(seconds):
    return "%.1f" % (seconds * 1000) if seconds < 10 else "%.0f" % (seconds * 1000)


def slope(points):
    """Least-squares slope of y over x."""
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    mx = sum(xs) / len(xs)
    my = sum(ys) / len(ys)
    den = sum((x - mx) ** 2 for x in xs)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / den if den else 0.0


HEADER = ("%-16s %7s %9s %9s %8s %10s %10s %8s %8s"
          % ("case", "MiB", "prog ms", "prog CPU", "RSS KiB", "script ms", "floor ms", "p/floor", "s/p"))


def row(name, mib, program, script, floor, baseline=None):
    line = ("%-16s %7.2f %9s %9s %8s %10s %10s %8s %8s" % (
        name, mib, ms(program.wall), ms(program.cpu), program.rss if program.rss is not None else "-",
        ms(script.wall) if script else "-", ms(floor.wall) if floor else "-",
        "%.2f" % (program.wall / floor.wall) if floor else "-",
        "%.1f" % (script.wall / program.wall) if script else "-"))
    if baseline:
        line += " %8s" % ("%.2f" % (baseline.wall / floor.wall) if floor else "-")
    return line


def cases(options):
    for size in options.sizes:
        for count in options.counts:
            present = sum(1 for i in range(count) if not is_missing(i))
            if present * size <= TOTAL_LIMIT:
                yield size, count


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--reqsrv", help="the program to time (default: build build-bench/ and use its reqsrv)")
    parser.add_argument("--zipmove", help="the stand-in packer for the full-job rows (default: build-bench/zipmove)")
    parser.add_argument("--runs", type=int, default=5, help="runs per case (3 for 16 MiB messages)")
    parser.add_argument("--quick", action="store_true", help="messages of at most 1 MiB, 3 runs")
    parser.add_argument("--profile", action="store_true", help="also print callgrind_annotate and strace -c")
    parser.add_argument("--scratch", help="folder for the stores (default: a new one in the temp folder)")
    parser.add_argument("--crowded", action="store_true", help="only the case of folders crowded with other files")
    parser.add_argument("--syncs", action="store_true", help="only what the commits to the disk cost a request "
                                                              "(with and without fsync, on the scratch folder)")
    parser.add_argument("--baseline", help="another build of reqsrv, timed beside the program in every case "
                                           "(its ratio to the floor in the column b/floor)")
    parser.add_argument("--dos", action="store_true", help="only REQSRV.EXE's copy under DOSBox at 8 MIPS")
    parser.add_argument("--dos-reqsrv", help="the REQSRV.EXE for --dos (default: build/dos/REQSRV.EXE)")
    options = parser.parse_args()
    options.sizes = [s for s in SIZES if not options.quick or s <= MIB]
    options.counts = COUNTS
    if options.quick:
        options.runs = min(options.runs, 3)
    options.runs_for = lambda size: min(options.runs, 3) if size >= 16 * MIB else options.runs

    build(options)
    options.reqsrv = os.path.abspath(options.reqsrv)
    if options.baseline:
        options.baseline = os.path.abspath(options.baseline)
        print("baseline: %s" % options.baseline)
    made_scratch = options.scratch is None
    options.scratch = options.scratch or tempfile.mkdtemp(prefix="reqsrv-bench-")
    os.makedirs(options.scratch, exist_ok=True)

    if options.crowded or options.syncs or options.dos:
        try:
            if options.dos:
                dos_copy(options)
            if options.crowded:
                crowded_folders(options)
            if options.syncs:
                sync_cost(options)
        finally:
            if made_scratch:
                shutil.rmtree(options.scratch, ignore_errors=True)
        return

    print("reqsrv benchmark: %s" % options.reqsrv)
    print("cores: %d; runs per case: %d (%d for 16 MiB messages); medians shown; "
          "every 10th number from the 6th on has no message"
          % (os.cpu_count(), options.runs, min(options.runs, 3)))
    print("program: report only, no packer on the search path; script: bash reference_serve.sh --no-pack; "
          "floor: cat of the same message files into one file")
    results = {}
    shape_results = {}
    per_byte = {}
    callgrind = None
    full_rows = []
    try:
        crowded_folders(options)
        print()
        print(HEADER + (" %8s" % "b/floor" if options.baseline else ""))
        for size in options.sizes:
            store = Store(os.path.join(options.scratch, "store-%d" % size), size)
            for count in [c for s, c in cases(options) if s == size]:
                results[(size, count)] = measure_case(options, store, count, "%d x %s" % (count, size_name(size)))
            if CALLGRIND_CASE[1] == size:
                callgrind = callgrind_count(options, store, CALLGRIND_CASE[0])
            if SHAPE_CASE[1] == size:
                per_byte["usual"] = instructions_per_byte(options, store)
            if options.profile and size == max(options.sizes):
                strace_summary(options, store, 10)
            for count, full_size in FULL_JOB_CASES:
                if full_size == size:
                    full_rows.append(full_job(options, store, count))
            store.remove()
        count, size = SHAPE_CASE
        for shape in SHAPES if size <= max(options.sizes) else ():
            store = Store(os.path.join(options.scratch, "%s-%d" % (shape, size)), size, shape)
            shape_results[shape] = measure_case(options, store, count, "%d x %s %s" % (count, size_name(size), shape))
            per_byte[shape] = instructions_per_byte(options, store)
            store.remove()
    finally:
        if made_scratch:
            shutil.rmtree(options.scratch, ignore_errors=True)

    for line in full_rows:
        print(line)
    print()
    print("every case: the program's report bytes equal the script's (usual and short lines) or the model's "
          "(the other shapes)%s" % (", and the baseline's" if options.baseline else ""))
    growth(results, options)
    targets(results, options)
    for shape, r in shape_results.items():
        ratio = r[0].wall / r[2].wall
        print("target program/floor <= 1.2 on %d x %s %s: %.2f -> %s"
              % (SHAPE_CASE[0], size_name(SHAPE_CASE[1]), shape, ratio, "met" if ratio <= 1.2 else "NOT met"))
    rss = [r[0].rss for r in shape_results.values() if r[0].rss is not None]
    if rss:
        print("  program peak RSS over these shapes: %d to %d KiB" % (min(rss), max(rss)))
    if per_byte:
        print("instructions per byte of message read (callgrind, %d numbers over %s messages):"
              % (SHAPE_CALLGRIND_COUNT, size_name(SHAPE_CASE[1])))
        for shape, figures in per_byte.items():
            print("  %-6s %s" % (shape, "   ".join(figures)))
    if callgrind:
        count, error = callgrind
        if count is None:
            print("instructions: not measured (%s)" % error)
        else:
            print("instructions: %d  (callgrind, %d numbers over %s messages)"
                  % (count, CALLGRIND_CASE[0], size_name(CALLGRIND_CASE[1])))


def measure_case(options, store, count, name):
    """Checks the report, times the program, the script where it gives the
    same bytes, the floor and the baseline; prints the row."""
    report_size = check_report(store, count, options)
    floor_run(store, count)  # warms the page cache
    floor, program, baseline = measure_side_by_side(options, store, count)
    script = measure_script(options, store, count, pack=False) if store.shape in SCRIPT_SHAPES else None
    print(row(name, report_size / MIB, program, script, floor, baseline), flush=True)
    return program, script, floor, report_size


def instructions_per_byte(options, store):
    """The program's callgrind instructions per byte of the messages that
    SHAPE_CALLGRIND_COUNT numbers find, and the baseline's, as texts."""
    count = SHAPE_CALLGRIND_COUNT
    read = sum(os.path.getsize(path) for path in store.present(count))
    figures = []
    for name, program in (("program", options.reqsrv), ("baseline", options.baseline)):
        if not program:
            continue
        instructions, error = callgrind_count(options, store, count, program, annotate=False)
        figures.append("%s %s" % (name, "%.2f" % (instructions / read) if instructions else "- (%s)" % error))
    return figures


def full_job(options, store, count):
    name = "%d x %s full" % (count, size_name(store.size))
    script = measure_script(options, store, count, pack=True)
    expected = archived_digest(store.archive, "!-" + TAG)
    if not options.zipmove:
        return "%-16s program: no stand-in packer built (zipmove); script with zip -m: %s ms" % (name, ms(script.wall))
    path = install_packer(options, store)
    program = measure_program(options, store, count, packer_dir=path)
    if os.path.exists(store.report) or not os.path.exists(store.archive):
        return "%-16s the stand-in packer left no archive in place of the report" % name
    same = archived_digest(store.archive, "!-" + TAG) == expected
    line = row(name, os.path.getsize(store.archive) / MIB, program, script, None)
    return line + ("" if same else "   (archived reports differ!)")


def growth(results, options):
    print()
    print("growth of the program's wall time:")
    for size in options.sizes:
        points = []
        for count in options.counts:
            if (size, count) in results:
                present = sum(1 for i in range(count) if not is_missing(i))
                points.append((present, results[(size, count)][0].wall))
        if len(points) > 1:
            print("  %-8s messages: %8.3f ms per message found (1 to %d numbers)"
                  % (size_name(size), slope(points) * 1000, max(c for s, c in results if s == size)))
    for count in options.counts:
        points = [(r[3] / MIB, r[0].wall) for (s, c), r in results.items() if c == count]
        floor = [(r[3] / MIB, r[2].wall) for (s, c), r in results.items() if c == count]
        script = [(r[3] / MIB, r[1].wall) for (s, c), r in results.items() if c == count]
        if len(points) > 1:
            print("  %2d numbers: %7.3f ms per MiB of report (floor %.3f, script %.3f)"
                  % (count, slope(points) * 1000, slope(floor) * 1000, slope(script) * 1000))
    smallest = results.get((options.sizes[0], 1))
    if smallest:
        print("  start-up (1 x %s): %s ms wall" % (size_name(options.sizes[0]), ms(smallest[0].wall)))
    rss = [r[0].rss for r in results.values()]
    if None in rss:
        print("  program peak RSS: not measured (needs GNU time: apt-get install time)")
    else:
        print("  program peak RSS: %d to %d KiB over all cases" % (min(rss), max(rss)))


def targets(results, options):
    print()
    big = [(k, r) for k, r in results.items() if k[0] == max(options.sizes)]
    if big:
        worst = max(r[0].wall / r[2].wall for k, r in big)
        print("target program/floor <= 2 on %s messages: worst %.2f -> %s"
              % (size_name(max(options.sizes)), worst, "met" if worst <= 2 else "NOT met"))
    case = results.get((4 * KIB, 40))
    if case:
        ratio = case[1].wall / case[0].wall
        print("target script/program >= 10 for 40 x 4 KiB: %.1f -> %s" % (ratio, "met" if ratio >= 10 else "NOT met"))
    by_size = {}
    for (size, count), r in results.items():
        by_size.setdefault(count, []).append(r[0].rss)
    if any(None in v for v in by_size.values()):
        return
    spread = max(max(v) - min(v) for v in by_size.values())
    print("target same peak RSS whatever the message size: largest spread at one count %d KiB -> %s"
          % (spread, "met" if spread <= 512 else "NOT met"))


if __name__ == "__main__":
    main()
