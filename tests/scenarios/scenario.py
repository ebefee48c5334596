"""A scenario: a tree laid out as drive C:, a command line, and what a user
must see afterwards. The same scenarios run against every build."""

from dataclasses import dataclass, field
from typing import Dict, List, Optional, Tuple, Union

# The builds, each with its runner; every scenario runs on each of them but
# those it names in not_on. Another target is one more name here, and a
# runner that takes the scenarios that run on it.
TARGETS = ("host", "dos")


@dataclass
class Expect:
    exit: int = 0
    # "" for no output at all, "error" for one run-time error report line
    # carrying the exit code, or bytes: exactly those (a packer's own line).
    stdout: Union[str, bytes] = ""
    # (path, bytes): a report left unpacked on disk.
    report: Optional[Tuple[str, bytes]] = None
    # (path, entry name, bytes): an archive that unzip accepts, holding the entry.
    archive: Optional[Tuple[str, str, bytes]] = None
    # Other entries the archive must hold besides that one.
    other_entries: List[str] = field(default_factory=list)
    present: List[str] = field(default_factory=list)
    absent: List[str] = field(default_factory=list)
    # Files that must still hold the bytes they were laid out with.
    unchanged: List[str] = field(default_factory=list)
    # The command tail a recording packer received.
    tail: Optional[bytes] = None
    # Text that standard error must hold; None for nothing at all.
    stderr: Optional[str] = None


@dataclass
class Scenario:
    name: str
    files: Dict[str, bytes]
    args: List[str]
    expect: Expect
    dirs: List[str] = field(default_factory=list)
    readonly: List[str] = field(default_factory=list)
    # Unix sockets laid out under these names: found by a search, but no
    # open succeeds on them.
    sockets: List[str] = field(default_factory=list)
    # Files whose last change is set back by so many seconds.
    ages: Dict[str, int] = field(default_factory=dict)
    # FIFOs laid out under these names, with nobody at their other end.
    fifos: List[str] = field(default_factory=list)
    # Hard links laid out after the files: name to the file it is another
    # name of, both relative to the tree.
    hard_links: Dict[str, str] = field(default_factory=dict)
    # Where a "pkzip.exe" is installed, and which: "zipmove" (the stand-in
    # packer), "failing" (ends with an error at once), "recorder" (writes
    # its command tail to TAIL.TXT and does nothing else), "broken" (ends by a
    # break signal, as a DOS program at Ctrl-C), "killed" (by SIGKILL) or
    # "break-code" (ends with 255, the code of a packer that took a break
    # itself).
    packer: Dict[str, str] = field(default_factory=dict)
    # The search path in DOS form; None leaves the variable out.
    path: Optional[str] = None
    # Symbolic links laid out after the files: name to target, "{root}" in
    # a target standing for the tree's own path.
    links: Dict[str, str] = field(default_factory=dict)
    # REQSRV_DRIVES as given, "{root}" standing for the tree's own path;
    # None maps drive C: alone, as drive says.
    drives: Optional[str] = None
    # Further variables the program starts with (and passes to its packer).
    environment: Dict[str, str] = field(default_factory=dict)
    # The directory the program starts in, relative to the tree.
    cwd: str = ""
    # The folder of the tree that is drive C:, relative to the tree; the
    # program may be started outside it.
    drive: str = ""
    # The targets the scenario does not run on, each with why.
    not_on: Dict[str, str] = field(default_factory=dict)

    def __post_init__(self):
        unknown = set(self.not_on) - set(TARGETS)
        assert not unknown, "%s: no such target %s" % (self.name, sorted(unknown))

    def runs_on(self, *targets):
        """Whether the scenario runs on every one of the targets."""
        assert set(targets) <= set(TARGETS), targets
        return not any(target in self.not_on for target in targets)


def not_on(target, why):
    """The keyword argument of a scenario that does not run on target."""
    return {"not_on": {target: why}}
