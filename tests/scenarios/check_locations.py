#!/usr/bin/env python3
"""The place in the run-time error report names the failed check: the same
check gives the same place on every run, another check another place."""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from report_bytes import request, settings  # noqa: E402
import tree  # noqa: E402


def report_line(reqsrv, files, args):
    root = tempfile.mkdtemp(prefix="reqsrv-location-")
    try:
        for name, content in files.items():
            with open(os.path.join(root, name), "wb") as f:
                f.write(content)
        return tree.run(reqsrv, args, root).stdout
    finally:
        tree.remove(root)


def main():
    reqsrv = os.path.abspath(sys.argv[1])
    no_settings = report_line(reqsrv, {"REQ.TXT": request()}, ["REQ.TXT"])
    again = report_line(reqsrv, {"REQ.TXT": request()}, ["REQ.TXT"])
    no_request = report_line(reqsrv, {"INIT.SRV": settings()}, ["NOREQ.TXT"])
    print("missing INIT.SRV: %r, again: %r; missing request: %r" % (no_settings, again, no_request))
    failed = 0
    if not tree.ERROR_REPORT.fullmatch(no_settings) or no_settings != again:
        print("FAIL the same check gave different reports")
        failed += 1
    if no_request[-11:] == no_settings[-11:]:
        print("FAIL two different checks gave the same place")
        failed += 1
    print("%d passed, %d failed" % (2 - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
