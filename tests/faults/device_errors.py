#!/usr/bin/env python3
"""A device that fails is not a missing file. Each case lays a store out,
makes the calls on one folder of it fail with an errno value (a preloaded
library, errno_shim), runs reqsrv and checks what a user sees: a device
error below the message root, on the old archive or along the search path
stops the run with the device failure's code and the report line, the
request kept; a drive folder that fails is said as itself before anything
is touched; a name that is missing (ENOENT) is still only missing."""

import argparse
import errno
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "scenarios"))

from report_bytes import entry, notice, request, settings  # noqa: E402
from scenario import Expect, Scenario  # noqa: E402
import tree  # noqa: E402

MESSAGE = b"R: vastaus\r\nHei!\r\n"
ENTRY = entry(b"000012", b"Hei!")
STORE = {"INIT.SRV": settings(message_root=b"C:\\MSG\\"), "REQ.TXT": request(),
         "MSG/MAIL2/M_000012.MES": MESSAGE}
KEPT = ["REQ.TXT", "INIT.SRV", "MSG/MAIL2/M_000012.MES"]


def stopped(code, report=b"", **more):
    """The stop with the device failure's code: the report as far as it
    went, the request and the store as they were."""
    more.setdefault("unchanged", KEPT)
    return Expect(exit=code, stdout="error", report=("OUT/!-ABC", report) if report is not None else None,
                  absent=["OUT/!-ABC.zip"] if "OUT/!-ABC.zip" not in more["unchanged"] else [], **more)


# Each case: its name, the scenario, the folder or file of the tree whose
# calls fail, the errno value, and the calls failed (None: all of them).
CASES = [
    ("EIO below the message root stops the run with 162",
     Scenario("", dict(STORE), ["REQ.TXT"], stopped(162), dirs=["OUT"]), "MSG", errno.EIO, None),
    ("a medium gone below the message root stops the run with 152",
     Scenario("", dict(STORE), ["REQ.TXT"], stopped(152), dirs=["OUT"]), "MSG", errno.ENOMEDIUM, None),
    ("a stale network file handle on the mail folder stops the run",
     Scenario("", dict(STORE), ["REQ.TXT"], stopped(162), dirs=["OUT"]), "MSG/MAIL2", errno.ESTALE, None),
    ("a network file system no longer connected stops the run",
     Scenario("", dict(STORE), ["REQ.TXT"], stopped(162), dirs=["OUT"]), "MSG/MAIL2/M_000012.MES",
     errno.ENOTCONN, None),
    # What a disk that fails under ext4 gives on a lookup, seen on a loop
    # device whose backing file was cut short.
    ("ENOMEM on the message folder stops the run with 8",
     Scenario("", dict(STORE), ["REQ.TXT"], stopped(8), dirs=["OUT"]), "MSG/MAIL2", errno.ENOMEM, None),
    ("EIO on lstat alone below the message root stops the run",
     Scenario("", dict(STORE), ["REQ.TXT"], stopped(162), dirs=["OUT"]), "MSG", errno.EIO, "lstat"),
    # A name looked up in another case than it is stored in: the tries of
    # its cases fail at the device, and none of them stands for it.
    ("EIO on the tries of a name's cases stops the run",
     Scenario("", {"INIT.SRV": settings(message_root=b"C:\\MSG\\"), "REQ.TXT": request(),
                   "MSG/mail2/m_000012.mes": MESSAGE}, ["REQ.TXT"],
              stopped(162, unchanged=["REQ.TXT", "INIT.SRV", "MSG/mail2/m_000012.mes"]), dirs=["OUT"]),
     "MSG/mail2", errno.EIO, "fstatat,getdents64"),
    # The report keeps only whole blocks at a stop: the first entry is not
    # on disk, and nothing says the second message is missing.
    # A link's target is walked entry by entry too.
    ("EIO on the folder a mail folder links to stops the run",
     Scenario("", {"INIT.SRV": STORE["INIT.SRV"], "REQ.TXT": STORE["REQ.TXT"], "ARCHIVE/M_000012.MES": MESSAGE},
              ["REQ.TXT"], stopped(162, unchanged=["REQ.TXT", "INIT.SRV", "ARCHIVE/M_000012.MES"]),
              dirs=["OUT", "MSG"], links={"MSG/MAIL2": "../ARCHIVE"}),
     "ARCHIVE", errno.EIO, "lstat"),
    ("a device failure at the second message stops the run as at the first",
     Scenario("", dict(STORE, **{"REQ.TXT": request(numbers=b"12 13"),
                                  "MSG/MAIL3/M_000013.MES": MESSAGE}), ["REQ.TXT"],
              stopped(162, report=b"",
                      unchanged=KEPT + ["MSG/MAIL3/M_000013.MES"]), dirs=["OUT"]),
     "MSG/MAIL3", errno.EIO, None),
    ("EIO on the old archive stops the run with the report unpacked",
     Scenario("", dict(STORE, **{"OUT/!-ABC.zip": b"old"}), ["REQ.TXT"],
              stopped(162, report=ENTRY + notice(b"000007"), unchanged=KEPT + ["OUT/!-ABC.zip"])),
     "OUT/!-ABC.zip", errno.EIO, None),
    ("EIO on a search path entry stops the search there, the report unpacked",
     Scenario("", dict(STORE), ["REQ.TXT"], stopped(162, report=ENTRY + notice(b"000007")), dirs=["OUT", "BAD"],
              packer={"UTIL/PKZIP.EXE": "zipmove"}, path="C:\\BAD;C:\\UTIL"),
     "BAD", errno.EIO, None),
    ("a drive folder that fails is said as an I/O error before anything is touched",
     Scenario("", dict(STORE), ["REQ.TXT"],
              Expect(exit=162, stderr="/D\": Input/output error", unchanged=KEPT, absent=["OUT/!-ABC"]),
              dirs=["OUT", "D"], drives="C={root};D={root}/D"),
     "D", errno.EIO, None),
    # The control: a name the shim makes missing is missing, as before.
    ("a message made missing by the device is only not found",
     Scenario("", dict(STORE), ["REQ.TXT"],
              Expect(report=("OUT/!-ABC", notice(b"000012") + notice(b"000007")), absent=["REQ.TXT"]),
              dirs=["OUT"]), "MSG/MAIL2", errno.ENOENT, None),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reqsrv", required=True)
    parser.add_argument("--zipmove", required=True)
    parser.add_argument("--shim", required=True)
    options = parser.parse_args()
    packers = {"zipmove": lambda path: shutil.copy(options.zipmove, path)}
    problems = []
    for name, scenario, folder, error, calls in CASES:
        scenario.name = name
        root = os.path.realpath(tempfile.mkdtemp(prefix="reqsrv-device-"))
        try:
            tree.lay_out(scenario, root, packers)
            variables = {"LD_PRELOAD": os.path.abspath(options.shim),
                         "REQSRV_SHIM_BELOW": tree.host_path(root, folder), "REQSRV_SHIM_ERRNO": str(error)}
            if calls:
                variables["REQSRV_SHIM_CALLS"] = calls
            done = tree.run_scenario(os.path.abspath(options.reqsrv), scenario, root, variables=variables)
            found = tree.check(scenario, root, done.returncode, done.stdout, done.stderr)
        finally:
            tree.remove(root)
        problems += ["%s: %s" % (name, problem) for problem in found]
        if not found:
            print("ok   %s" % name)
    return tree.report_problems(problems)


if __name__ == "__main__":
    sys.exit(main())
