#!/usr/bin/env python3
"""ZIPMOVE.EXE under DOSBox gives the host build's compressed bytes for
every file of the compression corpus: for each file, both builds put it
into an archive of their own, and the two entries must have the same
method, sizes, CRC and compressed data, which Python's zipfile reads back
as the file. One DOSBox start runs every file; the last two commands run
ZIPMOVE.EXE with 569,600 bytes free, which must be enough, and with
560,000, which must end it with code 7 and leave the archive and the file
as they were."""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "bench"))

from compression_corpus import write_corpus  # noqa: E402
from dosbox_run import RESULT_DRIVE, DosCommand, run_dos_commands  # noqa: E402


# Free paragraphs the memory eater leaves for ZIPMOVE.EXE: it needs 35,436
# under DOSBox (its block, its environment and 512 KiB of tables).
ENOUGH_PARAGRAPHS = 35600
STARVED_PARAGRAPHS = 35000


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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host-zipmove", required=True)
    parser.add_argument("--zipmove", required=True)
    parser.add_argument("--memory-eater", required=True,
                        help="a DOS program that leaves little memory free and runs its tail")
    parser.add_argument("--time-limit", type=float, default=240.0)
    options = parser.parse_args()
    scratch = tempfile.mkdtemp(prefix="zipmove-dos-")
    try:
        dos_root = os.path.join(scratch, "dos")
        host_root = os.path.join(scratch, "host")
        names = write_corpus(dos_root)
        shutil.copytree(dos_root, host_root)
        for name in names:
            subprocess.run([options.host_zipmove, archive_name(name), name], cwd=host_root,
                           env={"REQSRV_DRIVES": "C=" + host_root}, check=True)
        commands = [DosCommand(drive_c=dos_root, line="%s:\\ZIPMOVE.EXE %s %s" % (RESULT_DRIVE, archive_name(name), name))
                    for name in names]
        memory_roots = {}
        for label, paragraphs in (("enough", ENOUGH_PARAGRAPHS), ("starved", STARVED_PARAGRAPHS)):
            root = os.path.join(scratch, label)
            os.makedirs(root)
            shutil.copy(os.path.join(dos_root, "GPL3.TXT"), os.path.join(root, "GPL3.TXT"))
            commands.append(DosCommand(drive_c=root, line="%s:\\EATMEM.EXE %d %s:\\ZIPMOVE.EXE -m GPL3 GPL3.TXT"
                                       % (RESULT_DRIVE, paragraphs, RESULT_DRIVE)))
            memory_roots[label] = root
        outcomes = run_dos_commands(commands, time_limit=options.time_limit,
                                    programs={"ZIPMOVE.EXE": options.zipmove, "EATMEM.EXE": options.memory_eater})
        failed = 0
        for name, outcome in zip(names, outcomes):
            problems = []
            if outcome.exit_code != 0:
                problems.append("exit code %r, output %r" % (outcome.exit_code, outcome.output))
            else:
                dos_entry, dos_data = entry(os.path.join(dos_root, archive_name(name)), name)
                host_entry, _ = entry(os.path.join(host_root, archive_name(name)), name)
                with open(os.path.join(host_root, name), "rb") as f:
                    original = f.read()
                if dos_data != original:
                    problems.append("the DOS archive does not read back as the file")
                if dos_entry != host_entry:
                    problems.append("DOS entry (method %d, %d bytes) differs from the host's (method %d, %d bytes)"
                                    % (dos_entry[0], dos_entry[1], host_entry[0], host_entry[1]))
            failed += 1 if problems else 0
            print("%s %s" % ("FAIL" if problems else "ok  ", name))
            for problem in problems:
                print("    " + problem)
        enough, starved = outcomes[-2:]
        problems = []
        if enough.exit_code != 0 or sorted(os.listdir(memory_roots["enough"])) != ["GPL3.ZIP"]:
            problems.append("exit code %r, output %r, left %s" % (
                enough.exit_code, enough.output, sorted(os.listdir(memory_roots["enough"]))))
        else:
            moved, data = entry(os.path.join(memory_roots["enough"], "GPL3.ZIP"), "GPL3.TXT")
            if moved != entry(os.path.join(host_root, "GPL3.ZIP"), "GPL3.TXT")[0]:
                problems.append("the entry differs from the host's")
        failed += 1 if problems else 0
        print("%s just enough memory" % ("FAIL" if problems else "ok  "))
        for problem in problems:
            print("    " + problem)
        problems = []
        if starved.exit_code != 7 or not (starved.output or b"").startswith(b"zipmove: not enough memory"):
            problems.append("exit code %r, output %r" % (starved.exit_code, starved.output))
        if sorted(os.listdir(memory_roots["starved"])) != ["GPL3.TXT"]:
            problems.append("left %s" % sorted(os.listdir(memory_roots["starved"])))
        failed += 1 if problems else 0
        print("%s too little memory" % ("FAIL" if problems else "ok  "))
        for problem in problems:
            print("    " + problem)
        print("%d failed" % failed)
        return 1 if failed else 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
