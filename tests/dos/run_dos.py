#!/usr/bin/env python3
"""Runs every scenario that DOS can show against the DOS build under
DOSBox, all in one DOSBox start, and checks what each left."""

import argparse
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "scenarios"))

from dosbox_run import RESULT_DRIVE, DosCommand, run_dos_commands  # noqa: E402
from scenarios import SCENARIOS  # noqa: E402
import tree  # noqa: E402


def add_program_options(parser):
    """The options that name REQSRV.EXE and the packers the scenarios
    install (DOS_PROGRAMS in CMakeLists.txt), and the time limit."""
    parser.add_argument("--reqsrv", required=True)
    parser.add_argument("--zipmove", required=True)
    parser.add_argument("--failing-packer", required=True)
    parser.add_argument("--recording-packer", required=True)
    parser.add_argument("--break-code-packer", required=True)
    parser.add_argument("--time-limit", type=float, default=300.0)


def dos_packers(options):
    def copier(source):
        return lambda path: shutil.copy(source, path)
    return {"zipmove": copier(options.zipmove), "failing": copier(options.failing_packer),
            "recorder": copier(options.recording_packer), "break-code": copier(options.break_code_packer)}


def command_for(scenario, root):
    line = " ".join(["%s:\\REQSRV.EXE" % RESULT_DRIVE] + scenario.args)
    environment = dict(scenario.environment, PATH=scenario.path)
    return DosCommand(drive_c=root, line=line, directory=scenario.cwd.replace("/", "\\"),
                      environment=environment)


def main():
    parser = argparse.ArgumentParser()
    add_program_options(parser)
    parser.add_argument("names", nargs="*", help="run only scenarios whose name holds one of these")
    options = parser.parse_args()
    packers = dos_packers(options)
    chosen = [scenario for scenario in SCENARIOS if scenario.runs_on("dos")
              and (not options.names or any(name in scenario.name for name in options.names))]
    scratch = tempfile.mkdtemp(prefix="reqsrv-dos-")
    try:
        roots = []
        for index, scenario in enumerate(chosen):
            root = os.path.join(scratch, "S%03d" % index)
            os.makedirs(root)
            tree.lay_out(scenario, root, packers)
            roots.append(root)
        outcomes = run_dos_commands([command_for(s, r) for s, r in zip(chosen, roots)],
                                    time_limit=options.time_limit,
                                    programs={"REQSRV.EXE": options.reqsrv})
        failed = 0
        for scenario, root, outcome in zip(chosen, roots, outcomes):
            if outcome.exit_code is None:
                problems = ["the DOS run did not get this far (time limit)"]
            else:
                problems = tree.check(scenario, root, outcome.exit_code, outcome.output or b"")
            failed += 1 if problems else 0
            print("%s %s" % ("FAIL" if problems else "ok  ", scenario.name))
            for problem in problems:
                print("    " + problem)
        print("%d passed, %d failed" % (len(chosen) - failed, failed))
        return 1 if failed else 0
    finally:
        tree.remove(scratch)


if __name__ == "__main__":
    sys.exit(main())
