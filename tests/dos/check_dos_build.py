#!/usr/bin/env python3
"""Checks the DOS executables' headers and the runner's exactness: every
exit code from 0 to 255 and the command tail come back as the program gave
them."""

import argparse
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from dosbox_run import DosCommand, run_dos_commands  # noqa: E402

STACK_SIZE = 2048


def header_problems(path):
    with open(path, "rb") as f:
        data = f.read()
    (magic, last_page, pages, relocations, header_paragraphs, minimum, maximum,
     stack_segment, stack_pointer, _, entry_offset, code_segment, _, _) = struct.unpack_from("<2s13H", data)
    problems = []
    expected_size = (pages - 1) * 512 + last_page if last_page else pages * 512
    image = len(data) - header_paragraphs * 16
    image_end = (image + 15) // 16 * 16
    checks = [
        (magic == b"MZ", "no MZ signature"),
        (expected_size == len(data), "header gives %d bytes, file has %d" % (expected_size, len(data))),
        (relocations == 0, "%d relocations" % relocations),
        (header_paragraphs == 2, "header of %d paragraphs" % header_paragraphs),
        (minimum == maximum, "minimum %d and maximum %d paragraphs differ" % (minimum, maximum)),
        (stack_segment == 0 and code_segment == 0, "SS %04X, CS %04X not the load segment" % (stack_segment, code_segment)),
        (stack_pointer == image_end + minimum * 16, "SP %04X is not the end of the memory asked for" % stack_pointer),
        (minimum * 16 >= STACK_SIZE, "%d bytes beyond the image hold no 2,048-byte stack" % (minimum * 16)),
        (entry_offset < image, "entry %04X outside the image" % entry_offset),
    ]
    problems += ["%s: %s" % (path, text) for ok, text in checks if not ok]
    return problems


def runner_problems(exit_code_program, scratch):
    os.makedirs(scratch, exist_ok=True)
    codes = list(range(256))
    commands = [DosCommand(scratch, "Y:\\EXITCODE.EXE %d" % code) for code in codes]
    outcomes = run_dos_commands(commands, programs={"EXITCODE.EXE": exit_code_program})
    problems = []
    for code, outcome in zip(codes, outcomes):
        if outcome.exit_code != code:
            problems.append("exit code %r, wanted %d" % (outcome.exit_code, code))
        if outcome.output != b" %d" % code:
            problems.append("output %r, wanted the tail of exit code %d" % (outcome.output, code))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exit-code-program", required=True)
    parser.add_argument("--scratch", required=True)
    parser.add_argument("executables", nargs="+")
    options = parser.parse_args()
    problems = []
    for path in options.executables:
        problems += header_problems(path)
    problems += runner_problems(options.exit_code_program, options.scratch)
    for problem in problems:
        print(problem)
    print("%d problems" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
