#!/usr/bin/env python3
"""--help and --version on the host build of both programs: the single
argument --help or --version is answered on standard output with 0 and
touches nothing; a file of that name is still served when given as
./--help; any other command line is the programs' own as before. reqsrv's
--output-directory names the host folder of init.srv's output directory,
or stops as a run would."""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from report_bytes import notice, request, settings  # noqa: E402
import tree  # noqa: E402

# A store whose request file is named --help: report C:\OUT\!-ABC.
STORE = {"INIT.SRV": settings(), "--help": request(numbers=b"7"), "OUT/.keep": b""}


def tree_files(root):
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            found[os.path.relpath(path, root)] = tree.read(path)
    return found


def main():
    reqsrv, zipmove, version = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    served = dict(STORE)
    del served["--help"]
    served["OUT/!-ABC"] = notice(b"000007")
    # The output directory's host folder as a run resolves it: beneath the
    # drive, its case found, a link on the way followed.
    linked = dict(STORE, **{"INIT.SRV": settings(output_dir=b"C:\\answers\\"), "ANS/.keep": b""})
    missing = dict(STORE, **{"INIT.SRV": settings(output_dir=b"C:\\ANSWERS\\")})
    unread = dict(STORE)
    del unread["INIT.SRV"]
    # program, arguments, exit code, what standard output starts with (or
    # is, for bytes; {root} the store's folder), the files left (None: the
    # store untouched), the store when not STORE, links to make in it.
    cases = [
        (reqsrv, ["--output-directory"], 0, b"{root}/OUT\n", None),
        (reqsrv, ["--output-directory"], 0, b"{root}/ANS\n", None, linked, {"ANSWERS": "ANS"}),
        (reqsrv, ["--output-directory"], 3, "Runtime error 003 at ", None, missing),
        (reqsrv, ["--output-directory"], 2, "Runtime error 002 at ", None, unread),
        (reqsrv, ["./--output-directory"], 2, "Runtime error 002 at ", None),
        (reqsrv, ["--help"], 0, "usage: reqsrv REQUEST-FILE\n", None),
        (reqsrv, ["--version"], 0, b"reqsrv %s\n" % version.encode(), None),
        (reqsrv, ["./--help"], 0, b"", served),
        (reqsrv, ["--help", "x"], 0, b"", None),         # two words: the core's rule
        (reqsrv, ["--helpx"], 2, "Runtime error 002 at ", None),
        (zipmove, ["--help"], 0, "usage: zipmove [-m] [-1 ... -9] [-h] ARCHIVE FILE\n", None),
        (zipmove, ["--version"], 0, b"zipmove %s\n" % version.encode(), None),
    ]
    failed = 0
    for program, args, code, output, files, *rest in cases:
        store = rest[0] if rest else STORE
        links = rest[1] if len(rest) > 1 else {}
        root = os.path.realpath(tempfile.mkdtemp(prefix="reqsrv-conventions-"))
        try:
            for name, content in store.items():
                os.makedirs(os.path.dirname(tree.host_path(root, name)), exist_ok=True)
                with open(tree.host_path(root, name), "wb") as f:
                    f.write(content)
            for name, target in links.items():
                os.symlink(target, os.path.join(root, name))
            done = tree.run(program, args, root)
            left = tree_files(root)
        finally:
            tree.remove(root)
        if isinstance(output, bytes):
            output = output.replace(b"{root}", root.encode())
        name = "%s %s" % (os.path.basename(program), " ".join(args))
        problems = []
        if done.returncode != code:
            problems.append("exit code %d, wanted %d" % (done.returncode, code))
        if isinstance(output, bytes):
            if done.stdout != output:
                problems.append("standard output %r, wanted %r" % (done.stdout, output))
        elif not done.stdout.startswith(output.encode()):
            problems.append("standard output %r does not start with %r" % (done.stdout[:80], output))
        if done.stderr:
            problems.append("standard error %r" % done.stderr)
        if left != (files or store):
            problems.append("left %r" % sorted(left))
        print("%s %s%s" % ("FAIL" if problems else "ok  ", name, ": " + "; ".join(problems) if problems else ""))
        failed += bool(problems)
    # The help that cannot be written is a failure.
    with open("/dev/full", "wb") as full:
        code = subprocess.run([reqsrv, "--help"], stdout=full).returncode
    print("%s reqsrv --help >/dev/full ends with %d" % ("ok  " if code == 1 else "FAIL", code))
    failed += code != 1
    # --help shows what -h shows with DOS's line ends: the program's own
    # help and the host's lines after it.
    own = subprocess.run([zipmove, "-h"], stdout=subprocess.PIPE).stdout.replace(b"\r\n", b"\n")
    shown = subprocess.run([zipmove, "--help"], stdout=subprocess.PIPE).stdout
    same = own == shown and b"--turn" in shown and b"ZIPMOVE" in shown
    print("%s zipmove --help shows what -h shows" % ("ok  " if same else "FAIL"))
    failed += not same
    passed = len(cases) + 2 - failed
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
