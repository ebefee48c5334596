"""Laying a scenario's tree out in a folder, and checking what is left."""

import os
import re
import shutil
import socket
import stat
import subprocess
import time

ERROR_REPORT = re.compile(rb"Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n")


def host_path(root, name):
    return os.path.join(root, *name.split("/"))


def write_file(root, name, content):
    """The file name ("/" between folders) below root, its folders made."""
    path = host_path(root, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(content)


def lay_out(scenario, root, packers):
    """packers maps a packer kind to a function that installs it at a path."""
    for name in scenario.dirs:
        os.makedirs(host_path(root, name), exist_ok=True)
    for name, content in scenario.files.items():
        write_file(root, name, content)
    for name, kind in scenario.packer.items():
        path = host_path(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        packers[kind](path)
    for name, target in scenario.links.items():
        path = host_path(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        os.symlink(target.replace("{root}", root), path)
    for name, age in scenario.ages.items():
        moment = time.time() - age
        os.utime(host_path(root, name), (moment, moment))
    for name, target in scenario.hard_links.items():
        path = host_path(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        os.link(host_path(root, target), path)
    for name in scenario.fifos:
        path = host_path(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        os.mkfifo(path)
    for name in scenario.sockets:
        path = host_path(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with socket.socket(socket.AF_UNIX) as listener:
            listener.bind(path)
    for name in scenario.readonly:
        os.chmod(host_path(root, name), stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)


def environment(cwd, drives=None, path=None, variables=None):
    """What a host program sees: REQSRV_DRIVES (drive C: at cwd unless
    drives gives the whole map), PATH when given, and any other variables."""
    env = {"REQSRV_DRIVES": drives or "C=" + cwd}
    if path is not None:
        env["PATH"] = path
    env.update(variables or {})
    return env


def run(program, args, cwd, drives=None, path=None, variables=None, timeout=60, **options):
    """Runs a host program (reqsrv, the packer, or a tool that runs one) in
    cwd to its end, its output captured and nothing on its standard input."""
    return subprocess.run([program] + list(args), cwd=cwd, env=environment(cwd, drives, path, variables),
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout, **options)


def start(program, args, cwd, drives=None, **options):
    """Starts a host program in cwd, its standard output a pipe (unless
    options say otherwise) and nothing on its standard input."""
    options.setdefault("stdout", subprocess.PIPE)
    return subprocess.Popen([program] + list(args), cwd=cwd, env=environment(cwd, drives),
                            stdin=subprocess.DEVNULL, **options)


def run_scenario(reqsrv, scenario, root, variables=None):
    """Runs reqsrv on a scenario laid out at root, as its command line,
    start directory, drive and search path say."""
    drives = "C=" + host_path(root, scenario.drive)
    if scenario.drives is not None:
        drives = scenario.drives.replace("{root}", root)
    return run(reqsrv, scenario.args, host_path(root, scenario.cwd), drives=drives,
               path=scenario.path, variables=dict(scenario.environment, **(variables or {})))


def remove(root):
    for folder, _, names in os.walk(root):
        for name in names:
            os.chmod(os.path.join(folder, name), 0o644)
    shutil.rmtree(root, ignore_errors=True)


def find_case_blind(root, name):
    """The host path of name, component by component: the name itself when
    it exists, else the first that matches it case-blind, as DOS names are
    found."""
    path = root
    for part in name.split("/"):
        if not os.path.isdir(path):
            return None
        if os.path.lexists(os.path.join(path, part)):
            path = os.path.join(path, part)
            continue
        matches = sorted(entry for entry in os.listdir(path) if entry.upper() == part.upper())
        if not matches:
            return None
        path = os.path.join(path, matches[0])
    return path


def read(path):
    with open(path, "rb") as f:
        return f.read()


def check_archive(path, entry, content, others):
    problems = []
    tested = subprocess.run(["unzip", "-tq", path], capture_output=True)
    if tested.returncode != 0:
        return ["unzip -t rejects %s: %r" % (path, tested.stdout + tested.stderr)]
    listed = subprocess.run(["unzip", "-Z1", path], capture_output=True).stdout.decode("latin-1").split()
    if sorted(listed) != sorted([entry] + others):
        problems.append("archive entries %r, wanted %r" % (listed, [entry] + others))
    got = subprocess.run(["unzip", "-p", path, entry], capture_output=True).stdout
    if got != content:
        problems.append("archive entry %s holds %r, wanted %r" % (entry, got[:200], content[:200]))
    return problems


def check(scenario, root, exit_code, stdout, stderr=None):
    """Everything a user can see after the run; a list of what is wrong.
    Standard error is checked where the runner gives it."""
    expect = scenario.expect
    problems = []
    if stderr is not None:
        if expect.stderr is None and stderr != b"":
            problems.append("standard error %r, wanted nothing" % stderr)
        elif expect.stderr is not None and expect.stderr.encode() not in stderr:
            problems.append("standard error %r does not hold %r" % (stderr, expect.stderr))
    if exit_code != expect.exit:
        problems.append("exit code %d, wanted %d" % (exit_code, expect.exit))
    if expect.stdout == "error":
        match = ERROR_REPORT.fullmatch(stdout)
        if not match or int(match.group(1)) != expect.exit % 256:
            problems.append("standard output %r is not one run-time error report for %d" % (stdout, expect.exit))
    elif isinstance(expect.stdout, bytes):
        if stdout != expect.stdout:
            problems.append("standard output %r, wanted %r" % (stdout, expect.stdout))
    elif stdout != b"":
        problems.append("standard output %r, wanted nothing" % stdout)
    if expect.report:
        name, content = expect.report
        path = find_case_blind(root, name)
        if path is None:
            problems.append("no report %s" % name)
        elif read(path) != content:
            problems.append("report %s holds %r, wanted %r" % (name, read(path)[:300], content[:300]))
    if expect.archive:
        name, entry, content = expect.archive
        path = find_case_blind(root, name)
        if path is None:
            problems.append("no archive %s" % name)
        else:
            problems += check_archive(path, entry, content, expect.other_entries)
    for name in expect.present:
        if find_case_blind(root, name) is None:
            problems.append("%s is gone" % name)
    for name in expect.absent:
        # A file laid out under the name must be gone itself; any other
        # name must match nothing, whatever its case.
        laid_out = name in scenario.files or name in scenario.links
        if (os.path.lexists(host_path(root, name)) if laid_out else find_case_blind(root, name) is not None):
            problems.append("%s is still there" % name)
    for name in expect.unchanged:
        path = find_case_blind(root, name)
        if path is None or read(path) != scenario.files[name]:
            problems.append("%s was changed or removed" % name)
    if expect.tail is not None:
        path = find_case_blind(root, "TAIL.TXT")
        got = read(path) if path else None
        if got != expect.tail:
            problems.append("packer got the tail %r, wanted %r" % (got, expect.tail))
    return problems


def report_problems(problems):
    """Prints each problem and how many there were: a check script's last
    lines. Gives its exit code, 1 when there was any."""
    for problem in problems:
        print("FAIL " + problem)
    print("%d problems" % len(problems))
    return 1 if problems else 0
