"""The scenario table: every case a user can see from the outside."""

from report_bytes import entry, notice, request, settings
from scenario import Expect, Scenario, not_on

MESSAGE_12 = b"R: VASTAUS ALKAA\r\nHei kaikki!\r\nT\x84m\x84 on py\x94r\x84\r\n"
ENTRY_12 = entry(b"000012", b"Hei kaikki!", b"T\x84m\x84 on py\x94r\x84")


def store(init=None, req=None, files=None, drop=()):
    """The usual tree, with init.srv, the request or other files replaced."""
    tree = {
        "INIT.SRV": settings(message_root=b"C:\\MSG") if init is None else init,
        "REQ.TXT": request() if req is None else req,
        "MSG/MAIL2/M_000012.MES": MESSAGE_12,
    }
    tree.update(files or {})
    for name in drop:
        del tree[name]
    return tree


def untouched(report="OUT/!-ABC"):
    return dict(exit=0, stdout="", absent=[report], unchanged=["REQ.TXT", "INIT.SRV"])


def unpacked(report, tag=b"ABC"):
    return Expect(report=("OUT/!-" + tag.decode(), report), absent=["REQ.TXT", "OUT/!-" + tag.decode() + ".zip"])


def packed(report, tag="ABC"):
    return Expect(archive=("OUT/!-" + tag + ".zip", "!-" + tag, report),
                  absent=["REQ.TXT", "OUT/!-" + tag])


# The report's block on each build: a full buffer goes out as one write.
REPORT_BLOCK = {"host": 32768, "dos": 128}


def lines_for_entry(size):
    """Message lines that make the entry of a six-character number exactly
    size bytes long."""
    room = size - len(entry(b"000012"))
    lines = []
    while room > 0:
        length = min(room, 257) - 2
        if 0 < room - length - 2 < 2:
            length -= 2
        lines.append(b"%d" % len(lines) + b"x" * (length - len(b"%d" % len(lines))))
        room -= length + 2
    assert len(entry(b"000012", *lines)) == size
    return lines


def stop_after_one_block(target):
    """A first entry that fills the report's first block exactly, then a
    message that is found but cannot be opened: the stop keeps that block."""
    lines = lines_for_entry(REPORT_BLOCK[target])
    return store(req=request(numbers=b"12 13"),
                 files={"MSG/MAIL2/M_000012.MES": b"".join(line + b"\r\n" for line in lines)}), entry(b"000012", *lines)


def on_drive(tree, drive="C"):
    """A tree laid out in the folder that is drive C:, so that what lies
    beside that folder is outside every drive."""
    return {drive + "/" + name: content for name, content in tree.items()}


def fillers(folder, count=200):
    """Empty files that make a folder large."""
    return {"%s/F%03d.DAT" % (folder, index): b"" for index in range(count)}


# More bytes of names than the host's name index holds (4 MiB): such a
# folder is read anew for each lookup instead of from the index.
PAST_THE_INDEX = {"IN/F%05d" % index + "x" * 244: b"" for index in range(17500)}
assert sum(len(name) - 3 for name in PAST_THE_INDEX) > 4 << 20

NO_LINKS = not_on("dos", "DOS has no symbolic links")
NO_FIFOS = not_on("dos", "DOS has no FIFOs; its devices are the rows for NUL and CON")
NO_HARD_LINKS = not_on("dos", "DOS has no hard links")
DEVICE_NAMES = not_on("host", "NUL and CON are devices only on DOS")
ONE_CASE = not_on("dos", "DOS names have one case, so two folders cannot differ in it alone")
HOST_MAP = not_on("dos", "the drive map is the host's")
OUTSIDE = b"outside every drive\r\n"


def bad_map(name, drives, says):
    """A drive map that ends the run before anything is touched."""
    return Scenario(name, store(), ["REQ.TXT"],
                    Expect(exit=15, stderr=says, unchanged=["REQ.TXT", "INIT.SRV", "MSG/MAIL2/M_000012.MES"],
                           absent=["OUT/!-ABC", "OUT/!-ABC.zip"]),
                    dirs=["OUT", "D"], packer={"PKZIP.EXE": "zipmove"}, drives=drives, **HOST_MAP)


DEEP_OUT = "C:\\" + "D1234567\\" * 6
DEEP_OUT_TREE = "/".join(["D1234567"] * 6)

# An output directory of 70 characters without a "\" at its end: the
# report's name ends in "HHHH!-ABC", which DOS would cut to "HHHH!-AB".
FULL_OUT = "C:\\" + "D1234567\\" * 7 + "HHHH"
FULL_OUT_TREE = "/".join(["D1234567"] * 7)
assert len(FULL_OUT) == 70

# A node folder whose DOS name ("C:\" and its folders) is longer than a
# path may be on the host.
DEEP_NODE = "/".join(["NODEFOLD"] * 29)
assert len("C:\\" + DEEP_NODE) > 255
# One whose message paths still fit.
SHALLOWER_NODE = "/".join(["NODEFOLD"] * 24) + "/NODE"
assert len("C:\\" + SHALLOWER_NODE + "\\MSG\\MAIL2\\M_000012.MES") <= 255


def node_beside_store(node):
    """A node folder with its own store and output below drive C:, whose
    INIT.SRV names them relative to the node, and another store at the
    drive's root: a run that lost the node's folder from a path would read
    and erase the root's files instead."""
    node_store = {node + "/" + name: content for name, content in store(
        init=settings(message_root=b"MSG\\", output_dir=b"OUT\\"),
        files={"MSG/MAIL2/M_000012.MES": b"solmun oma\r\n", "OUT/!-ABC.zip": b"the node's old archive"}).items()}
    return dict(node_store, **store(files={"M_000012.MES": b"juuren\r\n", "OUT/!-ABC.zip": b"the root's old archive"}))


def node_refused(name, node, why, **options):
    """A run started in a node folder DOS cannot name: one line on standard
    error, then the stop at INIT.SRV with 3, before anything is touched."""
    files = node_beside_store(node)
    return Scenario(name, files, ["REQ.TXT"],
                    Expect(exit=3, stdout="error", stderr="cannot be named in DOS: " + why,
                           unchanged=sorted(files), absent=[node + "/OUT/!-ABC", "OUT/!-ABC", "OUT/!-ABC.zip.$$$"]),
                    packer={"PKZIP.EXE": "recorder", node + "/PKZIP.EXE": "recorder"}, cwd=node,
                    **options)

# A message root of 246 characters, which init.srv gives as its first 70:
# a message's path in it has 88.
LONG_ROOT = b"C:\\" + b"D1234567\\" * 27

# A message root of 70 characters, and a number whose path in it is longer
# than 255 though its file name is not.
FULL_ROOT = "C:\\" + "D1234567\\" * 7 + "MSG\\"
FULL_ROOT_TREE = "/".join(["D1234567"] * 7 + ["MSG"])
assert len(FULL_ROOT) == 70
LONG_NUMBER = b"1" * 190

# An output directory of 70 characters ending in "\\": the report of a tag
# of six has 78, its archive 82.
ARCHIVE_OUT = "C:\\" + "D1234567.ABC\\" * 5 + "A\\"
ARCHIVE_OUT_TREE = "/".join(["D1234567.ABC"] * 5 + ["A"])
assert len(ARCHIVE_OUT) == 70

# A search path of 256 characters, which the program reads as its first
# 255: its last entry C:\UTILX would be cut to C:\UTIL.
CUT_PATH = "C:\\" + "N" * 244 + ";C:\\UTILX"
assert len(CUT_PATH) == 256

SCENARIOS = [
    # The command line.
    Scenario("no argument", store(), [], Expect(**untouched()), dirs=["OUT"]),
    Scenario("two arguments", store(), ["REQ.TXT", "REQ.TXT"], Expect(**untouched()), dirs=["OUT"]),
    Scenario("a tab inside the one argument makes two words", store(), ["REQ.TXT\tX"], Expect(**untouched()),
             dirs=["OUT"], **not_on("dos", "a batch file cannot pass a tab on a command line")),
    Scenario("a quoted path holding a space is two words", store(), ['"REQ', 'TXT"'], Expect(**untouched()),
             dirs=["OUT"]),
    Scenario("spaces around the argument do not matter", store(), ["  REQ.TXT  "],
             unpacked(ENTRY_12 + notice(b"000007")), dirs=["OUT"]),
    Scenario("quote characters stay part of the name", store(), ['"REQ.TXT"'],
             Expect(exit=2, stdout="error", present=["REQ.TXT"], absent=["OUT/!-ABC"]), dirs=["OUT"],
             **not_on("dos", "DOS refuses a quote in a name with a code of its own")),

    # The configuration file.
    Scenario("a missing init.srv stops the run", store(drop=["INIT.SRV"]), ["REQ.TXT"],
             Expect(exit=2, stdout="error", unchanged=["REQ.TXT"], absent=["OUT/!-ABC"]), dirs=["OUT"]),
    Scenario("comments anywhere and a counted line that begins with a space",
             store(init=b"#a\r\n1\r\n#b\r\n #2\r\n3\r\n4\r\n5\r\nC:\\MSG\\\r\n#c\r\n7\r\n#d\r\n8\r\nC:\\OUT\r\n\x1a"),
             ["REQ.TXT"], unpacked(ENTRY_12 + notice(b"000007")), dirs=["OUT"]),
    Scenario("empty lines are counted lines",
             store(init=b"\r\n\r\n\r\n\r\n\r\nMSG\r\n\r\n\r\nOUT\r\n"),
             ["REQ.TXT"], unpacked(ENTRY_12 + notice(b"000007")), dirs=["OUT"]),
    Scenario("an empty line under a comment is not counted, one under a counted line is",
             store(init=b"# host configuration\r\n\r\nSYSOP\r\n\r\n1\r\n2\r\n3\r\nC:\\MSG\r\n"
                        b"# the output follows\r\n\r\n7\r\n8\r\nC:\\OUT\\\r\n"),
             ["REQ.TXT"], unpacked(ENTRY_12 + notice(b"000007")), dirs=["OUT"]),
    Scenario("an empty line after a comment does not make up a ninth counted line",
             store(init=b"1\r\n2\r\n3\r\n4\r\n5\r\nC:\\MSG\\\r\n7\r\n8\r\n#9\r\n\r\n\r\n"),
             ["REQ.TXT"], Expect(exit=100, stdout="error", unchanged=["REQ.TXT"], absent=["OUT/!-ABC"]),
             dirs=["OUT"]),
    Scenario("an init.srv of eight counted lines stops the run before anything is written",
             store(init=b"1\r\n2\r\n3\r\n4\r\n5\r\nC:\\MSG\\\r\n7\r\n8\r\n#9\r\n"),
             ["REQ.TXT"], Expect(exit=100, stdout="error", unchanged=["REQ.TXT"], absent=["OUT/!-ABC"]),
             dirs=["OUT"]),
    Scenario("lines ended by LF alone are one line", store(init=b"1\n2\n3\n4\n5\nMSG\n7\n8\nOUT\n"),
             ["REQ.TXT"], Expect(exit=100, stdout="error", unchanged=["REQ.TXT"]), dirs=["OUT"]),
    Scenario("a missing outputDir stops the report's creation",
             store(init=settings(output_dir=b"C:\\NOPE\\")), ["REQ.TXT"],
             Expect(exit=3, stdout="error", unchanged=["REQ.TXT"])),

    # The request file.
    Scenario("a missing request file stops the run after the configuration", store(), ["NOREQ.TXT"],
             Expect(exit=2, stdout="error", absent=["OUT/!-ABC"], unchanged=["REQ.TXT"]), dirs=["OUT"]),
    Scenario("no < in the first line takes the tag from its second character",
             store(req=request(b"XVIRTANEN MATTI")), ["REQ.TXT"],
             unpacked(ENTRY_12 + notice(b"000007"), tag=b"VIRTAN"), dirs=["OUT"]),
    Scenario("a < at the end of the first line gives an empty tag",
             store(req=request(b"MATTI <x")), ["REQ.TXT"],
             unpacked(ENTRY_12 + notice(b"000007"), tag=b""), dirs=["OUT"]),
    Scenario("an empty request file gives an empty tag and an empty report",
             store(req=b""), ["REQ.TXT"], unpacked(b"", tag=b""), dirs=["OUT"]),
    Scenario("characters that would change a name become _ in the tag",
             store(req=request(b"<@A*.\\?:")), ["REQ.TXT"],
             unpacked(ENTRY_12 + notice(b"000007"), tag=b"A_____"), dirs=["OUT"]),
    Scenario("a number cut at the end of a long list is not served",
             store(req=request(numbers=b"12" + b" " * 251 + b"1234")), ["REQ.TXT"],
             unpacked(ENTRY_12), dirs=["OUT"]),
    Scenario("a long list cut between two numbers serves the whole ones",
             store(req=request(numbers=b"12" + b" " * 252 + b"7 5")), ["REQ.TXT"],
             unpacked(ENTRY_12 + notice(b"000007")), dirs=["OUT"]),

    # The report.
    Scenario("repeated numbers and spaces give an entry per token",
             store(req=request(numbers=b"  12   000012 12  ")), ["REQ.TXT"],
             unpacked(ENTRY_12 * 3), dirs=["OUT"]),
    Scenario("an empty list gives an empty report over an old one",
             store(req=request(numbers=b""), files={"OUT/!-ABC": b"old report"}), ["REQ.TXT"],
             unpacked(b"")),
    Scenario("a seven-digit number is looked up whole under its sixth digit",
             store(req=request(numbers=b"1234567 7654321"),
                   files={"MSG/MAIL6/M_1234567.MES": b"seitsem\x84n\r\n"}), ["REQ.TXT"],
             unpacked(entry(b"1234567", b"seitsem\x84n") + notice(b"7654321")), dirs=["OUT"],
             **not_on("dos", "DOS would cut M_1234567.MES to another message's name, so it looks for none")),
    Scenario("a message in the current directory shadows the store",
             store(files={"M_000012.MES": b"paikallinen\r\n"}), ["REQ.TXT"],
             unpacked(entry(b"000012", b"paikallinen") + notice(b"000007")), dirs=["OUT"]),
    Scenario("only lines beginning with R: are left out",
             store(files={"MSG/MAIL2/M_000012.MES":
                      b"R:\r\nr: pieni\r\n R: sisennetty\r\nRx\r\nR\r\n\r\nkeskell\x84\r\nR: keskell\x84\r\nloppu\r\n"}),
             ["REQ.TXT"],
             unpacked(entry(b"000012", b"r: pieni", b" R: sisennetty", b"Rx", b"R", b"", b"keskell\x84", b"loppu")
                      + notice(b"000007")), dirs=["OUT"]),
    Scenario("an empty message gives its header and closing lines",
             store(files={"MSG/MAIL2/M_000012.MES": b""}), ["REQ.TXT"],
             unpacked(entry(b"000012") + notice(b"000007")), dirs=["OUT"]),
    Scenario("a 300-byte line is copied as its first 255 bytes",
             store(files={"MSG/MAIL2/M_000012.MES": b"x" * 300 + b"\r\nseuraava\r\n"}), ["REQ.TXT"],
             unpacked(entry(b"000012", b"x" * 255, b"seuraava") + notice(b"000007")), dirs=["OUT"]),
    # On DOS the first long line's CR is the last byte of the third block
    # and its LF the first of the fourth.
    Scenario("long lines' rests are left out wherever the blocks end",
             store(files={"MSG/MAIL2/M_000012.MES": b"eka\r\n" + b"y" * 378 + b"\r\n" + b"rivi\n" * 60 + b"\r\n"
                          + b"R:" + b"r" * 300 + b"\r\n" + b"z" * 300 + b"\x1aei\r\n"}), ["REQ.TXT"],
             unpacked(entry(b"000012", b"eka", b"y" * 255, (b"rivi\n" * 60)[:255], b"z" * 255) + notice(b"000007")),
             dirs=["OUT"]),
    Scenario("a last line without a line end is copied with one",
             store(files={"MSG/MAIL2/M_000012.MES": b"eka\r\ntoka"}), ["REQ.TXT"],
             unpacked(entry(b"000012", b"eka", b"toka") + notice(b"000007")), dirs=["OUT"]),
    Scenario("a 0x1A inside a line ends the message there",
             store(files={"MSG/MAIL2/M_000012.MES": b"eka\r\nto\x1aka\r\nkolmas\r\n"}), ["REQ.TXT"],
             unpacked(entry(b"000012", b"eka", b"to") + notice(b"000007")), dirs=["OUT"]),
    Scenario("a store whose names are lower case",
             {"INIT.SRV": settings(message_root=b"C:\\MSG"), "REQ.TXT": request(),
              "msg/mail2/m_000012.mes": MESSAGE_12}, ["REQ.TXT"],
             unpacked(ENTRY_12 + notice(b"000007")), dirs=["OUT"]),
    Scenario("a number that is not a plain name is never looked up",
             store(req=request(numbers=b"1\\..\\..\\SECRET 12"), files={"SECRET.MES": b"salainen\r\n"}),
             ["REQ.TXT"], unpacked(notice(b"1\\..\\..\\SECRET") + ENTRY_12), dirs=["OUT"]),
    Scenario("a message root cut to 70 characters names a folder that is not there",
             store(init=settings(message_root=LONG_ROOT), req=request(numbers=b"12")), ["REQ.TXT"],
             unpacked(notice(b"000012")), dirs=["OUT"],
             **not_on("dos", "a message path of 88 characters cannot be formed on DOS")),
    Scenario("a message path longer than DOS takes stops the run before anything is written",
             store(init=settings(message_root=LONG_ROOT), req=request(numbers=b"12")), ["REQ.TXT"],
             Expect(exit=3, stdout="error", unchanged=["REQ.TXT"], absent=["OUT/!-ABC"]), dirs=["OUT"],
             **not_on("host", "the host forms paths of up to 255 characters")),
    Scenario("a message path longer than the host takes stops the run, the message not denied",
             store(init=settings(message_root=FULL_ROOT.encode()), req=request(numbers=b"12 " + LONG_NUMBER),
                   files={FULL_ROOT_TREE + "/mail1/M_" + LONG_NUMBER.decode() + ".MES": b"pitk\x84\r\n"}),
             ["REQ.TXT"], Expect(exit=3, stdout="error", unchanged=["REQ.TXT"]), dirs=["OUT"],
             **not_on("dos", "DOS names no message of that many digits")),

    # One path rule: every part of a path, each folder and the last, is
    # formed whole, or the run stops with 3 before it is used.
    Scenario("an output folder DOS would cut to 8.3 stops the run before anything is written",
             store(init=settings(output_dir=b"C:\\OUTPUTDIR1\\")), ["REQ.TXT"],
             Expect(exit=3, stdout="error", unchanged=["REQ.TXT"],
                    absent=["OUTPUTDI/!-ABC", "OUTPUTDI/!-ABC.zip", "OUTPUTDIR1/!-ABC"]),
             dirs=["OUTPUTDI"], packer={"PKZIP.EXE": "zipmove"}),
    Scenario("a message folder DOS would cut to 8.3 stops the run before anything is written",
             store(init=settings(message_root=b"C:\\MESSAGES1\\"),
                   files={"MESSAGES/MAIL2/M_000012.MES": b"toinen kansio\r\n"}), ["REQ.TXT"],
             Expect(exit=3, stdout="error", unchanged=["REQ.TXT"], absent=["OUT/!-ABC"]), dirs=["OUT"],
             **not_on("host", "the host keeps MESSAGES1 whole, another folder")),
    Scenario("a message folder beside a shorter one is another folder on the host",
             store(init=settings(message_root=b"C:\\MESSAGES1\\"),
                   files={"MESSAGES/MAIL2/M_000012.MES": b"toinen kansio\r\n"}), ["REQ.TXT"],
             unpacked(notice(b"000012") + notice(b"000007")), dirs=["OUT"],
             **not_on("dos", "DOS names MESSAGES1 as MESSAGES")),
    Scenario("a request with a four-character extension is never served as the three-character one",
             store(), ["REQ.TXTX"],
             Expect(exit=3, stdout="error", unchanged=["REQ.TXT"], absent=["OUT/!-ABC"]), dirs=["OUT"],
             **not_on("host", "the host keeps REQ.TXTX whole, another file")),
    Scenario("a request with a four-character extension is its own file on the host",
             store(files={"REQ.TXTX": request(b"<@XYZ")}), ["REQ.TXTX"],
             Expect(report=("OUT/!-XYZ", ENTRY_12 + notice(b"000007")), absent=["REQ.TXTX", "OUT/!-ABC"],
                    unchanged=["REQ.TXT"]), dirs=["OUT"],
             **not_on("dos", "DOS names REQ.TXTX as REQ.TXT")),
    Scenario("a request name with two dots stops the run with 3",
             store(), ["REQ.A.TX"],
             Expect(exit=3, stdout="error", unchanged=["REQ.TXT"], absent=["OUT/!-ABC"]), dirs=["OUT"],
             **not_on("host", "the host takes names of many dots")),
    Scenario("a message folder with two dots stops the run before anything is written",
             store(init=settings(message_root=b"C:\\MSG.A.B\\")), ["REQ.TXT"],
             Expect(exit=3, stdout="error", unchanged=["REQ.TXT"], absent=["OUT/!-ABC"]), dirs=["OUT"],
             **not_on("host", "the host takes names of many dots")),
    Scenario("a message folder with two dots is served on the host",
             store(init=settings(message_root=b"C:\\MSG.A.B\\"), drop=["MSG/MAIL2/M_000012.MES"],
                   files={"MSG.A.B/MAIL2/M_000012.MES": MESSAGE_12}), ["REQ.TXT"],
             unpacked(ENTRY_12 + notice(b"000007")), dirs=["OUT"],
             **not_on("dos", "DOS takes one dot in a name")),
    Scenario("an output directory with an empty part stops the run before anything is written",
             store(init=settings(output_dir=b"C:\\OUT\\\\")), ["REQ.TXT"],
             Expect(exit=3, stdout="error", unchanged=["REQ.TXT"], absent=["OUT/!-ABC", "OUT/!-ABC.zip"]),
             dirs=["OUT"], packer={"PKZIP.EXE": "zipmove"}),
    Scenario("a message root with an empty part stops the run before anything is written",
             store(init=settings(message_root=b"C:\\\\MSG\\")), ["REQ.TXT"],
             Expect(exit=3, stdout="error", unchanged=["REQ.TXT"], absent=["OUT/!-ABC"]), dirs=["OUT"]),
    Scenario("a search path entry DOS would cut to 8.3 is passed over, never searched",
             store(), ["REQ.TXT"], packed(ENTRY_12 + notice(b"000007")), dirs=["OUT"],
             packer={"TOOLSDIR/PKZIP.EXE": "failing", "UTIL/PKZIP.EXE": "zipmove"},
             path="C:\\TOOLSDIR1;C:\\ \\;C:\\UTIL"),
    Scenario("an archive's place DOS cannot form stops the run before the report is written",
             store(init=settings(output_dir=ARCHIVE_OUT.encode()), req=request(b"<@ABCDEF"),
                   files={ARCHIVE_OUT_TREE + "/!-ABCDEF": b"vanha"}), ["REQ.TXT"],
             Expect(exit=3, stdout="error", unchanged=["REQ.TXT", ARCHIVE_OUT_TREE + "/!-ABCDEF"]),
             dirs=[ARCHIVE_OUT_TREE], packer={"PKZIP.EXE": "zipmove"},
             **not_on("host", "the host forms paths of up to 255 characters")),

    # Spaces at the end of a part are no part of it, as DOS takes them; a
    # part of spaces alone names no folder.
    Scenario("an output line ending in a space folder stops the run before anything is written",
             store(init=settings(output_dir=b"C:\\OUT\\ ")), ["REQ.TXT"],
             Expect(exit=3, stdout="error", unchanged=["REQ.TXT"], absent=["OUT/!-ABC", "OUT/!-ABC.zip"]),
             dirs=["OUT"], packer={"PKZIP.EXE": "zipmove"}),
    Scenario("a message root ending in a space names the folder without it",
             store(init=settings(message_root=b"C:\\MSG ")), ["REQ.TXT"],
             unpacked(ENTRY_12 + notice(b"000007")), dirs=["OUT"]),
    Scenario("a report name holding a space is made but never handed to the packer",
             store(init=settings(output_dir=b"C:\\OUT ")), ["REQ.TXT"],
             unpacked(ENTRY_12 + notice(b"000007")), dirs=["OUT"], packer={"PKZIP.EXE": "zipmove"}),
    Scenario("a current directory whose name ends in a space stops the run before anything is read",
             dict(**{"NODE /" + name: content for name, content in store().items()},
                  **{"NODE /M_000012.MES": b"oma\r\n", "NODE/M_000012.MES": b"toinen\r\n"}), ["REQ.TXT"],
             Expect(exit=3, stdout="error", unchanged=["NODE /REQ.TXT", "NODE /INIT.SRV"],
                    absent=["OUT/!-ABC", "OUT/!-ABC.zip"]),
             dirs=["OUT"], packer={"PKZIP.EXE": "zipmove"}, cwd="NODE ",
             **not_on("dos", "a DOS folder's name never ends in a space")),
    Scenario("a host search path entry below a folder whose name ends in a space is left out",
             store(), ["REQ.TXT"], packed(ENTRY_12 + notice(b"000007")), dirs=["OUT"],
             packer={"TOOLS/BIN/PKZIP.EXE": "failing", "TOOLS /BIN/PKZIP.EXE": "failing",
                     "UTIL/PKZIP.EXE": "zipmove"}, path="TOOLS /BIN:UTIL", **HOST_MAP),
    Scenario("a report name holding a tab is made but never handed to the packer",
             store(init=settings(output_dir=b"C:\\O\tUT\\")), ["REQ.TXT"],
             Expect(report=("O\tUT/!-ABC", ENTRY_12 + notice(b"000007")), absent=["REQ.TXT", "O\tUT/!-ABC.zip", "TAIL.TXT"]),
             dirs=["O\tUT"], packer={"PKZIP.EXE": "recorder"},
             **not_on("dos", "DOS names hold no control character")),

    # The archive and the packer.
    Scenario("one request end to end: found, missing, packed", store(), ["REQ.TXT"],
             packed(ENTRY_12 + notice(b"000007")), dirs=["OUT"], packer={"PKZIP.EXE": "zipmove"}),
    Scenario("the packer is found along the search path", store(), ["REQ.TXT"],
             packed(ENTRY_12 + notice(b"000007")), dirs=["OUT"],
             packer={"UTIL/PKZIP.EXE": "zipmove"}, path="C:\\DOS;C:\\UTIL"),
    Scenario("a search path entry cut at 255 characters is never searched", store(), ["REQ.TXT"],
             unpacked(ENTRY_12 + notice(b"000007")), dirs=["OUT", "UTILX"],
             packer={"UTIL/PKZIP.EXE": "zipmove"}, path=CUT_PATH),
    Scenario("a search path of a drive and / is one DOS path", store(), ["REQ.TXT"],
             packed(ENTRY_12 + notice(b"000007")), dirs=["OUT"],
             packer={"UTIL/PKZIP.EXE": "zipmove"}, path="C:/UTIL"),
    Scenario("the packer in the current directory comes before the search path", store(), ["REQ.TXT"],
             Expect(report=("OUT/!-ABC", ENTRY_12 + notice(b"000007")), absent=["REQ.TXT"]), dirs=["OUT"],
             packer={"PKZIP.EXE": "failing", "UTIL/PKZIP.EXE": "zipmove"}, path="C:\\UTIL"),
    Scenario("without a packer the report stays and the request is erased", store(), ["REQ.TXT"],
             unpacked(ENTRY_12 + notice(b"000007")), dirs=["OUT"], path="C:\\UTIL"),
    Scenario("the packer takes its level from ZIPMOVE", store(), ["REQ.TXT"],
             packed(ENTRY_12 + notice(b"000007")), dirs=["OUT"], packer={"PKZIP.EXE": "zipmove"},
             environment={"ZIPMOVE": "-9"}),
    Scenario("an option in ZIPMOVE the packer does not know leaves the report unpacked", store(), ["REQ.TXT"],
             Expect(report=("OUT/!-ABC", ENTRY_12 + notice(b"000007")), absent=["REQ.TXT", "OUT/!-ABC.zip"],
                    stdout=b"usage: zipmove [-m] [-1 ... -9] [-h] ARCHIVE FILE\r\n"),
             dirs=["OUT"], packer={"PKZIP.EXE": "zipmove"}, environment={"ZIPMOVE": "-x"}),
    Scenario("a packer that fails changes nothing in the run", store(), ["REQ.TXT"],
             unpacked(ENTRY_12 + notice(b"000007")), dirs=["OUT"], packer={"PKZIP.EXE": "failing"}),
    Scenario("a packer ended by a break ends the run as a break, the request kept", store(), ["REQ.TXT"],
             Expect(exit=255, report=("OUT/!-ABC", ENTRY_12 + notice(b"000007")), unchanged=["REQ.TXT"],
                    absent=["OUT/!-ABC.zip"]), dirs=["OUT"], packer={"PKZIP.EXE": "broken"},
             **not_on("dos", "under DOSBox a program that ends through DOS's own int 23h never hands back to "
                             "the batch file that runs the tests")),
    Scenario("a packer that ends with 255 ends the run as a break, the request kept", store(), ["REQ.TXT"],
             Expect(exit=255, report=("OUT/!-ABC", ENTRY_12 + notice(b"000007")), unchanged=["REQ.TXT"],
                    absent=["OUT/!-ABC.zip"]), dirs=["OUT"], packer={"PKZIP.EXE": "break-code"}),
    Scenario("a packer killed by a signal that is no break changes nothing in the run", store(), ["REQ.TXT"],
             unpacked(ENTRY_12 + notice(b"000007")), dirs=["OUT"], packer={"PKZIP.EXE": "killed"},
             **not_on("dos", "a DOS program ends by a signal only at Ctrl-C")),
    Scenario("the packer gets -m and the report's name twice", store(), ["REQ.TXT"],
             Expect(report=("OUT/!-ABC", ENTRY_12 + notice(b"000007")), absent=["REQ.TXT"],
                    tail=b"-m C:\\OUT\\!-ABC C:\\OUT\\!-ABC"), dirs=["OUT"], packer={"PKZIP.EXE": "recorder"}),
    Scenario("an old archive in outputDir is erased before packing",
             store(files={"OUT/!-ABC.zip": b"not an archive"}), ["REQ.TXT"],
             packed(ENTRY_12 + notice(b"000007")), packer={"PKZIP.EXE": "zipmove"}),
    # A part of an archive that a packer killed outright left under the
    # temporary name: passed by while young, erased after an hour.
    Scenario("a killed packer's young temporary is passed by and stays",
             store(files={"OUT/!-ABC.$$$": b"PK\x03\x04 cut off"}), ["REQ.TXT"],
             Expect(archive=("OUT/!-ABC.zip", "!-ABC", ENTRY_12 + notice(b"000007")),
                    absent=["REQ.TXT", "OUT/!-ABC"], unchanged=["OUT/!-ABC.$$$"]),
             packer={"PKZIP.EXE": "zipmove"}),
    Scenario("a killed packer's temporary of two hours ago is erased and its name taken",
             store(files={"OUT/!-ABC.$$$": b"PK\x03\x04 cut off"}), ["REQ.TXT"],
             Expect(archive=("OUT/!-ABC.zip", "!-ABC", ENTRY_12 + notice(b"000007")),
                    absent=["REQ.TXT", "OUT/!-ABC", "OUT/!-ABC.$$$"]), ages={"OUT/!-ABC.$$$": 2 * 3600},
             packer={"PKZIP.EXE": "zipmove"}),
    Scenario("an old archive in the current directory is erased in its place",
             store(files={"!-ABC.zip": b"here", "OUT/!-ABC.zip": b"there"}), ["REQ.TXT"],
             Expect(report=("OUT/!-ABC", ENTRY_12 + notice(b"000007")), absent=["REQ.TXT", "!-ABC.zip"],
                    unchanged=["OUT/!-ABC.zip"])),
    Scenario("a read-only old archive stops the run with the report unpacked",
             store(files={"OUT/!-ABC.zip": b"old"}), ["REQ.TXT"],
             Expect(exit=5, stdout="error", report=("OUT/!-ABC", ENTRY_12 + notice(b"000007")),
                    unchanged=["REQ.TXT", "OUT/!-ABC.zip"]), readonly=["OUT/!-ABC.zip"],
             packer={"PKZIP.EXE": "zipmove"}, **not_on("dos", "DOSBox ignores the read-only attribute")),
    Scenario("a read-only request file stops the run after packing",
             store(), ["REQ.TXT"],
             Expect(exit=5, stdout="error", archive=("OUT/!-ABC.zip", "!-ABC", ENTRY_12 + notice(b"000007")),
                    unchanged=["REQ.TXT"]), dirs=["OUT"], readonly=["REQ.TXT"], packer={"PKZIP.EXE": "zipmove"},
             **not_on("dos", "DOSBox ignores the read-only attribute")),
    Scenario("a request path longer than a name may be is never cut",
             {"INIT.SRV": settings(), "A" * 200 + "/" + "B" * 60: request(), "A" * 200 + "/" + "B" * 54: request()},
             ["A" * 200 + "/" + "B" * 60],
             Expect(exit=3, stdout="error", unchanged=["A" * 200 + "/" + "B" * 60, "A" * 200 + "/" + "B" * 54],
                    absent=["OUT/!-ABC"]), dirs=["OUT"], **not_on("dos", "DOS names are 8.3")),
    Scenario("a request path longer than a DOS name may be is never cut",
             {"INIT.SRV": settings(), DEEP_OUT_TREE + "/D1234567/D1234567/REQUEST.TXT": request(),
              DEEP_OUT_TREE + "/D1234567/D1234567/REQ.TXT": request()},
             [DEEP_OUT + "D1234567\\D1234567\\REQUEST.TXT"],
             Expect(exit=3, stdout="error", unchanged=[DEEP_OUT_TREE + "/D1234567/D1234567/REQUEST.TXT",
                                                       DEEP_OUT_TREE + "/D1234567/D1234567/REQ.TXT"]),
             dirs=["OUT"], **not_on("host", "the host takes names of up to 255 characters")),
    Scenario("a report name DOS would cut to 8.3 is never made",
             store(init=settings(output_dir=FULL_OUT.encode()), files={FULL_OUT_TREE + "/HHHH!-AB": b"other"}),
             ["REQ.TXT"],
             Expect(exit=3, stdout="error", unchanged=["REQ.TXT", FULL_OUT_TREE + "/HHHH!-AB"],
                    absent=[FULL_OUT_TREE + "/HHHH!-ABC"]),
             dirs=[FULL_OUT_TREE], **not_on("host", "the host keeps long names whole")),
    Scenario("a report name beyond 8.3 is made whole on the host",
             store(init=settings(output_dir=FULL_OUT.encode()), files={FULL_OUT_TREE + "/HHHH!-AB": b"other"}),
             ["REQ.TXT"],
             Expect(report=(FULL_OUT_TREE + "/HHHH!-ABC", ENTRY_12 + notice(b"000007")), absent=["REQ.TXT"],
                    unchanged=[FULL_OUT_TREE + "/HHHH!-AB"]),
             dirs=[FULL_OUT_TREE], **not_on("dos", "DOS names are 8.3")),
    Scenario("a command tail that DOS would cut is not run",
             store(init=settings(output_dir=DEEP_OUT.encode()), req=request(b"<@ABCDEF")), ["REQ.TXT"],
             Expect(report=(DEEP_OUT_TREE + "/!-ABCDEF", ENTRY_12 + notice(b"000007")), absent=["REQ.TXT"]),
             dirs=[DEEP_OUT_TREE], packer={"PKZIP.EXE": "zipmove"},
             **not_on("host", "the host passes a tail of any length whole")),
    Scenario("a long command tail reaches the packer whole on the host",
             store(init=settings(output_dir=DEEP_OUT.encode()), req=request(b"<@ABCDEF")), ["REQ.TXT"],
             Expect(archive=(DEEP_OUT_TREE + "/!-ABCDEF.zip", "!-ABCDEF", ENTRY_12 + notice(b"000007")),
                    absent=["REQ.TXT", DEEP_OUT_TREE + "/!-ABCDEF"]),
             dirs=[DEEP_OUT_TREE], packer={"PKZIP.EXE": "zipmove"},
             **not_on("dos", "DOS passes at most 126 characters of tail")),

    # The drive map: a store on drive C: and a second one beside it, where
    # the program is started; no drive holds the current directory.
    Scenario("a current directory on no drive stops the run before anything is read",
             dict(**{"C/" + name: content for name, content in store().items()},
                  **{"WORK/" + name: content for name, content in store().items()}),
             ["REQ.TXT"],
             Expect(exit=3, stdout="error",
                    unchanged=["C/INIT.SRV", "C/REQ.TXT", "WORK/INIT.SRV", "WORK/REQ.TXT"],
                    absent=["C/OUT/!-ABC", "WORK/OUT/!-ABC", "C/OUT/!-ABC.zip", "WORK/OUT/!-ABC.zip"]),
             dirs=["C/OUT", "WORK/OUT"], packer={"C/PKZIP.EXE": "zipmove", "WORK/PKZIP.EXE": "zipmove"},
             drive="C", cwd="WORK", **not_on("dos", "DOS always starts on a drive")),

    # A current directory whose DOS name cannot be given whole is never
    # left out of a path: the run stops before anything is touched.
    node_refused("a node folder deeper than a DOS path stops the run before anything is read", DEEP_NODE,
                 "its DOS name is longer", **not_on("dos", "DOS keeps a current directory of at most 64 characters")),
    node_refused("a node folder whose host name holds \\ stops the run before anything is read", "NODES/N\\1",
                 "a folder's name holds \"\\\"", **not_on("dos", "no DOS name holds a \\")),
    node_refused("a node folder whose host name holds a control character stops the run", "NODES/N\x011",
                 "a folder's name holds a control character", **not_on("dos", "no DOS name holds a control character")),
    Scenario("a deep node folder is served from its own store, and its own old archive erased",
             node_beside_store(SHALLOWER_NODE), ["REQ.TXT"],
             Expect(report=(SHALLOWER_NODE + "/OUT/!-ABC", entry(b"000012", b"solmun oma") + notice(b"000007")),
                    absent=[SHALLOWER_NODE + "/REQ.TXT", SHALLOWER_NODE + "/OUT/!-ABC.zip"],
                    unchanged=["OUT/!-ABC.zip", "M_000012.MES", "REQ.TXT", "INIT.SRV"]),
             cwd=SHALLOWER_NODE, **not_on("dos", "DOS keeps a current directory of at most 64 characters")),

    # A stop keeps what went out before it.
    Scenario("a report that fills its block exactly keeps that block at a stop",
             stop_after_one_block("host")[0], ["REQ.TXT"],
             Expect(exit=5, stdout="error", report=("OUT/!-ABC", stop_after_one_block("host")[1]),
                    unchanged=["REQ.TXT"]),
             dirs=["OUT"], sockets=["MSG/MAIL3/M_000013.MES"],
             **not_on("dos", "DOSBox does not see a socket in its drive")),

    # "/" separates directories wherever a path is split or joined.
    Scenario("a message root written with / serves from a directory below the root",
             {"WORK/INIT.SRV": settings(message_root=b"/MSG/"), "WORK/REQ.TXT": request(),
              "MSG/MAIL2/M_000012.MES": MESSAGE_12}, ["REQ.TXT"],
             Expect(report=("OUT/!-ABC", ENTRY_12 + notice(b"000007")), absent=["WORK/REQ.TXT"]),
             dirs=["OUT"], cwd="WORK"),
    Scenario("a drive and / in both directories: the old archive is erased and the report packed",
             {"WORK/INIT.SRV": settings(message_root=b"C:/MSG", output_dir=b"C:/OUT/"), "WORK/REQ.TXT": request(),
              "MSG/MAIL2/M_000012.MES": MESSAGE_12, "OUT/!-ABC.zip": b"an old archive"}, ["REQ.TXT"],
             Expect(archive=("OUT/!-ABC.zip", "!-ABC", ENTRY_12 + notice(b"000007")),
                    absent=["WORK/REQ.TXT", "OUT/!-ABC"]),
             packer={"WORK/PKZIP.EXE": "zipmove"}, cwd="WORK"),
    Scenario("/.. climbs as \\.. does and stops at the root",
             {"WORK/SUB/INIT.SRV": settings(message_root=b"/../WORK/./../MSG/", output_dir=b"C:/OUT/."),
              "WORK/SUB/REQ.TXT": request(), "MSG/MAIL2/M_000012.MES": MESSAGE_12}, ["REQ.TXT"],
             Expect(report=("OUT/!-ABC", ENTRY_12 + notice(b"000007")), absent=["WORK/SUB/REQ.TXT"]),
             dirs=["OUT"], cwd="WORK/SUB"),

    # A number DOS would cut to another message's name.
    Scenario("a number longer than six characters never serves the message DOS would cut it to",
             store(req=request(numbers=b"1234567 0001234 12"),
                   files={"MSG/MAIL6/M_123456.MES": b"toinen\r\n", "MSG/MAIL3/M_000123.MES": b"kolmas\r\n"}),
             ["REQ.TXT"], unpacked(notice(b"1234567") + notice(b"0001234") + ENTRY_12), dirs=["OUT"]),

    # Folders and files whose names differ only in case: what a search
    # finds is what is opened and erased, and a case-blind match takes the
    # first name in byte order.
    Scenario("of msg and MSG the message is read from the folder init.srv names",
             {"INIT.SRV": settings(message_root=b"C:\\msg\\"), "REQ.TXT": request(),
              "msg/mail2/M_000012.MES": b"pieni\r\n", "MSG/MAIL2/M_000012.MES": b"iso\r\n"}, ["REQ.TXT"],
             unpacked(entry(b"000012", b"pieni") + notice(b"000007")), dirs=["OUT"], **ONE_CASE),
    Scenario("a message only in msg/mail2 is served beside an empty MSG/MAIL2",
             {"INIT.SRV": settings(message_root=b"C:\\msg\\"), "REQ.TXT": request(),
              "msg/mail2/M_000012.MES": MESSAGE_12}, ["REQ.TXT"],
             unpacked(ENTRY_12 + notice(b"000007")), dirs=["OUT", "MSG/MAIL2"], **ONE_CASE),
    Scenario("of out and OUT the old archive is erased from the folder init.srv names",
             store(init=settings(output_dir=b"out"), files={"out/!-ABC.zip": b"pieni", "OUT/!-ABC.zip": b"iso"}),
             ["REQ.TXT"],
             Expect(report=("out/!-ABC", ENTRY_12 + notice(b"000007")), absent=["REQ.TXT", "out/!-ABC.zip"],
                    unchanged=["OUT/!-ABC.zip"]), **ONE_CASE),
    # A name of few letters in a folder of many entries is found by trying
    # its cases, one of many letters by reading the folder: both take the
    # first in byte order.
    Scenario("of folders that match case-blind the first in byte order is taken",
             store(drop=["MSG/MAIL2/M_000012.MES"],
                   files={**fillers("MSG"), "MSG/mAil2/M_000012.MES": b"viimeinen\r\n", "MSG/MaIl2/M_000012.MES": b"ensimm\x84inen\r\n",
                          "MSG/Mail2/M_000012.MES": b"keskimm\x84inen\r\n"}), ["REQ.TXT"],
             unpacked(entry(b"000012", b"ensimm\x84inen") + notice(b"000007")), dirs=["OUT"], **ONE_CASE),
    Scenario("of files that match case-blind the first in byte order is taken",
             store(drop=["MSG/MAIL2/M_000012.MES"],
                   files={**fillers("MSG/MAIL2"), "MSG/MAIL2/m_000012.MES": b"viimeinen\r\n", "MSG/MAIL2/M_000012.Mes": b"ensimm\x84inen\r\n",
                          "MSG/MAIL2/M_000012.mes": b"keskimm\x84inen\r\n"}), ["REQ.TXT"],
             unpacked(entry(b"000012", b"ensimm\x84inen") + notice(b"000007")), dirs=["OUT"], **ONE_CASE),

    Scenario("of requests that match case-blind the first in byte order is served",
             store(drop=["REQ.TXT"], files={"Request.txt": request(b"<@ENS"), "reQuest.txt": request(b"<@KES"),
                                            "request.TXT": request(b"<@VII")}), ["REQUEST.TXT"],
             Expect(report=("OUT/!-ENS", ENTRY_12 + notice(b"000007")), absent=["Request.txt", "OUT/!-VII"],
                    unchanged=["reQuest.txt", "request.TXT"]), dirs=["OUT"], **ONE_CASE),

    # More than 16 letters: the lookup does not try the name's cases but
    # reads the folder, too large for the index.
    Scenario("in a folder too large for the name index the first match in byte order is served",
             store(drop=["REQ.TXT"], files={**PAST_THE_INDEX, "IN/Requestsoftheweek.txt": request(b"<@KES"),
                                            "IN/reQuestsoftheweek.txt": request(b"<@VII"),
                                            "IN/RequestSofTheWeek.TXT": request(b"<@ENS")}),
             ["IN\\REQUESTSOFTHEWEEK.TXT"],
             Expect(report=("OUT/!-ENS", ENTRY_12 + notice(b"000007")),
                    absent=["IN/RequestSofTheWeek.TXT", "OUT/!-VII", "OUT/!-KES"],
                    unchanged=["IN/Requestsoftheweek.txt", "IN/reQuestsoftheweek.txt"]), dirs=["OUT"], **ONE_CASE),

    # Links: followed while they stay inside the drives, else no file; what
    # is created replaces a link and never writes through it.
    Scenario("a message that is a link out of the drives is not found",
             store(drop=["MSG/MAIL2/M_000012.MES"]), ["REQ.TXT"],
             unpacked(notice(b"000012") + notice(b"000007")), dirs=["OUT"],
             links={"MSG/MAIL2/M_000012.MES": "/etc/passwd"}, **NO_LINKS),
    Scenario("a message that is a link inside the drive is served",
             store(drop=["MSG/MAIL2/M_000012.MES"], files={"ARCHIVE/OLD.MES": MESSAGE_12,
                                                           "ARCHIVE/OLD7.MES": b"seitsem\x84n\r\n"}),
             ["REQ.TXT"], unpacked(ENTRY_12 + entry(b"000007", b"seitsem\x84n")), dirs=["OUT"],
             links={"MSG/MAIL2/M_000012.MES": "../../ARCHIVE/OLD.MES", "MSG/MAIL7": "{root}/ARCHIVE",
                    "ARCHIVE/M_000007.MES": "OLD7.MES"}, **NO_LINKS),
    Scenario("a message folder that is a link out of the drive, or climbs out, is not found",
             dict(on_drive(store(drop=["MSG/MAIL2/M_000012.MES"])), **{"ELSEWHERE/M_000012.MES": MESSAGE_12,
                                                                        "ELSEWHERE/M_000007.MES": MESSAGE_12}),
             ["REQ.TXT"], Expect(report=("C/OUT/!-ABC", notice(b"000012") + notice(b"000007")),
                                 absent=["C/REQ.TXT"]),
             dirs=["C/OUT"], links={"C/MSG/MAIL2": "{root}/ELSEWHERE", "C/MSG/MAIL7": "../../ELSEWHERE"},
             drive="C", cwd="C", **NO_LINKS),
    Scenario("a link into another drive is followed",
             dict(on_drive(store(drop=["MSG/MAIL2/M_000012.MES"])), **{"D/M.MES": MESSAGE_12}),
             ["REQ.TXT"], Expect(report=("C/OUT/!-ABC", ENTRY_12 + notice(b"000007")), absent=["C/REQ.TXT"]),
             dirs=["C/OUT"], links={"C/MSG/MAIL2/M_000012.MES": "../../../D/M.MES"},
             drives="C={root}/C;D={root}/D", cwd="C", **NO_LINKS),
    Scenario("a report name that is a link out of the drive is replaced by the report",
             dict(on_drive(store()), **{"SECRET.TXT": OUTSIDE}), ["REQ.TXT"],
             Expect(report=("C/OUT/!-ABC", ENTRY_12 + notice(b"000007")), absent=["C/REQ.TXT"],
                    unchanged=["SECRET.TXT"]),
             links={"C/OUT/!-ABC": "{root}/SECRET.TXT"}, drive="C", cwd="C", **NO_LINKS),
    Scenario("a report name that is a link inside the drive is replaced, and packed",
             store(files={"KEEP.TXT": OUTSIDE}), ["REQ.TXT"],
             Expect(archive=("OUT/!-ABC.zip", "!-ABC", ENTRY_12 + notice(b"000007")),
                    absent=["REQ.TXT", "OUT/!-ABC"], unchanged=["KEEP.TXT"]),
             links={"OUT/!-ABC": "../KEEP.TXT"}, packer={"PKZIP.EXE": "zipmove"}, **NO_LINKS),
    Scenario("an output directory that is a link out of the drive stops the run before the report",
             on_drive(store()), ["REQ.TXT"],
             Expect(exit=3, stdout="error", unchanged=["C/REQ.TXT"], absent=["ELSEWHERE/!-ABC"]),
             dirs=["ELSEWHERE"], links={"C/OUT": "{root}/ELSEWHERE"}, drive="C", cwd="C", **NO_LINKS),
    Scenario("an output directory that is a link inside the drive gets the report and the archive",
             store(), ["REQ.TXT"],
             Expect(archive=("SPOOL/!-ABC.zip", "!-ABC", ENTRY_12 + notice(b"000007")),
                    absent=["REQ.TXT", "SPOOL/!-ABC"]),
             dirs=["SPOOL"], links={"OUT": "SPOOL"}, packer={"PKZIP.EXE": "zipmove"}, **NO_LINKS),
    Scenario("an old archive that is a link out of the drive is left to the packer, which replaces the link",
             dict(on_drive(store()), **{"SECRET.ZIP": OUTSIDE}), ["REQ.TXT"],
             Expect(archive=("C/OUT/!-ABC.zip", "!-ABC", ENTRY_12 + notice(b"000007")),
                    absent=["C/REQ.TXT", "C/OUT/!-ABC"], unchanged=["SECRET.ZIP"]),
             links={"C/OUT/!-ABC.zip": "{root}/SECRET.ZIP"}, packer={"C/PKZIP.EXE": "zipmove"},
             drive="C", cwd="C", **NO_LINKS),
    Scenario("an old archive that is a link inside the drive is erased as a link",
             store(files={"KEEP.ZIP": OUTSIDE}), ["REQ.TXT"],
             Expect(archive=("OUT/!-ABC.zip", "!-ABC", ENTRY_12 + notice(b"000007")),
                    absent=["REQ.TXT", "OUT/!-ABC"], unchanged=["KEEP.ZIP"]),
             links={"OUT/!-ABC.zip": "../KEEP.ZIP"}, packer={"PKZIP.EXE": "zipmove"}, **NO_LINKS),
    Scenario("an init.srv that is a link out of the drive is not found",
             dict(on_drive(store(drop=["INIT.SRV"])), **{"INIT.SRV": settings()}), ["REQ.TXT"],
             Expect(exit=2, stdout="error", unchanged=["C/REQ.TXT", "INIT.SRV"], absent=["C/OUT/!-ABC"]),
             dirs=["C/OUT"], links={"C/INIT.SRV": "../INIT.SRV"}, drive="C", cwd="C", **NO_LINKS),
    Scenario("an init.srv that is a link inside the drive is read",
             store(drop=["INIT.SRV"], files={"ETC/BBS.CFG": settings()}), ["REQ.TXT"],
             unpacked(ENTRY_12 + notice(b"000007")), dirs=["OUT"], links={"INIT.SRV": "ETC/BBS.CFG"}, **NO_LINKS),
    Scenario("a request that is a link out of the drive is not found and stays",
             dict(on_drive(store(drop=["REQ.TXT"])), **{"REQ.TXT": request()}), ["REQ.TXT"],
             Expect(exit=2, stdout="error", present=["C/REQ.TXT"], unchanged=["REQ.TXT"], absent=["C/OUT/!-ABC"]),
             dirs=["C/OUT"], links={"C/REQ.TXT": "{root}/REQ.TXT"}, drive="C", cwd="C", **NO_LINKS),
    Scenario("a request that is a link inside the drive is served, and the link erased",
             store(drop=["REQ.TXT"], files={"IN/REQ.TXT": request()}), ["REQ.TXT"],
             Expect(report=("OUT/!-ABC", ENTRY_12 + notice(b"000007")), absent=["REQ.TXT"],
                    unchanged=["IN/REQ.TXT"]),
             dirs=["OUT"], links={"REQ.TXT": "IN/REQ.TXT"}, **NO_LINKS),
    Scenario("a packer installed as a link out of the drive is run",
             on_drive(store()), ["REQ.TXT"],
             Expect(archive=("C/OUT/!-ABC.zip", "!-ABC", ENTRY_12 + notice(b"000007")),
                    absent=["C/REQ.TXT", "C/OUT/!-ABC"]),
             dirs=["C/OUT"], packer={"BIN/zipmove": "zipmove"}, links={"C/PKZIP.EXE": "{root}/BIN/zipmove"},
             drive="C", cwd="C", **NO_LINKS),

    # Only regular files are read or written: a FIFO (with nobody at its
    # other end) or a device is refused with 5 at once, as DOS refuses a
    # device, and never waited on; what was laid out stays.
    Scenario("a FIFO as the request stops the run with 5 before anything is written",
             store(drop=["REQ.TXT"]), ["REQ.TXT"],
             Expect(exit=5, stdout="error", present=["REQ.TXT"], unchanged=["INIT.SRV"], absent=["OUT/!-ABC"]),
             dirs=["OUT"], fifos=["REQ.TXT"], **NO_FIFOS),
    Scenario("a FIFO as init.srv stops the run with 5 before anything is written",
             store(drop=["INIT.SRV"]), ["REQ.TXT"],
             Expect(exit=5, stdout="error", present=["INIT.SRV"], unchanged=["REQ.TXT"], absent=["OUT/!-ABC"]),
             dirs=["OUT"], fifos=["INIT.SRV"], **NO_FIFOS),
    Scenario("a FIFO as a message stops the run with 5, the request kept and nothing packed",
             store(drop=["MSG/MAIL2/M_000012.MES"]), ["REQ.TXT"],
             Expect(exit=5, stdout="error", report=("OUT/!-ABC", b""), present=["MSG/MAIL2/M_000012.MES"],
                    unchanged=["REQ.TXT", "INIT.SRV"], absent=["OUT/!-ABC.zip"]),
             dirs=["OUT"], fifos=["MSG/MAIL2/M_000012.MES"], packer={"PKZIP.EXE": "zipmove"}, **NO_FIFOS),
    Scenario("a FIFO as the report's name stops the run with 5 and is left as it is",
             store(), ["REQ.TXT"],
             Expect(exit=5, stdout="error", present=["OUT/!-ABC"], unchanged=["REQ.TXT", "INIT.SRV"],
                    absent=["OUT/!-ABC.zip"]),
             fifos=["OUT/!-ABC"], packer={"PKZIP.EXE": "zipmove"}, **NO_FIFOS),
    Scenario("a socket as the request stops the run with 5 before anything is written",
             store(drop=["REQ.TXT"]), ["REQ.TXT"],
             Expect(exit=5, stdout="error", present=["REQ.TXT"], unchanged=["INIT.SRV"], absent=["OUT/!-ABC"]),
             dirs=["OUT"], sockets=["REQ.TXT"], **not_on("dos", "DOSBox does not see a socket in its drive")),
    Scenario("a FIFO as the old archive is erased unopened and the report packed",
             store(), ["REQ.TXT"], packed(ENTRY_12 + notice(b"000007")),
             fifos=["OUT/!-ABC.zip"], packer={"PKZIP.EXE": "zipmove"}, **NO_FIFOS),
    Scenario("REQSRV NUL stops with 5: the device is never read as a request",
             store(), ["NUL"], Expect(exit=5, stdout="error", unchanged=["REQ.TXT", "INIT.SRV"], absent=["OUT/!-ABC"]),
             dirs=["OUT"], **DEVICE_NAMES),
    Scenario("REQSRV CON stops with 5 and never waits for the keyboard",
             store(), ["CON"], Expect(exit=5, stdout="error", unchanged=["REQ.TXT", "INIT.SRV"], absent=["OUT/!-ABC"]),
             dirs=["OUT"], **DEVICE_NAMES),
    Scenario("a device name in a folder and with an extension is the device",
             store(), ["OUT\\NUL.TXT"],
             Expect(exit=5, stdout="error", unchanged=["REQ.TXT", "INIT.SRV"], absent=["OUT/!-ABC"]),
             dirs=["OUT"], **DEVICE_NAMES),

    # The report is made new: another name of the file that stood under
    # its name keeps its bytes, inside the drive or outside it.
    Scenario("a report name that is a hard link to a file outside the drive is replaced, never written through",
             dict(on_drive(store()), **{"SECRET.TXT": OUTSIDE}), ["REQ.TXT"],
             Expect(report=("C/OUT/!-ABC", ENTRY_12 + notice(b"000007")), absent=["C/REQ.TXT"],
                    unchanged=["SECRET.TXT"]),
             dirs=["C/OUT"], hard_links={"C/OUT/!-ABC": "SECRET.TXT"}, drive="C", cwd="C", **NO_HARD_LINKS),
    Scenario("a report name that is a hard link inside the drive is replaced, and packed",
             store(files={"KEEP.TXT": OUTSIDE}), ["REQ.TXT"],
             Expect(archive=("OUT/!-ABC.zip", "!-ABC", ENTRY_12 + notice(b"000007")),
                    absent=["REQ.TXT", "OUT/!-ABC"], unchanged=["KEEP.TXT"]),
             dirs=["OUT"], hard_links={"OUT/!-ABC": "KEEP.TXT"}, packer={"PKZIP.EXE": "zipmove"}, **NO_HARD_LINKS),
    Scenario("an old archive that is a hard link is erased as a name, the other name kept",
             store(files={"KEEP.ZIP": OUTSIDE}), ["REQ.TXT"],
             Expect(archive=("OUT/!-ABC.zip", "!-ABC", ENTRY_12 + notice(b"000007")),
                    absent=["REQ.TXT", "OUT/!-ABC"], unchanged=["KEEP.ZIP"]),
             dirs=["OUT"], hard_links={"OUT/!-ABC.zip": "KEEP.ZIP"}, packer={"PKZIP.EXE": "zipmove"}, **NO_HARD_LINKS),
    Scenario("a read-only old report stops the run with 5 and stays as it was",
             store(files={"OUT/!-ABC": b"old report\r\n"}), ["REQ.TXT"],
             Expect(exit=5, stdout="error", unchanged=["REQ.TXT", "OUT/!-ABC"], absent=["OUT/!-ABC.zip"]),
             readonly=["OUT/!-ABC"], packer={"PKZIP.EXE": "zipmove"},
             **not_on("dos", "DOSBox ignores the read-only attribute")),

    # A bad drive map ends the run at once.
    bad_map("a space after ; in the drive map stops the run before anything is touched",
            "C={root}; D={root}/D", "entry \" D="),
    bad_map("a drive whose folder does not exist stops the run", "C={root};D={root}/NOPE", "/NOPE\": no such"),
    bad_map("a drive mapped twice stops the run", "C={root};c={root}/D", "mapped twice"),
    bad_map("a drive map entry without = stops the run", "C={root};D", "entry \"D\""),
    bad_map("an empty drive map entry stops the run", "C={root};;D={root}/D", "entry \"\""),
    bad_map("a relative drive folder stops the run", "C=.", "entry \"C=.\": the folder is not an absolute path"),
    bad_map("a drive folder written relative to another stops the run", "C={root};D=D",
            "entry \"D=D\": the folder is not an absolute path"),
]
