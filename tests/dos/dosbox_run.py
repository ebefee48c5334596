"""Runs DOS command lines under DOSBox, many per start, and gives each one's
exit code and standard output.

DOSBox's own exit code says nothing about the programs it ran, so a batch
file runs the commands, redirects each one's output to a file and writes
its errorlevel, exactly, to another. Each command names the host folder
that is mounted as C: while it runs; the batch file and the result files
live on a drive of their own, so the C: tree holds only what the command
left there.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time
from dataclasses import dataclass, field
from typing import Dict, List, Optional

DOSBOX = "dosbox"
# The drive that holds the batch file and the results.
RESULT_DRIVE = "Y"
# What DOSBox's shell sets at start; put back after a command changed it.
DEFAULT_ENVIRONMENT = {"PATH": "Z:\\", "COMSPEC": "Z:\\COMMAND.COM"}
# The batch variables that carry the errorlevel's digits.
TENS = "DRT"
UNITS = "DRU"

# The dynamic core: core=auto would run real-mode code on the normal core,
# which takes twice as long, to the same results.
CONFIGURATION = """\
[sdl]
fullscreen=false
output=surface
[dosbox]
machine=svga_s3
memsize=16
[render]
frameskip=0
[cpu]
core=dynamic
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=none
oplmode=none
[gus]
gus=false
[midi]
mpu401=none
mididevice=none
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
serial3=disabled
serial4=disabled
[ipx]
ipx=false
[dos]
keyboardlayout=auto
[autoexec]
mount {drive} "{folder}"
{drive}:
call {drive}:\\RUN.BAT
exit
"""


def configuration_text(folder, cycles=None):
    """DOSBox's settings, with the batch file's folder as the result drive."""
    text = CONFIGURATION.format(drive=RESULT_DRIVE, folder=folder)
    if cycles:
        text = text.replace("core=dynamic\ncycles=max", "core=normal\ncputype=386\ncycles=fixed %d" % cycles)
    return text


@dataclass
class DosCommand:
    # The host folder mounted as C: for this command.
    drive_c: str
    # The command line as typed at the DOS prompt, e.g. "REQSRV.EXE REQ.TXT";
    # taken literally ("%" is not a variable). "<", ">" and "|" are the
    # shell's redirections.
    line: str
    # The current directory on C:, in DOS form without the drive ("" is the root).
    directory: str = ""
    # Variables set for this command only; None removes one.
    environment: Dict[str, Optional[str]] = field(default_factory=dict)


@dataclass
class DosOutcome:
    # None when the batch file never got past the command (the time limit).
    exit_code: Optional[int]
    output: Optional[bytes]


def _batch_text(value):
    # A batch file reads "%" as the start of a variable.
    return value.replace("%", "%%")


def _errorlevel_lines(index):
    """Writes the errorlevel exactly: the tens by a ladder of 25 tests, the
    units by tests whose number is the tens found followed by a digit. No line with a test carries
    a redirection, since that would create its file even when false."""
    lines = ["set %s=0" % TENS]
    for tens in range(1, 26):
        lines.append("if errorlevel %d set %s=%d" % (tens * 10, TENS, tens))
    lines.append("set %s=0" % UNITS)
    for units in range(1, 10):
        lines.append("if errorlevel %%%s%%%d set %s=%d" % (TENS, units, UNITS, units))
    # DOSBox compares the errorlevel with the test's number modulo 256, so
    # 256 to 259 would pass for the codes 0 to 3: the units above 249 again.
    for code in range(250, 256):
        lines.append("if errorlevel %d set %s=%d" % (code, UNITS, code - 250))
    lines.append("echo %%%s%%%%%s%%>%s:\\E%d.TXT" % (TENS, UNITS, RESULT_DRIVE, index))
    lines.append("set %s=" % TENS)
    lines.append("set %s=" % UNITS)
    return lines


def _environment_lines(environment, restore):
    lines = []
    for name, value in environment.items():
        # SET expands variables in its value again, so no escape survives.
        if value is not None and "%" in value:
            raise ValueError("a DOS environment value cannot hold %%: %r" % value)
        if restore:
            value = DEFAULT_ENVIRONMENT.get(name.upper())
        lines.append("set %s=%s" % (name, _batch_text(value or "")))
    return lines


def batch_file(commands, folders):
    """The batch file's lines; folders[i] is the DOSBox-side name of the
    host folder of command i."""
    lines = ["@echo off"]
    mounted = None
    for index, command in enumerate(commands):
        if folders[index] != mounted:
            lines.append("%s:" % RESULT_DRIVE)
            if mounted is not None:
                lines.append("mount -u c")
            lines.append('mount c "%s"' % folders[index])
            mounted = folders[index]
        lines.append("c:")
        lines.append("cd \\" + command.directory.strip("\\"))
        lines.extend(_environment_lines(command.environment, restore=False))
        lines.append("%s>%s:\\O%d.TXT" % (_batch_text(command.line), RESULT_DRIVE, index))
        lines.extend(_errorlevel_lines(index))
        lines.extend(_environment_lines(command.environment, restore=True))
    lines.append("%s:" % RESULT_DRIVE)
    return lines


def _read_outcome(results, index):
    code_path = os.path.join(results, "E%d.TXT" % index)
    output_path = os.path.join(results, "O%d.TXT" % index)
    if not os.path.exists(code_path):
        return DosOutcome(None, None)
    with open(code_path, "rb") as f:
        code = int(f.read().strip() or b"-1")
    output = None
    if os.path.exists(output_path):
        with open(output_path, "rb") as f:
            output = f.read()
    return DosOutcome(code, output)


def run_dos_commands(commands: List[DosCommand], time_limit: float = 120.0,
                     programs: Dict[str, str] = None, dosbox: str = DOSBOX,
                     cycles: Optional[int] = None) -> List[DosOutcome]:
    """Runs the commands in one DOSBox start, in order, and gives one outcome
    per command. programs maps 8.3 names to host files put on drive Y:
    beside the batch file (so "Y:\\REQSRV.EXE" runs one without adding it
    to any C: tree). A run that passes time_limit seconds is ended; the
    commands it did not finish have no exit code. With cycles, the machine
    runs that many instructions a millisecond on the normal core, however
    fast the host is; without, as fast as it can."""
    scratch = tempfile.mkdtemp(prefix="dosbox-run-")
    try:
        home = os.path.join(scratch, "home")
        results = os.path.join(scratch, "results")
        os.makedirs(home)
        os.makedirs(results)
        for name, path in (programs or {}).items():
            shutil.copy(path, os.path.join(results, name.upper()))
        folders = [os.path.abspath(command.drive_c) for command in commands]
        with open(os.path.join(results, "RUN.BAT"), "wb") as f:
            f.write(("\r\n".join(batch_file(commands, folders)) + "\r\n").encode("cp437"))
        configuration = os.path.join(scratch, "dosbox.conf")
        with open(configuration, "w") as f:
            f.write(configuration_text(results, cycles))
        environment = dict(os.environ, HOME=home, SDL_VIDEODRIVER="dummy",
                           SDL_AUDIODRIVER="dummy")
        _run_limited([dosbox, "-conf", configuration, "-exit"], environment, time_limit,
                     os.path.join(scratch, "dosbox.log"))
        return [_read_outcome(results, index) for index in range(len(commands))]
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def _run_limited(arguments, environment, time_limit, log_path):
    with open(log_path, "wb") as log:
        process = subprocess.Popen(arguments, env=environment, stdin=subprocess.DEVNULL,
                                   stdout=log, stderr=subprocess.STDOUT,
                                   start_new_session=True)
        try:
            process.wait(timeout=time_limit)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


def dos_seconds(programs: Dict[str, str], folder: str, line: str, time_limit: float,
                cycles: int = 8000):
    """DOSBox's normal core at a fixed number of instructions a millisecond
    runs in step with the clock: a start with the command less one without
    it is the command's time on the emulated 386. Gives that time in
    seconds and the command's outcome."""
    def one(text):
        begin = time.monotonic()
        outcome = run_dos_commands([DosCommand(drive_c=folder, line=text)], time_limit=time_limit,
                                   programs=programs, cycles=cycles)[0]
        return time.monotonic() - begin, outcome
    empty, _ = one("rem")
    spent, outcome = one(line)
    return spent - empty, outcome
