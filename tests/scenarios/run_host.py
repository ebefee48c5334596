#!/usr/bin/env python3
"""Runs every scenario against the host build and checks what it left."""

import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from scenarios import SCENARIOS  # noqa: E402
import tree  # noqa: E402


def script(text):
    def install(path):
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + text + "\n")
        os.chmod(path, 0o755)
    return install


def host_packers(zipmove):
    return {
        "zipmove": lambda path: shutil.copy(zipmove, path),
        "failing": script("exit 3"),
        "recorder": script('printf "%s" "$*" > TAIL.TXT'),
        # SIGTERM, a break signal that a test run started in the background
        # does not ignore, as it may SIGINT.
        "broken": script("kill -TERM $$"),
        "break-code": script("exit 255"),
        "killed": script("kill -KILL $$"),
    }


def run(scenario, reqsrv, packers):
    root = tempfile.mkdtemp(prefix="reqsrv-scenario-")
    try:
        tree.lay_out(scenario, root, packers)
        done = tree.run_scenario(reqsrv, scenario, root)
        return tree.check(scenario, root, done.returncode, done.stdout, done.stderr)
    finally:
        tree.remove(root)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reqsrv", required=True)
    parser.add_argument("--zipmove", required=True)
    parser.add_argument("names", nargs="*", help="run only scenarios whose name holds one of these")
    options = parser.parse_args()
    packers = host_packers(options.zipmove)
    passed = failed = 0
    for scenario in SCENARIOS:
        if not scenario.runs_on("host"):
            continue
        if options.names and not any(name in scenario.name for name in options.names):
            continue
        problems = run(scenario, os.path.abspath(options.reqsrv), packers)
        if problems:
            failed += 1
            print("FAIL %s" % scenario.name)
            for problem in problems:
                print("    " + problem)
        else:
            passed += 1
            print("ok   %s" % scenario.name)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
