#!/usr/bin/env python3
"""Runs every scenario that both builds run, once with the host build and
once with the DOS build under DOSBox (one start for all), and checks that
both give the same exit code and leave the same files: the same report
bytes and the same archive entries, names compared as DOS sees them."""

import argparse
import os
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "scenarios"))

from dosbox_run import run_dos_commands  # noqa: E402
from run_dos import add_program_options, command_for, dos_packers  # noqa: E402
from run_host import host_packers  # noqa: E402
from scenarios import SCENARIOS  # noqa: E402
import tree  # noqa: E402

# What the packers themselves leave differs by build: their programs, and
# the recording packer's note of its tail (checked by the scenarios).
PACKER_NOTES = {"TAIL.TXT"}


def left_behind(scenario, root):
    """Every file in the tree, by its upper-case path: its bytes, or for an
    archive the names and bytes of its entries."""
    packers = {name.upper() for name in scenario.packer}
    files = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            key = os.path.relpath(path, root).replace(os.sep, "/").upper()
            if key in packers or key in PACKER_NOTES:
                continue
            with open(path, "rb") as f:
                content = f.read()
            if key.endswith(".ZIP") and zipfile.is_zipfile(path):
                with zipfile.ZipFile(path) as archive:
                    content = ("archive", tuple((info.filename, archive.read(info))
                                                for info in archive.infolist()))
            files[key] = content
    return files


def run_host(scenario, reqsrv, root, packers):
    tree.lay_out(scenario, root, packers)
    return tree.run_scenario(reqsrv, scenario, root).returncode


def differences(name, host_code, host_files, dos_code, dos_files):
    problems = []
    if host_code != dos_code:
        problems.append("exit code %r on the host, %r on DOS" % (host_code, dos_code))
    for key in sorted(set(host_files) | set(dos_files)):
        host, dos = host_files.get(key), dos_files.get(key)
        if host != dos:
            problems.append("%s: host left %r, DOS left %r"
                            % (key, None if host is None else repr(host)[:160],
                               None if dos is None else repr(dos)[:160]))
    return ["%s: %s" % (name, problem) for problem in problems]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host-reqsrv", required=True)
    parser.add_argument("--host-zipmove", required=True)
    add_program_options(parser)
    options = parser.parse_args()
    chosen = [s for s in SCENARIOS if s.runs_on("host", "dos")]
    on_host = host_packers(os.path.abspath(options.host_zipmove))
    on_dos = dos_packers(options)
    scratch = tempfile.mkdtemp(prefix="reqsrv-agree-")
    problems = []
    try:
        host_results = []
        dos_roots = []
        for index, scenario in enumerate(chosen):
            host_root = os.path.join(scratch, "H%03d" % index)
            dos_root = os.path.join(scratch, "D%03d" % index)
            os.makedirs(host_root)
            os.makedirs(dos_root)
            code = run_host(scenario, os.path.abspath(options.host_reqsrv), host_root, on_host)
            host_results.append((code, left_behind(scenario, host_root)))
            tree.lay_out(scenario, dos_root, on_dos)
            dos_roots.append(dos_root)
        outcomes = run_dos_commands([command_for(s, r) for s, r in zip(chosen, dos_roots)],
                                    time_limit=options.time_limit,
                                    programs={"REQSRV.EXE": options.reqsrv})
        for scenario, (host_code, host_files), root, outcome in zip(chosen, host_results, dos_roots, outcomes):
            found = differences(scenario.name, host_code, host_files, outcome.exit_code,
                                left_behind(scenario, root))
            print("%s %s" % ("FAIL" if found else "same", scenario.name))
            problems += found
    finally:
        tree.remove(scratch)
    for problem in problems:
        print("    " + problem)
    print("%d scenarios, %d differences" % (len(chosen), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
