#!/usr/bin/env python3
"""Measures REQSRV.EXE's memory from inside DOS, in one DOSBox start.

1. Every scenario that runs on DOS runs again under STACKRUN.EXE, which
   starts REQSRV.EXE, and after it ended reads from the dead program's
   memory the EXE header's minimum and maximum, the size of the block DOS
   gave it and the high-water mark of its stack. Each run must still leave
   what the scenario wants, so the figures come from full runs.
2. MEMPROBE.EXE asks DOS for the largest free block twice: started by the
   batch file as PKZIP.EXE, and as the packer that REQSRV.EXE starts. The
   difference must be exactly what REQSRV.EXE holds while its child runs:
   its own block and its environment block, each with the memory control
   block in front of it, and the difference between the two copies of the
   environment that DOS made for the probe.
"""

import argparse
import os
import re
import shutil
import struct
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "scenarios"))

from dosbox_run import RESULT_DRIVE, DosCommand, run_dos_commands  # noqa: E402
from run_dos import add_program_options, command_for, dos_packers  # noqa: E402
from scenarios import SCENARIOS  # noqa: E402
from scenario import Expect, Scenario  # noqa: E402
import tree  # noqa: E402

# Code, data and stack, the turn between nodes among them.
BLOCK_LIMIT = 20 * 1024
STACK_SIZE = 2048
# What the stack must keep free beyond the mark: a hardware interrupt or a
# DOS call can push its frame at any moment of the run.
STACK_MARGIN = 512
PARAGRAPH = 16
PSP_PARAGRAPHS = 16
FIGURES = re.compile(rb"header (\d+) (\d+)\r\nblock (\d+)\r\nstack (\d+)\r\n\Z")


def header_block_paragraphs(path):
    """The paragraphs DOS gives the program: PSP, the load image as the
    loader reads it (whole 512-byte pages of the file, less the header)
    and the header's minimum of extra paragraphs."""
    with open(path, "rb") as f:
        data = f.read()
    _, _, pages, _, header_paragraphs, minimum = struct.unpack_from("<2s5H", data)
    image = pages * 512 - header_paragraphs * PARAGRAPH
    return PSP_PARAGRAPHS + (image + PARAGRAPH - 1) // PARAGRAPH + minimum


def parse_probe(path):
    figures = {}
    with open(path, "rb") as f:
        for line in f.read().decode("ascii").splitlines():
            name, value = line.split()
            figures[name] = int(value)
    return figures


def stack_runs(scratch, packers):
    chosen = [s for s in SCENARIOS if s.runs_on("dos")]
    roots, commands = [], []
    for index, scenario in enumerate(chosen):
        root = os.path.join(scratch, "K%03d" % index)
        os.makedirs(root)
        tree.lay_out(scenario, root, packers)
        command = command_for(scenario, root)
        command.line = "%s:\\STACKRUN.EXE %s" % (RESULT_DRIVE, command.line)
        roots.append(root)
        commands.append(command)
    return chosen, roots, commands


def probe_runs(scratch, packers):
    """The end-to-end scenario with the probe as its packer, and the probe
    started directly in the same kind of tree."""
    base = next(s for s in SCENARIOS if s.name.startswith("one request end to end"))
    probed = Scenario(base.name, base.files, base.args, Expect(), dirs=base.dirs,
                      packer={"PKZIP.EXE": "probe"}, path=base.path)
    direct_root = os.path.join(scratch, "PDIRECT")
    child_root = os.path.join(scratch, "PCHILD")
    for root in (direct_root, child_root):
        os.makedirs(root)
        tree.lay_out(probed, root, packers)
    direct = DosCommand(drive_c=direct_root, line="PKZIP.EXE", environment={"PATH": base.path})
    child = command_for(probed, child_root)
    return direct_root, child_root, [direct, child]


def main():
    parser = argparse.ArgumentParser()
    add_program_options(parser)
    parser.add_argument("--memory-probe", required=True)
    parser.add_argument("--stack-run", required=True)
    options = parser.parse_args()
    packers = dos_packers(options)
    packers["probe"] = lambda path: shutil.copy(options.memory_probe, path)
    scratch = tempfile.mkdtemp(prefix="reqsrv-dosmem-")
    problems = []
    try:
        chosen, roots, commands = stack_runs(scratch, packers)
        direct_root, child_root, probe_commands = probe_runs(scratch, packers)
        outcomes = run_dos_commands(commands + probe_commands, time_limit=options.time_limit,
                                    programs={"REQSRV.EXE": options.reqsrv,
                                              "STACKRUN.EXE": options.stack_run})
        expected_block = header_block_paragraphs(options.reqsrv)
        marks = []
        for scenario, root, outcome in zip(chosen, roots, outcomes):
            output = outcome.output or b""
            found = FIGURES.search(output)
            if outcome.exit_code is None or not found:
                problems.append("%s: no figures from STACKRUN (exit %r, output %r)"
                                % (scenario.name, outcome.exit_code, output[-200:]))
                continue
            for problem in tree.check(scenario, root, outcome.exit_code, output[:found.start()]):
                problems.append("%s: %s" % (scenario.name, problem))
            minimum, maximum, block, stack = (int(value) for value in found.groups())
            if minimum != maximum:
                problems.append("%s: header minimum %d, maximum %d" % (scenario.name, minimum, maximum))
            if block != expected_block:
                problems.append("%s: DOS gave %d paragraphs, the header asks for %d"
                                % (scenario.name, block, expected_block))
            marks.append((stack, scenario.name))
        high, deepest = max(marks) if marks else (None, None)
        if high is not None and high > STACK_SIZE - STACK_MARGIN:
            problems.append("stack high-water mark %d bytes leaves less than %d of %d"
                            % (high, STACK_MARGIN, STACK_SIZE))
        if expected_block * PARAGRAPH > BLOCK_LIMIT:
            problems.append("the program's block is %d bytes, more than %d"
                            % (expected_block * PARAGRAPH, BLOCK_LIMIT))

        direct_file = tree.find_case_blind(direct_root, "MEMORY.TXT")
        child_file = tree.find_case_blind(child_root, "MEMORY.TXT")
        if direct_file is None or child_file is None:
            problems.append("the memory probe left no MEMORY.TXT (direct %r, as the packer %r)"
                            % (direct_file, child_file))
        else:
            direct, child = parse_probe(direct_file), parse_probe(child_file)
            held = direct["free"] - child["free"]
            parts = {
                "REQSRV.EXE's block": child["parent"] * PARAGRAPH,
                "its memory control block": PARAGRAPH,
                "its environment block": child["parentenv"] * PARAGRAPH,
                "that block's memory control block": PARAGRAPH,
                "the probe's larger environment copy": (child["environment"] - direct["environment"]) * PARAGRAPH,
            }
            print("free memory: %d bytes when started directly, %d as REQSRV.EXE's packer"
                  % (direct["free"], child["free"]))
            for name, size in parts.items():
                print("  %6d  %s" % (size, name))
            print("  %6d  in all" % held)
            if held != sum(parts.values()):
                problems.append("the child lost %d bytes, the parts add up to %d" % (held, sum(parts.values())))
            if child["parent"] != expected_block:
                problems.append("REQSRV.EXE's block is %d paragraphs while its child runs, the header asks for %d"
                                % (child["parent"], expected_block))
        print("REQSRV.EXE's block: %d paragraphs = %d bytes (limit %d)"
              % (expected_block, expected_block * PARAGRAPH, BLOCK_LIMIT))
        print("stack high-water mark after a full run: %r bytes of %d (%s)" % (high, STACK_SIZE, deepest))
    finally:
        tree.remove(scratch)
    return tree.report_problems(problems)


if __name__ == "__main__":
    sys.exit(main())
