#!/usr/bin/env python3
"""ZIPMOVE.EXE under DOSBox gives the host build's compressed bytes for
every file of the compression corpus: for each file, both builds put it
into an archive of their own, and the two entries must have the same
method, sizes, CRC and compressed data, which Python's zipfile reads back
as the file. Files up to 20,000 bytes are deflated with -9, the larger ones
at the default level, which is far faster under DOSBox, and GPL2.TXT at
each other level too. Four more commands
run ZIPMOVE.EXE with little memory free, just above and just below what
each level needs (its block, as its header gives it, its environment and
its tables): -9 with enough gives the host's -9 bytes and with too little
the host's default bytes; the default level with enough gives them too,
and with too little ends with code 7, leaving the archive and the file as
they were.

With --part K/N the run takes only the K-th of N parts of that work, each
part in one DOSBox start; the parts are balanced by the bytes they deflate,
so that N runs side by side take about as long as the largest file alone.
"""

import argparse
import os
import shutil
import struct
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "scenarios"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "bench"))

from compression_corpus import write_corpus  # noqa: E402
from dosbox_run import RESULT_DRIVE, DosCommand, run_dos_commands  # noqa: E402
import tree  # noqa: E402


# Each level's tables in paragraphs, and what the environment and the
# rounding may add to the program's block and those.
SMALLEST_TABLES = 32768
DEFAULT_TABLES = 11264
MARGIN = 48
# Files up to this size go in with -9 (the others at the default level).
SMALL_FILE = 20000


def block_paragraphs(exe_path):
    """The paragraphs DOS gives the program: its PSP, its image (DOS loads
    whole 512-byte pages of the file, less the header) and the header's
    minimum (which equals the maximum)."""
    with open(exe_path, "rb") as f:
        header = f.read(28)
    pages, _, header_paragraphs, minimum = struct.unpack("<4H", header[4:12])
    return 16 + pages * 32 - header_paragraphs + minimum


# Every other level deflates this file once more, into an archive named
# after the level.
LEVEL_FILE = "GPL2.TXT"
OTHER_LEVELS = ["-1", "-2", "-3", "-4", "-5", "-7", "-8"]


def work_items(names, sizes):
    """(label, file, level words, archive) of each deflate to compare."""
    items = [(name, name, ["-9"] if sizes[name] <= SMALL_FILE else [], archive_name(name)) for name in names]
    items += [("%s %s" % (LEVEL_FILE, level), LEVEL_FILE, [level], "L%s.ZIP" % level[1:]) for level in OTHER_LEVELS]
    return items


def archive_name(name):
    return name.split(".")[0] + ".ZIP"


def entry(archive_path, name):
    """(method, compressed size, size, CRC, compressed bytes) of the entry."""
    with zipfile.ZipFile(archive_path) as z:
        info = z.getinfo(name)
        data = z.read(info)
    with open(archive_path, "rb") as f:
        raw = f.read()
    name_length, extra_length = struct.unpack("<HH", raw[info.header_offset + 26:info.header_offset + 30])
    start = info.header_offset + 30 + name_length + extra_length
    return (info.compress_type, info.compress_size, info.file_size, info.CRC,
            raw[start:start + info.compress_size]), data


# The memory checks deflate GPL3.TXT four times.
MEMORY_CHECKS = "the memory checks"
MEMORY_FILE = "GPL3.TXT"


def parts(sizes, count):
    """The part of each piece of work (by its size): the largest first, each
    to the part with the fewest bytes so far."""
    loads = [0] * count
    chosen = {}
    for key, size in sorted(sizes.items(), key=lambda item: (-item[1], item[0])):
        part = loads.index(min(loads))
        chosen[key] = part
        loads[part] += size
    return chosen


def part_option(text):
    number, count = (int(word) for word in text.split("/"))
    if not 1 <= number <= count:
        raise argparse.ArgumentTypeError("part %s is not one of 1/N to N/N" % text)
    return number - 1, count


def check_file(name, archive, outcome, dos_root, host_root):
    problems = []
    if outcome.exit_code != 0:
        return ["exit code %r, output %r" % (outcome.exit_code, outcome.output)]
    dos_entry, dos_data = entry(os.path.join(dos_root, archive), name)
    host_entry, _ = entry(os.path.join(host_root, archive), name)
    with open(os.path.join(host_root, name), "rb") as f:
        original = f.read()
    if dos_data != original:
        problems.append("the DOS archive does not read back as the file")
    if dos_entry != host_entry:
        problems.append("DOS entry (method %d, %d bytes) differs from the host's (method %d, %d bytes)"
                        % (dos_entry[0], dos_entry[1], host_entry[0], host_entry[1]))
    return problems


def check_enough(outcome, root, host_root, host_archive):
    if outcome.exit_code != 0 or sorted(os.listdir(root)) != ["GPL3.ZIP"]:
        return ["exit code %r, output %r, left %s" % (outcome.exit_code, outcome.output, sorted(os.listdir(root)))]
    moved, _ = entry(os.path.join(root, "GPL3.ZIP"), MEMORY_FILE)
    if moved != entry(os.path.join(host_root, host_archive), MEMORY_FILE)[0]:
        return ["the entry differs from the host's " + host_archive]
    return []


def check_starved(outcome, root):
    problems = []
    if outcome.exit_code != 7 or not (outcome.output or b"").startswith(b"zipmove: not enough memory"):
        problems.append("exit code %r, output %r" % (outcome.exit_code, outcome.output))
    if sorted(os.listdir(root)) != [MEMORY_FILE]:
        problems.append("left %s" % sorted(os.listdir(root)))
    return problems


def report(label, problems):
    print("%s %s" % ("FAIL" if problems else "ok  ", label))
    for problem in problems:
        print("    " + problem)
    return 1 if problems else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host-zipmove", required=True)
    parser.add_argument("--zipmove", required=True)
    parser.add_argument("--memory-eater", required=True,
                        help="a DOS program that leaves little memory free and runs its tail")
    parser.add_argument("--time-limit", type=float, default=240.0)
    parser.add_argument("--part", type=part_option, default=(0, 1), metavar="K/N",
                        help="only the K-th of N parts of the work, balanced by size")
    options = parser.parse_args()
    part, count = options.part
    scratch = tempfile.mkdtemp(prefix="zipmove-dos-")
    try:
        dos_root = os.path.join(scratch, "dos")
        host_root = os.path.join(scratch, "host")
        all_names = write_corpus(dos_root)
        sizes = {name: os.path.getsize(os.path.join(dos_root, name)) for name in all_names}
        all_items = work_items(all_names, sizes)
        # The fast levels take about a quarter of -9's time a byte under
        # DOSBox's dynamic core; the memory checks are two of each.
        loads = {label: sizes[name] // (1 if words == ["-9"] else 4) for label, name, words, _ in all_items}
        loads[MEMORY_CHECKS] = 2 * sizes[MEMORY_FILE] + 2 * sizes[MEMORY_FILE] // 4
        chosen = parts(loads, count)
        items = [item for item in all_items if chosen[item[0]] == part]
        memory_checks = chosen[MEMORY_CHECKS] == part
        print("part %d of %d: %s%s" % (part + 1, count, ", ".join(item[0] for item in items),
                                       " and " + MEMORY_CHECKS if memory_checks else ""))
        shutil.copytree(dos_root, host_root)
        host_zipmove = os.path.abspath(options.host_zipmove)
        for _, name, words, archive in items:
            tree.run(host_zipmove, words + [archive, name], host_root).check_returncode()
        if memory_checks:
            for level, archive in (("-9", "NINE.ZIP"), ("-6", "DEFAULT.ZIP")):
                tree.run(host_zipmove, [level, archive, MEMORY_FILE], host_root).check_returncode()
        commands = [DosCommand(drive_c=dos_root, line="%s:\\ZIPMOVE.EXE %s" % (RESULT_DRIVE, " ".join(words + [archive, name])))
                    for _, name, words, archive in items]
        block = block_paragraphs(options.zipmove)
        # (label, paragraphs left free, options, the host archive it must equal or None for code 7)
        memory_cases = [
            ("-9 with enough memory", block + SMALLEST_TABLES + MARGIN, "-9", "NINE.ZIP"),
            ("-9 with too little, as the default level", block + SMALLEST_TABLES - 1, "-9", "DEFAULT.ZIP"),
            ("the default level with enough memory", block + DEFAULT_TABLES + MARGIN, "", "DEFAULT.ZIP"),
            ("the default level with too little", block + DEFAULT_TABLES - 1, "", None),
        ] if memory_checks else []
        memory_roots = []
        for index, (_, paragraphs, level, _) in enumerate(memory_cases):
            root = os.path.join(scratch, "memory%d" % index)
            os.makedirs(root)
            shutil.copy(os.path.join(dos_root, MEMORY_FILE), os.path.join(root, MEMORY_FILE))
            commands.append(DosCommand(drive_c=root, line="%s:\\EATMEM.EXE %d %s:\\ZIPMOVE.EXE %s -m GPL3 %s"
                                       % (RESULT_DRIVE, paragraphs, RESULT_DRIVE, level, MEMORY_FILE)))
            memory_roots.append(root)
        outcomes = run_dos_commands(commands, time_limit=options.time_limit,
                                    programs={"ZIPMOVE.EXE": options.zipmove, "EATMEM.EXE": options.memory_eater})
        failed = 0
        for (label, name, _, archive), outcome in zip(items, outcomes):
            failed += report(label, check_file(name, archive, outcome, dos_root, host_root))
        memory_outcomes = outcomes[len(items):]
        for (label, paragraphs, _, host_archive), outcome, root in zip(memory_cases, memory_outcomes, memory_roots):
            label = "%s (%d paragraphs free)" % (label, paragraphs)
            if host_archive is None:
                failed += report(label, check_starved(outcome, root))
            else:
                failed += report(label, check_enough(outcome, root, host_root, host_archive))
        print("%d failed" % failed)
        return 1 if failed else 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
