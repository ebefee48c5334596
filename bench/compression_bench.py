#!/usr/bin/env python3
"""The compression tables: for each file of the corpus (compression_corpus.py)
and in total, the compressed bytes and the instructions (callgrind) of
zipmove's default level and -9, zip -9, libdeflate-gzip -12 and zopfli
--deflate; with --dos, ZIPMOVE.EXE's time at 8 MIPS under DOSBox for a
4 KB, a 40 KB and the 640 KB report at both levels, and the least free
memory with which each level still deflates. See bench/README.md."""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(TOP, "tests", "dos"))

from compression_corpus import is_text, write_corpus  # noqa: E402

COLUMNS = ["zipmove", "zipmove -9", "zip -9", "libdeflate -12", "zopfli"]


def build(target, build_dir, options):
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", TOP, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release"] + options,
                       check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", "--target", target], check=True, stdout=subprocess.DEVNULL)


def entry_size(archive, name, data):
    """The entry's compressed size, after checking that it reads back."""
    with zipfile.ZipFile(archive) as z:
        info = z.getinfo(name)
        if z.read(info) != data:
            sys.exit("%s: %s does not read back" % (archive, name))
        return info.compress_size


def gzip_deflate_size(stream, data):
    """The Deflate data of a gzip member without a name or extra field."""
    if stream[:3] != b"\x1f\x8b\x08" or stream[3] != 0 or zlib.decompress(stream, 31) != data:
        sys.exit("libdeflate-gzip's output is not a plain gzip member of the file")
    return len(stream) - 18


class Packers:
    """Each packer as (command, size of its result); commands run in folder."""

    def __init__(self, zipmove, folder):
        self.zipmove = zipmove
        self.folder = folder

    def command(self, column, name):
        path = os.path.join(self.folder, name)
        if column.startswith("zipmove"):
            return [self.zipmove] + column.split()[1:] + [os.path.join(self.folder, "OUT.ZIP"), path]
        if column == "zip -9":
            return ["zip", "-9", "-q", "-X", os.path.join(self.folder, "out.zip"), name]
        if column == "libdeflate -12":
            return ["libdeflate-gzip", "-12", "-c", "-n", path]
        return ["zopfli", "--deflate", "-c", path]

    def size(self, column, name, data, stdout):
        if column.startswith("zipmove"):
            return entry_size(self.take("OUT.ZIP"), name, data)
        if column == "zip -9":
            return entry_size(self.take("out.zip"), name, data)
        if column == "libdeflate -12":
            return gzip_deflate_size(stdout, data)
        if data and zlib.decompress(stdout, -15) != data:
            sys.exit("zopfli's output of %s does not inflate" % name)
        return len(stdout)

    def take(self, archive):
        """The archive's path; it is removed at the next run of its packer."""
        return os.path.join(self.folder, archive)

    def run(self, column, name, data, instructions):
        for leftover in ("OUT.ZIP", "out.zip"):
            if os.path.exists(os.path.join(self.folder, leftover)):
                os.remove(os.path.join(self.folder, leftover))
        command = self.command(column, name)
        counted = None
        if instructions:
            out_file = os.path.join(self.folder, "callgrind.out")
            command = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out_file] + command
        done = subprocess.run(command, cwd=self.folder, capture_output=True, check=True,
                              env=dict(os.environ, REQSRV_DRIVES="C=/", ZIPMOVE=""))
        if instructions:
            counted = int(re.search(rb"Collected : (\d+)", done.stderr).group(1))
            os.remove(out_file)
        return self.size(column, name, data, done.stdout), counted


def percent(size, reference):
    return "%+.1f%%" % (100.0 * (size - reference) / reference) if reference else "-"


def compression_table(zipmove, options):
    scratch = tempfile.mkdtemp(prefix="compression-bench-")
    try:
        names = write_corpus(scratch, options.wide)
        packers = Packers(zipmove, scratch)
        columns = [c for c in COLUMNS if not (c == "zopfli" and options.no_zopfli)]
        totals = {c: [0, 0] for c in columns}
        rows = {}
        print("%-12s %9s " % ("file", "bytes") + " ".join("%15s" % c for c in columns))
        for name in names:
            with open(os.path.join(scratch, name), "rb") as f:
                data = f.read()
            cells = []
            rows[name] = {}
            for column in columns:
                if column == "zopfli" and not data:
                    rows[name][column] = (0, 0)
                    cells.append("%15s" % "-")
                    continue
                size, counted = packers.run(column, name, data, options.instructions and
                                            not (column == "zopfli" and options.no_zopfli_instructions))
                rows[name][column] = (size, counted or 0)
                totals[column][0] += size
                totals[column][1] += counted or 0
                cells.append("%15s" % ("%d %s" % (size, "%.0fM" % (counted / 1e6) if counted else "")).strip())
            print("%-12s %9d " % (name, len(data)) + " ".join(cells), flush=True)
        total_in = sum(os.path.getsize(os.path.join(scratch, n)) for n in names)
        print("%-12s %9d " % ("total", total_in) + " ".join(
            "%15s" % ("%d %s" % (t[0], "%.0fM" % (t[1] / 1e6) if t[1] else "")).strip() for t in totals.values()))
        return verdicts(names, rows, totals, options)
    finally:
        shutil.rmtree(scratch)


def levels_table(zipmove, options):
    """Only zipmove, at each of the levels given: the corpus's compressed
    bytes and instructions in total, the figures that its tuning weighs."""
    scratch = tempfile.mkdtemp(prefix="compression-bench-levels-")
    try:
        names = write_corpus(scratch, options.wide)
        packers = Packers(zipmove, scratch)
        print("zipmove by level over the corpus%s: %s" % (" (wide)" if options.wide else "", zipmove))
        print("%-6s %10s %14s" % ("level", "bytes", "instructions"))
        for level in options.levels:
            column = "zipmove -%d" % level
            size_total = counted_total = 0
            for name in names:
                with open(os.path.join(scratch, name), "rb") as f:
                    data = f.read()
                size, counted = packers.run(column, name, data, options.instructions)
                size_total += size
                counted_total += counted or 0
            print("%-6s %10d %14s" % ("-%d" % level, size_total,
                                      "%.0fM" % (counted_total / 1e6) if options.instructions else "-"), flush=True)
    finally:
        shutil.rmtree(scratch)


def verdicts(names, rows, totals, options):
    """The targets, each met or not: the default level no larger than
    zip -9 on any text file and in no more instructions on any file; -9
    never larger than the default level, and no larger than
    libdeflate-gzip -12 on any text file in no more instructions."""
    def worse(ours, theirs, measure, texts_only):
        return [n for n in names if (is_text(n) or not texts_only) and
                rows[n][ours][measure] > rows[n][theirs][measure]]

    def line(text, files):
        print("%s; %s on %s" % (text, "larger" if "instructions" not in text else "more",
                                " ".join(files) or "no file"))
        return bool(files)

    failed = 0
    print()
    failed += line("default level against zip -9: %d bytes against %d (%s)"
                   % (totals["zipmove"][0], totals["zip -9"][0], percent(totals["zipmove"][0], totals["zip -9"][0])),
                   worse("zipmove", "zip -9", 0, True))
    failed += line("-9 against the default level: %d bytes against %d"
                   % (totals["zipmove -9"][0], totals["zipmove"][0]), worse("zipmove -9", "zipmove", 0, False))
    nine, best = totals["zipmove -9"][0], totals["libdeflate -12"][0]
    failed += line("-9 against libdeflate-gzip -12: %d bytes against %d (%s)" % (nine, best, percent(nine, best)),
                   worse("zipmove -9", "libdeflate -12", 0, True))
    if "zopfli" in totals:
        print("-9 against zopfli: %s" % percent(nine, totals["zopfli"][0]))
    if options.instructions:
        ours, theirs = totals["zipmove"][1], totals["zip -9"][1]
        failed += line("instructions, default level against zip -9: %.2f times" % (ours / theirs),
                       worse("zipmove", "zip -9", 1, False))
        ratio = totals["zipmove -9"][1] / totals["libdeflate -12"][1]
        failed += line("instructions, -9 against libdeflate-gzip -12: %.2f times" % ratio,
                       worse("zipmove -9", "libdeflate -12", 1, True))
    return failed


# The DOS table.
DOS_FILES = ["RPT01.TXT", "RPT10.TXT", "RPT10L.TXT"]
DOS_LEVELS = [[], ["-9"]]


def dos_seconds(zipmove_exe, folder, line):
    """The command's time on DOSBox's emulated 386 at 8,000 instructions a
    millisecond (dosbox_run.dos_seconds)."""
    import dosbox_run
    spent, outcome = dosbox_run.dos_seconds({"ZIPMOVE.EXE": zipmove_exe}, folder, line, 1800)
    if outcome.exit_code != 0:
        sys.exit("ZIPMOVE.EXE ended with %r: %r" % (outcome.exit_code, outcome.output))
    return spent


def least_memory(zipmove_exe, eater, folder, level, expected):
    """The fewest free paragraphs with which ZIPMOVE.EXE gives the expected
    entry for GPL3.TXT at the level (a binary search, one DOSBox start a step)."""
    from dosbox_run import RESULT_DRIVE, DosCommand, run_dos_commands
    low, high = 8000, 40000
    while high - low > 1:
        middle = (low + high) // 2
        for leftover in ("OUT.ZIP",):
            if os.path.exists(os.path.join(folder, leftover)):
                os.remove(os.path.join(folder, leftover))
        line = "%s:\\EATMEM.EXE %d %s:\\ZIPMOVE.EXE %s OUT GPL3.TXT" % (RESULT_DRIVE, middle, RESULT_DRIVE, " ".join(level))
        outcome = run_dos_commands([DosCommand(drive_c=folder, line=line)], time_limit=600,
                                   programs={"ZIPMOVE.EXE": zipmove_exe, "EATMEM.EXE": eater})[0]
        archive = os.path.join(folder, "OUT.ZIP")
        good = outcome.exit_code == 0 and os.path.exists(archive) and raw_entry(archive, "GPL3.TXT") == expected
        if good:
            high = middle
        else:
            low = middle
    return high


def raw_entry(archive, name):
    with zipfile.ZipFile(archive) as z:
        info = z.getinfo(name)
    with open(archive, "rb") as f:
        raw = f.read()
    name_length, extra_length = struct.unpack("<HH", raw[info.header_offset + 26:info.header_offset + 30])
    start = info.header_offset + 30 + name_length + extra_length
    return raw[start:start + info.compress_size]


def dos_table(zipmove, dos_dir):
    zipmove_exe = os.path.join(dos_dir, "ZIPMOVE.EXE")
    eater = os.path.join(dos_dir, "EATMEM.EXE")
    scratch = tempfile.mkdtemp(prefix="compression-bench-dos-")
    try:
        write_corpus(scratch)
        print("\nZIPMOVE.EXE at 8 MIPS (DOSBox normal core, cputype=386, cycles=fixed 8000)")
        print("%-12s %9s %12s %12s" % ("file", "bytes", "default s", "-9 s"))
        for name in DOS_FILES:
            cells = []
            for level in DOS_LEVELS:
                folder = tempfile.mkdtemp(dir=scratch)
                shutil.copy(os.path.join(scratch, name), os.path.join(folder, name))
                cells.append("%12.2f" % dos_seconds(zipmove_exe, folder, "Y:\\ZIPMOVE.EXE %s OUT %s" % (" ".join(level), name)))
            print("%-12s %9d " % (name, os.path.getsize(os.path.join(scratch, name))) + " ".join(cells), flush=True)
        for level in DOS_LEVELS:
            folder = tempfile.mkdtemp(dir=scratch)
            shutil.copy(os.path.join(scratch, "GPL3.TXT"), os.path.join(folder, "GPL3.TXT"))
            host = os.path.join(folder, "HOST.ZIP")
            subprocess.run([zipmove] + level + [host, os.path.join(folder, "GPL3.TXT")], check=True,
                           env=dict(os.environ, REQSRV_DRIVES="C=/", ZIPMOVE=""))
            expected = raw_entry(host, "GPL3.TXT")
            os.remove(host)
            paragraphs = least_memory(zipmove_exe, eater, folder, level, expected)
            print("least free memory for %s: %d paragraphs (%d bytes)"
                  % (" ".join(level) or "the default level", paragraphs, paragraphs * 16))
    finally:
        shutil.rmtree(scratch)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--zipmove", help="the zipmove to measure (default: build build-bench/)")
    parser.add_argument("--no-instructions", dest="instructions", action="store_false",
                        help="sizes only, without callgrind")
    parser.add_argument("--no-zopfli", action="store_true", help="leave zopfli out")
    parser.add_argument("--no-zopfli-instructions", action="store_true",
                        help="zopfli's sizes only (its callgrind runs take many minutes)")
    parser.add_argument("--wide", action="store_true",
                        help="add the 2 MB CSV and the 2 MB log (compression_corpus.wide_corpus)")
    parser.add_argument("--levels", type=lambda text: [int(level) for level in text.split(",")],
                        help="only zipmove, at each of these levels (say 1,2,6,9): the corpus's totals")
    parser.add_argument("--dos", action="store_true", help="add the DOS table (needs DOSBox and the DOS build)")
    parser.add_argument("--dos-build", help="the folder of ZIPMOVE.EXE and EATMEM.EXE (default: build-bench/dos)")
    options = parser.parse_args()
    build_dir = os.path.join(TOP, "build-bench")
    zipmove = options.zipmove
    if zipmove is None:
        build("zipmove", build_dir, ["-DBUILD_TESTING=%s" % ("ON" if options.dos else "OFF"),
                                     "-DREQSRV_DOS=%s" % ("ON" if options.dos else "OFF")])
        zipmove = os.path.join(build_dir, "zipmove")
    for tool in ["zip", "libdeflate-gzip"] + ([] if options.no_zopfli else ["zopfli"]) + \
            (["valgrind"] if options.instructions else []):
        if shutil.which(tool) is None:
            sys.exit("%s is missing (apt-get install zip libdeflate-tools zopfli valgrind)" % tool)
    if options.levels:
        levels_table(os.path.abspath(zipmove), options)
        return 0
    failed = compression_table(os.path.abspath(zipmove), options)
    if options.dos:
        dos_dir = options.dos_build
        if dos_dir is None:
            build("dos_programs", build_dir, [])
            dos_dir = os.path.join(build_dir, "dos")
        dos_table(os.path.abspath(zipmove), dos_dir)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
