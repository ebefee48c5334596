#!/usr/bin/env python3
"""Runs the built zipmove as a user would, in scratch folders, and checks the
exit code, the archive (with Info-ZIP's unzip and Python's zipfile) and what
is left on disk."""

import argparse
import os
import random
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest
import struct
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "bench"))

from compression_corpus import corpus, csv_file, log_file, report  # noqa: E402
from deflate_trace import trace  # noqa: E402

ZIPMOVE = None
FAULTS = None
REWRITE_SHIM = None


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def write_bytes(path, data):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


class Scratch(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="zipmove-test-")

    def tearDown(self):
        for folder, _, names in os.walk(self.root):
            for name in names:
                os.chmod(os.path.join(folder, name), 0o644)
        shutil.rmtree(self.root)

    def path(self, name):
        return os.path.join(self.root, name)

    def run_zipmove(self, *words, program=None, env=None, timeout=120):
        full_env = {"REQSRV_DRIVES": "C=" + self.root}
        full_env.update(env or {})
        done = subprocess.run([program or ZIPMOVE] + list(words), cwd=self.root, env=full_env,
                              capture_output=True, timeout=timeout)
        return done.returncode, done.stdout

    def folder_listing(self):
        found = set()
        for folder, _, names in os.walk(self.root):
            for name in names:
                found.add(os.path.relpath(os.path.join(folder, name), self.root))
        return found

    def assert_unzip_accepts(self, archive):
        done = subprocess.run(["/usr/bin/unzip", "-t", archive], capture_output=True)
        self.assertEqual(done.returncode, 0, done.stdout.decode(errors="replace"))

    def unzip_member(self, archive, name):
        done = subprocess.run(["/usr/bin/unzip", "-p", archive, name], capture_output=True)
        self.assertEqual(done.returncode, 0)
        return done.stdout

    def names_in(self, archive):
        with zipfile.ZipFile(archive) as z:
            return [info.filename for info in z.infolist()]

    def raw_entry(self, archive, name):
        """The entry's local header, name and data as they stand in the archive."""
        with zipfile.ZipFile(archive) as z:
            info = z.getinfo(name)
        raw = read_bytes(archive)
        name_length, extra_length = struct.unpack("<HH", raw[info.header_offset + 26:info.header_offset + 30])
        data_start = info.header_offset + 30 + name_length + extra_length
        return info, raw[info.header_offset:data_start], raw[data_start:data_start + info.compress_size]

    def make_zip(self, archive, members, extra_args=()):
        """Builds an archive with /usr/bin/zip from the given name: bytes."""
        source = tempfile.mkdtemp(dir=self.root, prefix="src")
        for name, data in members.items():
            write_bytes(os.path.join(source, name), data)
        subprocess.run(["/usr/bin/zip", "-q", *extra_args, os.path.abspath(archive), *members],
                       cwd=source, check=True)
        shutil.rmtree(source)


class NewArchive(Scratch):
    def test_moves_file_into_new_archive(self):
        data = b"report line 1\r\nreport line 2\r\n\x00\xff binary too\r\n"
        write_bytes(self.path("OUT/!-ABC"), data)
        code, out = self.run_zipmove("-m", "OUT/!-ABC", "OUT/!-ABC")
        self.assertEqual((code, out), (0, b""))
        archive = self.path("OUT/!-ABC.zip")
        self.assert_unzip_accepts(archive)
        self.assertEqual(self.names_in(archive), ["!-ABC"])
        self.assertEqual(self.unzip_member(archive, "!-ABC"), data)
        self.assertEqual(self.folder_listing(), {"OUT/!-ABC.zip"})

    def test_dos_paths_with_drive_and_backslashes(self):
        write_bytes(self.path("OUT/!-XY"), b"abc")
        code, _ = self.run_zipmove("-M", "C:\\OUT\\!-XY", "C:\\OUT\\!-XY")
        self.assertEqual(code, 0)
        self.assertEqual(self.folder_listing(), {"OUT/!-XY.zip"})
        self.assertEqual(self.unzip_member(self.path("OUT/!-XY.zip"), "!-XY"), b"abc")

    def test_empty_file(self):
        write_bytes(self.path("EMPTY"), b"")
        code, _ = self.run_zipmove("-m", "EMPTY", "EMPTY")
        self.assertEqual(code, 0)
        self.assert_unzip_accepts(self.path("EMPTY.zip"))
        self.assertEqual(self.unzip_member(self.path("EMPTY.zip"), "EMPTY"), b"")

    def test_without_option_keeps_file(self):
        write_bytes(self.path("keep.txt"), b"kept")
        code, _ = self.run_zipmove("box", "keep.txt")
        self.assertEqual(code, 0)
        self.assertEqual(read_bytes(self.path("keep.txt")), b"kept")
        self.assertEqual(self.unzip_member(self.path("box.zip"), "keep.txt"), b"kept")

    def test_words_cut_at_control_characters(self):
        write_bytes(self.path("t"), b"tab")
        code, _ = self.run_zipmove("-m\tpack\x01t")
        self.assertEqual(code, 0)
        self.assertEqual(self.folder_listing(), {"pack.zip"})

    def test_entry_carries_file_date_and_time(self):
        write_bytes(self.path("dated"), b"x")
        stamp = time.mktime((2021, 3, 4, 5, 6, 8, 0, 0, -1))
        os.utime(self.path("dated"), (stamp, stamp))
        self.assertEqual(self.run_zipmove("-m", "dated", "dated")[0], 0)
        with zipfile.ZipFile(self.path("dated.zip")) as z:
            self.assertEqual(z.getinfo("dated").date_time, (2021, 3, 4, 5, 6, 8))

    def test_large_file_streams_with_right_crc(self):
        data = random.Random(7).randbytes(20 * 1024 * 1024 + 123)
        write_bytes(self.path("big"), data)
        code, _ = self.run_zipmove("-m", "big", "big")
        self.assertEqual(code, 0)
        archive = self.path("big.zip")
        self.assert_unzip_accepts(archive)
        with zipfile.ZipFile(archive) as z:
            info = z.getinfo("big")
            self.assertEqual(info.CRC, zlib.crc32(data))
            self.assertEqual(info.file_size, len(data))
        self.assertEqual(self.unzip_member(archive, "big"), data)
        self.assertFalse(os.path.exists(self.path("big")))


class Names(Scratch):
    # archive operand, file operand, archive that must result, entry name
    CASES = [
        ("OUT/!-ABC", "OUT/!-ABC", "OUT/!-ABC.zip", "!-ABC"),
        ("OUT/pack.arc", "OUT/r1", "OUT/pack.arc", "r1"),
        ("OUT/pack.", "OUT/r1", "OUT/pack.", "r1"),
        ("my.dir/pack", "OUT/r1", "my.dir/pack.zip", "r1"),
        ("C:pack", "sub/deeper/Report.TXT", "pack.zip", "Report.TXT"),
        ("pack", "C:\\sub\\MiXed.Case", "pack.zip", "MiXed.Case"),
        ("pack", "C:r1", "pack.zip", "r1"),
    ]

    def test_archive_name_and_entry_name(self):
        for archive_word, file_word, archive, entry in self.CASES:
            with self.subTest(archive=archive_word, file=file_word):
                self.tearDown()
                self.setUp()
                host_file = file_word.replace("C:", "").replace("\\", "/").lstrip("/")
                write_bytes(self.path(host_file), b"data of " + entry.encode())
                os.makedirs(os.path.dirname(self.path(archive)), exist_ok=True)
                code, _ = self.run_zipmove("-m", archive_word, file_word)
                self.assertEqual(code, 0)
                self.assert_unzip_accepts(self.path(archive))
                self.assertEqual(self.names_in(self.path(archive)), [entry])
                self.assertFalse(os.path.exists(self.path(host_file)))


class DrivesAndLinks(Scratch):
    """The drive map checked before anything is touched, and names resolved
    beneath the drives: a link out of them names no file, and the archive
    is never written through one."""

    def setUp(self):
        super().setUp()
        self.outside = tempfile.mkdtemp(prefix="zipmove-outside-")
        write_bytes(os.path.join(self.outside, "SECRET"), b"outside every drive")

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.outside)

    def test_a_bad_drive_map_ends_the_run_with_15(self):
        for drives, says in [("C=%s; D=%s" % (self.root, self.root), b'entry " D='),
                             ("C=%s;D=%s/NOPE" % (self.root, self.root), b"/NOPE\": no such directory"),
                             ("C=%s;c=/" % self.root, b"mapped twice"), ("C=%s;" % self.root, b'entry ""')]:
            with self.subTest(drives=drives):
                write_bytes(self.path("OUT/!-ABC"), b"report")
                done = subprocess.run([ZIPMOVE, "-m", "OUT/!-ABC", "OUT/!-ABC"], cwd=self.root,
                                      env={"REQSRV_DRIVES": drives}, capture_output=True, timeout=60)
                self.assertEqual((done.returncode, done.stdout), (15, b""))
                self.assertIn(says, done.stderr)
                self.assertEqual(self.folder_listing(), {"OUT/!-ABC"})

    def test_an_archive_that_is_a_link_out_of_the_drive_is_replaced(self):
        write_bytes(self.path("OUT/!-ABC"), b"report")
        os.symlink(os.path.join(self.outside, "SECRET"), self.path("OUT/!-ABC.zip"))
        code, out = self.run_zipmove("-m", "OUT/!-ABC", "OUT/!-ABC")
        self.assertEqual((code, out), (0, b""))
        self.assertFalse(os.path.islink(self.path("OUT/!-ABC.zip")))
        self.assertEqual(self.unzip_member(self.path("OUT/!-ABC.zip"), "!-ABC"), b"report")
        self.assertEqual(read_bytes(os.path.join(self.outside, "SECRET")), b"outside every drive")

    def test_hard_links_as_archive_and_temporary_are_never_written_through(self):
        # The archive's other name, outside the drive, keeps the old archive;
        # a temporary name that is another name of an outside file is taken,
        # so the next is used, and the outside file keeps its bytes.
        write_bytes(self.path("OUT/r1"), b"first")
        self.assertEqual(self.run_zipmove("-m", "OUT/pack", "OUT/r1"), (0, b""))
        old = read_bytes(self.path("OUT/pack.zip"))
        os.link(self.path("OUT/pack.zip"), os.path.join(self.outside, "COPY.ZIP"))
        os.link(os.path.join(self.outside, "SECRET"), self.path("OUT/pack.$$$"))
        write_bytes(self.path("OUT/r2"), b"second")
        self.assertEqual(self.run_zipmove("-m", "OUT/pack", "OUT/r2"), (0, b""))
        self.assertEqual(read_bytes(os.path.join(self.outside, "COPY.ZIP")), old)
        self.assertEqual(read_bytes(os.path.join(self.outside, "SECRET")), b"outside every drive")
        self.assertTrue(os.path.samefile(self.path("OUT/pack.$$$"), os.path.join(self.outside, "SECRET")))
        archive = self.path("OUT/pack.zip")
        self.assert_unzip_accepts(archive)
        with zipfile.ZipFile(archive) as z:
            self.assertEqual([(name, z.read(name)) for name in z.namelist()], [("r1", b"first"), ("r2", b"second")])
        self.assertEqual(self.folder_listing(), {"OUT/pack.zip", "OUT/pack.$$$"})

    def test_a_file_that_is_a_link_out_of_the_drive_is_not_read(self):
        os.makedirs(self.path("OUT"))
        os.symlink(os.path.join(self.outside, "SECRET"), self.path("OUT/!-ABC"))
        code, _ = self.run_zipmove("-m", "OUT/!-ABC", "OUT/!-ABC")
        self.assertEqual(code, 2)
        self.assertEqual(self.folder_listing(), {"OUT/!-ABC"})
        self.assertEqual(read_bytes(os.path.join(self.outside, "SECRET")), b"outside every drive")


class ExistingArchive(Scratch):
    OLD = {"a.txt": b"alpha " * 1000, "b.txt": b"bravo\n" * 50, "REPORT": b"old report"}

    def check_update(self, extra_args=(), comment=None):
        archive = self.path("OUT/pack.zip")
        os.makedirs(self.path("OUT"))
        self.make_zip(archive, self.OLD, extra_args)
        if comment is not None:
            subprocess.run(["/usr/bin/zip", "-q", "-z", archive], input=comment, check=True)
        write_bytes(self.path("OUT/report"), b"new report")
        code, out = self.run_zipmove("-m", "OUT/pack", "OUT/report")
        self.assertEqual((code, out), (0, b""))
        self.assert_unzip_accepts(archive)
        self.assertEqual(self.names_in(archive), ["a.txt", "b.txt", "report"])
        for name in ("a.txt", "b.txt"):
            self.assertEqual(self.unzip_member(archive, name), self.OLD[name])
        self.assertEqual(self.unzip_member(archive, "report"), b"new report")
        self.assertEqual(self.folder_listing(), {"OUT/pack.zip"})
        return archive

    def test_keeps_others_and_replaces_same_name_ignoring_case(self):
        self.check_update()

    def test_every_old_entry_of_the_name_in_any_case_goes(self):
        # DOS would unpack each of them into the one file: only the new one
        # stays, under the name as given.
        archive = self.path("pack.zip")
        self.make_zip(archive, {"F": b"upper", "f": b"lower", "G": b"other", "F.TXT": b"longer"})
        write_bytes(self.path("F"), b"new")
        self.assertEqual(self.run_zipmove("-m", "pack", "F"), (0, b""))
        self.assert_unzip_accepts(archive)
        with zipfile.ZipFile(archive) as z:
            self.assertEqual([(name, z.read(name)) for name in z.namelist()],
                             [("G", b"other"), ("F.TXT", b"longer"), ("F", b"new")])

    def test_entries_with_data_descriptors(self):
        self.check_update(extra_args=("-fd",))

    def test_archive_comment_is_kept(self):
        archive = self.check_update(comment=b"the archive's comment\n")
        with zipfile.ZipFile(archive) as z:
            self.assertEqual(z.comment, b"the archive's comment")

    def test_archive_written_by_zipmove_grows(self):
        for number in range(1, 5):
            write_bytes(self.path("r%d" % number), b"report %d" % number)
            self.assertEqual(self.run_zipmove("-m", "pack", "r%d" % number)[0], 0)
        write_bytes(self.path("R2"), b"second again")
        self.assertEqual(self.run_zipmove("-m", "pack", "R2")[0], 0)
        archive = self.path("pack.zip")
        self.assert_unzip_accepts(archive)
        self.assertEqual(self.names_in(archive), ["r1", "r3", "r4", "R2"])
        self.assertEqual(self.unzip_member(archive, "R2"), b"second again")
        self.assertEqual(self.unzip_member(archive, "r4"), b"report 4")

    def test_archive_made_by_zip_9_keeps_its_entries_bytes(self):
        archive = self.path("pack.zip")
        old = {"a.txt": b"alpha beta gamma " * 2000, "report": b"old", "c.bin": random.Random(3).randbytes(5000)}
        self.make_zip(archive, old, ("-9",))
        kept = {name: self.raw_entry(archive, name)[1:] for name in ("a.txt", "c.bin")}
        new = b"uusi raportti\r\n" * 500
        write_bytes(self.path("REPORT"), new)
        self.assertEqual(self.run_zipmove("-m", "pack", "REPORT"), (0, b""))
        self.assert_unzip_accepts(archive)
        self.assertEqual(self.names_in(archive), ["a.txt", "c.bin", "REPORT"])
        for name in ("a.txt", "c.bin"):
            self.assertEqual(self.raw_entry(archive, name)[1:], kept[name])
            self.assertEqual(self.unzip_member(archive, name), old[name])
        info, _, data = self.raw_entry(archive, "REPORT")
        self.assertEqual((info.compress_type, info.extract_version), (zipfile.ZIP_DEFLATED, 20))
        self.assertEqual(zlib.decompress(data, -15), new)

    def test_taken_temporary_names_are_left_alone(self):
        # Files under the first temporary names, left by a run killed
        # outright, or a file the name of which the archive's gives.
        taken = {"pack.$$$": b"left by a crash", "pack.$01": b"another"}
        for name, data in taken.items():
            write_bytes(self.path(name), data)
        write_bytes(self.path("r1"), b"one")
        self.assertEqual(self.run_zipmove("-m", "pack", "r1"), (0, b""))
        self.assertEqual(self.folder_listing(), {"pack.zip", *taken})
        for name, data in taken.items():
            self.assertEqual(read_bytes(self.path(name)), data)
        self.assertEqual(self.unzip_member(self.path("pack.zip"), "r1"), b"one")

    def lay_out_aged(self, name, data, age):
        write_bytes(self.path(name), data)
        moment = time.time() - age
        os.utime(self.path(name), (moment, moment))

    def test_a_killed_runs_old_part_of_an_archive_gives_its_name_back(self):
        # What stands under the first temporary name: a part of an archive,
        # as a run killed outright leaves it, is erased and its name taken
        # once nothing has changed it for an hour; a younger one, and a
        # whole archive of any age, stay as they are.
        hour = 3600
        write_bytes(self.path("w1"), b"whole")
        self.assertEqual(self.run_zipmove("-m", "whole", "w1"), (0, b""))
        whole = read_bytes(self.path("whole.zip"))
        os.remove(self.path("whole.zip"))
        part = whole[:len(whole) // 2]
        cases = [("a part", part, 2 * hour, False), ("an empty file", b"", 30 * 24 * hour, False),
                 ("text", b"not an archive", 2 * hour, False), ("a young part", part, 60, True),
                 ("a part just under the age", part, hour - 300, True), ("a whole archive", whole, 2 * hour, True),
                 ("a part from the future", part, -2 * hour, True)]
        for label, data, age, stays in cases:
            with self.subTest(label):
                self.tearDown()
                self.setUp()
                self.lay_out_aged("pack.$$$", data, age)
                write_bytes(self.path("r1"), b"one")
                self.assertEqual(self.run_zipmove("-m", "pack", "r1"), (0, b""))
                self.assert_unzip_accepts(self.path("pack.zip"))
                self.assertEqual(self.unzip_member(self.path("pack.zip"), "r1"), b"one")
                if stays:
                    self.assertEqual(self.folder_listing(), {"pack.zip", "pack.$$$"})
                    self.assertEqual(read_bytes(self.path("pack.$$$")), data)
                else:
                    self.assertEqual(self.folder_listing(), {"pack.zip"})

    def test_old_parts_under_every_temporary_name_block_no_run(self):
        names = ["pack.$$$"] + ["pack.$%02d" % number for number in range(1, 100)]
        for age, code in ((2 * 3600, 0), (60, 4)):
            with self.subTest(age=age):
                self.tearDown()
                self.setUp()
                for name in names:
                    self.lay_out_aged(name, b"PK\x03\x04", age)
                write_bytes(self.path("r1"), b"one")
                done = self.run_zipmove("-m", "pack", "r1")
                if code == 0:
                    self.assertEqual(done, (0, b""))
                    self.assertEqual(self.folder_listing(), {"pack.zip", *names[1:]})
                    self.assertEqual(self.unzip_member(self.path("pack.zip"), "r1"), b"one")
                else:
                    self.assertEqual(done, (4, b"zipmove: every temporary name is taken: pack.$99\r\n"))
                    self.assertEqual(self.folder_listing(), {"r1", *names})

    def test_an_old_file_to_pack_named_as_temporary_is_moved_not_erased(self):
        self.lay_out_aged("pack.$$$", b"a file of that name", 2 * 3600)
        self.assertEqual(self.run_zipmove("-m", "pack", "pack.$$$"), (0, b""))
        self.assertEqual(self.folder_listing(), {"pack.zip"})
        self.assertEqual(self.unzip_member(self.path("pack.zip"), "pack.$$$"), b"a file of that name")

    def test_file_named_as_temporary_is_moved(self):
        write_bytes(self.path("pack.$$$"), b"a file of that name")
        self.assertEqual(self.run_zipmove("-m", "pack", "pack.$$$"), (0, b""))
        self.assertEqual(self.folder_listing(), {"pack.zip"})
        self.assertEqual(self.unzip_member(self.path("pack.zip"), "pack.$$$"), b"a file of that name")

    def test_archive_named_as_temporary(self):
        write_bytes(self.path("r1"), b"one")
        self.assertEqual(self.run_zipmove("-m", "pack.$$$", "r1"), (0, b""))
        self.assertEqual(self.folder_listing(), {"pack.$$$"})
        self.assertEqual(self.unzip_member(self.path("pack.$$$"), "r1"), b"one")


class DeflatedEntries(Scratch):
    """Every entry is read back by unzip, zipfile and zlib's raw inflate."""

    def pack(self, data, name="DATA", options=(), env=None):
        write_bytes(self.path(name), data)
        code, out = self.run_zipmove(*options, "-m", "pack", name, env=env)
        self.assertEqual((code, out), (0, b""))
        archive = self.path("pack.zip")
        self.assert_unzip_accepts(archive)
        self.assertEqual(self.unzip_member(archive, name), data)
        with zipfile.ZipFile(archive) as z:
            self.assertEqual(z.read(name), data)
        info, header, stream = self.raw_entry(archive, name)
        self.assertEqual(info.CRC, zlib.crc32(data))
        self.assertEqual(info.file_size, len(data))
        self.assertEqual(struct.unpack("<H", header[4:6])[0], info.extract_version)
        if info.compress_type == zipfile.ZIP_DEFLATED:
            self.assertLess(info.compress_size, len(data))
            self.assertEqual(info.extract_version, 20)
            self.assertEqual(zlib.decompress(stream, -15), data)
        else:
            self.assertEqual(info.compress_type, zipfile.ZIP_STORED)
            self.assertEqual(info.extract_version, 10)
            self.assertEqual(stream, data)
        os.remove(archive)
        return info, stream


class Deflate(DeflatedEntries):
    """The corpus and the edges; the matches the stream holds are read by the
    tests' own small decoder."""

    def test_corpus_round_trips(self):
        for name, data in corpus():
            with self.subTest(name):
                info, _ = self.pack(data, name)
                deflated = len(data) > 1 and name != "RANDOM.BIN"
                self.assertEqual(info.compress_type, zipfile.ZIP_DEFLATED if deflated else zipfile.ZIP_STORED)

    def test_edges(self):
        rng = random.Random(11)
        text = report(12, 6000, 77)
        cases = {
            "exactly 32 KiB": text[:32768],
            "exactly 64 KiB": text[:65536],
            "one window and a byte": text[:65537],
            "one byte repeated": b"a" * 100000,
            "short period": b"abc" * 50000,
            "incompressible then text": rng.randbytes(70000) + text[:70000],
            "text then incompressible": text[:70000] + rng.randbytes(70000),
        }
        for label, data in cases.items():
            with self.subTest(label):
                info, _ = self.pack(data)
                self.assertEqual(info.compress_type, zipfile.ZIP_DEFLATED)

    def test_longest_and_shortest_matches(self):
        info, stream = self.pack(b"a" * 100000)
        _, matches = trace(stream)
        self.assertIn(258, {length for length, _ in matches})
        # The fast levels take no matches of three; -9 does.
        _, matches = trace(self.pack(report(3, 4000, 5), options=("-9",))[1])
        self.assertIn(3, {length for length, _ in matches})

    def test_longest_distance(self):
        # Text over 16 letters around one piece of other bytes that comes
        # again exactly 32768 bytes later: only that distance matches it.
        rng = random.Random(12)
        data = bytearray(rng.choice(b"abcdefghijklmnop") for _ in range(40000))
        piece = bytes(rng.randrange(128, 256) for _ in range(300))
        data[1000:1300] = piece
        data[1000 + 32768:1300 + 32768] = piece
        _, stream = self.pack(bytes(data))
        _, matches = trace(stream)
        self.assertIn(32768, {distance for _, distance in matches})

    def test_incompressible_is_stored(self):
        data = random.Random(13).randbytes(100000)
        info, _ = self.pack(data)
        self.assertEqual((info.compress_type, info.compress_size), (zipfile.ZIP_STORED, len(data)))

    def test_empty_and_tiny_files_are_stored(self):
        for data in (b"", b"x", b"ab"):
            with self.subTest(data=data):
                info, _ = self.pack(data)
                self.assertEqual((info.compress_type, info.compress_size), (zipfile.ZIP_STORED, len(data)))

    def test_block_types_of_mixed_data(self):
        # Random bytes between texts are cheapest as stored blocks.
        rng = random.Random(14)
        text = report(6, 5000, 9)
        _, stream = self.pack(text + rng.randbytes(60000) + text)
        types, _ = trace(stream)
        self.assertIn(0, types)
        self.assertIn(2, types)


LEVELS = ["-%d" % level for level in range(1, 10)]


class Levels(DeflatedEntries):
    """Every level reads back, -1, -6 and -9 are ever smaller on text, and
    the length symbols are the ones RFC 1951 gives."""

    def test_corpus_and_edges_at_every_level(self):
        rng = random.Random(16)
        text = report(12, 6000, 78)
        edges = [("exactly 64 KiB", text[:65536]), ("one window and a byte", text[:65537]),
                 ("one byte repeated", b"a" * 100000), ("short period", b"abc" * 50000),
                 ("text then incompressible", text[:70000] + rng.randbytes(70000)), ("two bytes", b"ab")]
        sizes = {}
        for level in LEVELS:
            for name, data in list(corpus()) + edges:
                with self.subTest(level=level, file=name):
                    info, _ = self.pack(data, "DATA", options=(level,))
                    sizes[level, name] = info.compress_size
        for name in ("RPT10L.TXT", "BASH.1", "GPL3.TXT"):
            self.assertGreater(sizes["-1", name], sizes["-6", name], name)
            self.assertGreater(sizes["-6", name], sizes["-9", name], name)

    def test_smallest_level_never_larger_than_default(self):
        """On small files of every text kind, records whose rows copy long
        runs of earlier ones among them, and on runs of one byte."""
        seed = random.randrange(1 << 30)
        print("seed %d" % seed)
        rng = random.Random(seed)
        files = [("report", report(rng.randint(1, 4), rng.randint(500, 4000), rng.randrange(1000))),
                 ("csv", csv_file(rng.randrange(1000), rng.randint(20000, 120000))),
                 ("log", log_file(rng.randrange(1000), rng.randint(20000, 120000))),
                 ("one byte", bytes([rng.randrange(256)]) * rng.randint(1000, 70000))]
        for name, data in files:
            with self.subTest(file=name, seed=seed):
                default, _ = self.pack(data, "DATA", options=("-6",))
                smallest, _ = self.pack(data, "DATA", options=("-9",))
                self.assertLessEqual(smallest.compress_size, default.compress_size)

    def test_longest_match_is_symbol_285(self):
        for level in LEVELS:
            with self.subTest(level=level):
                _, stream = self.pack(b"a" * 100000, options=(level,))
                _, matches = trace(stream, with_symbols=True)
                longest = [symbol for length, _, symbol in matches if length == 258]
                self.assertTrue(longest)
                self.assertEqual(set(longest), {285})
                self.assertNotIn(284, {symbol for length, _, symbol in matches if length > 257})


class Options(Scratch):
    """The level options as zip users write them, and the variable ZIPMOVE."""

    DATA = report(10, 4000, 31)

    def entry_after(self, *words, env=None):
        write_bytes(self.path("REPORT"), self.DATA)
        code, out = self.run_zipmove(*words, env=env)
        self.assertEqual((code, out), (0, b""))
        self.assertFalse(os.path.exists(self.path("REPORT")))
        archive = self.path("pack.zip")
        info, _, stream = self.raw_entry(archive, "REPORT")
        self.assertEqual(zlib.decompress(stream, -15), self.DATA)
        os.remove(archive)
        return stream

    def test_forms_of_the_level(self):
        default = self.entry_after("-m", "pack", "REPORT")
        smallest = self.entry_after("-m", "-9", "pack", "REPORT")
        fastest = self.entry_after("-1", "-m", "pack", "REPORT")
        self.assertLess(len(smallest), len(default))
        self.assertLess(len(default), len(fastest))
        self.assertEqual(self.entry_after("-6", "-m", "pack", "REPORT"), default)
        for words in (["-m9"], ["-9m"], ["-M9"], ["-9", "-M"], ["-1", "-m", "-9"], ["-19m"]):
            with self.subTest(words=words):
                self.assertEqual(self.entry_after(*words, "pack", "REPORT"), smallest)

    def test_variable_read_before_the_command_line(self):
        smallest = self.entry_after("-m9", "pack", "REPORT")
        fastest = self.entry_after("-m1", "pack", "REPORT")
        cases = [({"ZIPMOVE": "-9"}, ["-m"], smallest), ({"ZIPMOVE": " -9  -m "}, [], smallest),
                 ({"ZIPMOVE": "-m9"}, [], smallest), ({"ZIPMOVE": "-9"}, ["-m1"], fastest),
                 ({"ZIPMOVE": ""}, ["-m1"], fastest), ({"zipmove": "-9", "ZIPMOVEX": "-9"}, ["-m1"], fastest)]
        for env, words, expected in cases:
            with self.subTest(env=env, words=words):
                self.assertEqual(self.entry_after(*words, "pack", "REPORT", env=env), expected)

    def test_unknown_options_and_bad_variable(self):
        write_bytes(self.path("f"), b"f")
        cases = [(["-0", "a", "f"], None), (["-", "a", "f"], None), (["-m7x", "a", "f"], None),
                 (["-9", "a"], None), (["-m", "a", "f"], {"ZIPMOVE": "-x"}),
                 (["-m", "a", "f"], {"ZIPMOVE": "a"}), (["-m", "a", "f"], {"ZIPMOVE": "-9 f"})]
        for words, env in cases:
            with self.subTest(words=words, env=env):
                code, out = self.run_zipmove(*words, env=env)
                self.assertEqual(code, 1)
                self.assertTrue(out.startswith(b"usage: zipmove "), out)
                self.assertEqual(out.count(b"\n"), 1, out)
                self.assertEqual(self.folder_listing(), {"f"})

    def test_help(self):
        write_bytes(self.path("f"), b"f")
        for words, env in ((["-h"], None), (["-H", "a", "f"], None), (["-m9h", "a", "f"], None), ([], {"ZIPMOVE": "-h"})):
            with self.subTest(words=words, env=env):
                code, out = self.run_zipmove(*words, env=env)
                self.assertEqual(code, 0)
                self.assertTrue(out.startswith(b"usage: zipmove [-m] [-1 ... -9] [-h] ARCHIVE FILE\r\n"), out)
                self.assertIn(b"ZIPMOVE", out)
                self.assertEqual(self.folder_listing(), {"f"})


class DeflateLarge(DeflatedEntries):
    """A file far beyond the window, deflated whole."""

    def test_twenty_mebibytes_of_reports(self):
        piece = report(40, 16384, 21)
        data = (piece * (20 * 1024 * 1024 // len(piece) + 1))[:20 * 1024 * 1024]
        info, _ = self.pack(data)
        self.assertLess(info.compress_size, len(data) // 4)


class Failures(Scratch):
    def assert_untouched(self, before):
        after = {name: read_bytes(self.path(name)) for name in self.folder_listing()}
        self.assertEqual(after, before)

    def snapshot(self):
        return {name: read_bytes(self.path(name)) for name in self.folder_listing()}

    def assert_one_line(self, out):
        self.assertTrue(out.endswith(b"\r\n"), out)
        self.assertEqual(out.count(b"\n"), 1, out)

    def test_usage(self):
        write_bytes(self.path("f"), b"f")
        for words in [[], ["-m"], ["-m", "a"], ["a"], ["-x", "a", "f"], ["-m", "a", "f", "g"],
                      ["-mx", "a", "f"], ["-m", "a", "dir/"], ["-m", "a" * 252, "f"]]:
            with self.subTest(words=words):
                code, out = self.run_zipmove(*words)
                self.assertEqual(code, 1)
                self.assertTrue(out.startswith(b"usage: "), out)
                self.assert_one_line(out)
                self.assertEqual(self.folder_listing(), {"f"})

    def lay_out_special(self, name, kind):
        """A FIFO with nobody at its other end, or the null device, under name."""
        if kind == "fifo":
            os.mkfifo(self.path(name))
        else:
            os.mknod(self.path(name), 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        return os.lstat(self.path(name)).st_mode

    def test_only_regular_files_are_read(self):
        # Refused at once, as a device name is on DOS: nothing is read from
        # it, waited on, written or made, and it stays as it was.
        cases = [("fifo", "file"), ("device", "file"), ("fifo", "archive"), ("device", "archive")]
        for kind, place in cases:
            with self.subTest(kind=kind, place=place):
                self.tearDown()
                self.setUp()
                write_bytes(self.path("report"), b"report")
                special = "SPECIAL" if place == "file" else "pack.zip"
                mode = self.lay_out_special(special, kind)
                words = ("-m", "pack", "SPECIAL") if place == "file" else ("-m", "pack", "report")
                code, out = self.run_zipmove(*words, timeout=30)
                if place == "file":
                    self.assertEqual((code, out), (2, b"zipmove: cannot read SPECIAL\r\n"))
                else:
                    self.assertEqual((code, out), (3, b"zipmove: not a usable ZIP archive: pack.zip: "
                                                      b"it cannot be read\r\n"))
                self.assertEqual(self.folder_listing(), {"report", special})
                self.assertEqual(os.lstat(self.path(special)).st_mode, mode)
                self.assertEqual(read_bytes(self.path("report")), b"report")

    def test_missing_file_leaves_archive(self):
        archive = self.path("pack.zip")
        self.make_zip(archive, {"a.txt": b"alpha"})
        before = self.snapshot()
        code, out = self.run_zipmove("-m", "pack", "nothere")
        self.assertEqual(code, 2)
        self.assert_one_line(out)
        self.assert_untouched(before)

    def test_missing_file_makes_no_archive(self):
        code, _ = self.run_zipmove("-m", "pack", "nothere")
        self.assertEqual(code, 2)
        self.assertEqual(self.folder_listing(), set())

    def damaged_archives(self):
        good = tempfile.mktemp(dir=self.root, suffix=".zip")
        self.make_zip(good, {"a.txt": b"alpha" * 100, "b.txt": b"bravo"})
        data = read_bytes(good)
        os.remove(good)
        central = data.rfind(b"PK\x01\x02")
        local_b = data.rfind(b"PK\x03\x04")
        return {
            "text file": b"this is not an archive\r\n" * 20,
            "empty file": b"",
            "cut short": data[:-10],
            "central record damaged": data[:central] + b"XX" + data[central + 2:],
            "local header damaged": data[:local_b] + b"XX" + data[local_b + 2:],
            "trailing garbage": data + b"garbage",
            "first half": data[:len(data) // 2],
        }

    def test_damaged_archive_left_as_it_was(self):
        for label, content in self.damaged_archives().items():
            with self.subTest(label):
                self.tearDown()
                self.setUp()
                write_bytes(self.path("pack.zip"), content)
                write_bytes(self.path("report"), b"report")
                before = self.snapshot()
                code, out = self.run_zipmove("-m", "pack", "report")
                self.assertEqual(code, 3)
                self.assert_one_line(out)
                self.assert_untouched(before)

    def test_read_only_archive_is_not_replaced(self):
        archive = self.path("pack.zip")
        self.make_zip(archive, {"a.txt": b"alpha"})
        os.chmod(archive, 0o444)
        write_bytes(self.path("report"), b"report")
        before = self.snapshot()
        code, out = self.run_zipmove("-m", "pack", "report")
        self.assertEqual(code, 5)
        self.assert_one_line(out)
        self.assert_untouched(before)

    def test_read_only_file_is_stored_but_kept(self):
        write_bytes(self.path("report"), b"report")
        os.chmod(self.path("report"), 0o444)
        code, out = self.run_zipmove("-m", "pack", "report")
        self.assertEqual(code, 6)
        self.assert_one_line(out)
        self.assertEqual(read_bytes(self.path("report")), b"report")
        self.assertEqual(self.unzip_member(self.path("pack.zip"), "report"), b"report")


class ChangedFile(Scratch):
    """A file that changes between zipmove's first read (its size and CRC)
    and its second (the bytes that go into the archive), rewritten in its
    middle or grown: zipmove ends with 2 and one line, the file is kept as
    it now is, and the archive is as it was, with no temporary beside it."""

    CONTENTS = {
        "deflated": b"rivi raportista\r\n" * 20000,
        "stored": random.Random(22).randbytes(200000),
    }

    def test_a_file_changed_between_the_two_reads_is_kept_out(self):
        for (label, content), mode in [(item, mode) for item in self.CONTENTS.items() for mode in ("change", "grow")]:
            with self.subTest(content=label, mode=mode):
                self.tearDown()
                self.setUp()
                self.make_zip(self.path("pack.zip"), {"a.txt": b"alpha"})
                write_bytes(self.path("report"), content)
                archive = read_bytes(self.path("pack.zip"))
                code, out = self.run_zipmove("-m", "pack", "report", env={
                    "LD_PRELOAD": REWRITE_SHIM, "REWRITE_FILE": self.path("report"), "REWRITE_MODE": mode})
                self.assertEqual(code, 2, out)
                self.assertTrue(out.endswith(b"\r\n") and out.count(b"\n") == 1, out)
                self.assertEqual(self.folder_listing(), {"pack.zip", "report"})
                self.assertEqual(read_bytes(self.path("pack.zip")), archive)
                now = read_bytes(self.path("report"))
                self.assertNotEqual(now, content, "the file was not rewritten between the reads")
                if mode == "grow":
                    self.assertTrue(now.startswith(content))
                else:
                    self.assertEqual(len(now), len(content))


class InjectedFaults(Scratch):
    """Fails each DOS call of a run in turn. The run then either succeeds,
    or leaves archive and file as they were, or (only once the old archive is
    deleted) leaves the whole new archive under its temporary name."""

    OLD = {"a.txt": b"alpha " * 3000, "REPORT": b"old report"}
    NEW = b"new report " * 1000

    def lay_out(self):
        self.make_zip(self.path("pack.zip"), self.OLD)
        write_bytes(self.path("report"), self.NEW)
        return self.snapshot()

    def snapshot(self):
        return {name: read_bytes(self.path(name)) for name in self.folder_listing()}

    def run_failing(self, call):
        env = {"REQSRV_FAIL_AT": str(call), "REQSRV_FAIL_CODE": "5",
               "REQSRV_CALL_LOG": os.path.join(tempfile.gettempdir(), "zipmove-calls-%d" % os.getpid())}
        code, out = self.run_zipmove("-m", "pack", "report", program=FAULTS, env=env)
        with open(env["REQSRV_CALL_LOG"]) as log:
            calls = log.read().splitlines()
        os.remove(env["REQSRV_CALL_LOG"])
        return code, out, calls

    def assert_new_archive(self, archive):
        self.assert_unzip_accepts(archive)
        self.assertEqual(self.names_in(archive), ["a.txt", "report"])
        self.assertEqual(self.unzip_member(archive, "a.txt"), self.OLD["a.txt"])
        self.assertEqual(self.unzip_member(archive, "report"), self.NEW)

    def assert_turn_taken_over(self, left, calls, call):
        """Only a failure in giving the turn back may leave it: the next
        run takes it over at once, its holder gone, and gives it back."""
        self.assertEqual({name for name in left if not name.startswith("!TURN/")}, {"pack.zip"})
        given_back = [i for i, line in enumerate(calls, 1) if line.split("\t")[1] == "delete"
                      and line.split("\t")[2] == "report"]
        self.assertTrue(given_back and call > given_back[0], (call, calls[call - 1]))
        write_bytes(self.path("next"), b"next")
        done = subprocess.run([ZIPMOVE, "-m", "pack", "next"], cwd=self.root, capture_output=True, timeout=120,
                              env={"REQSRV_DRIVES": "C=" + self.root, "REQSRV_TURN_AGE": "1"})
        self.assertEqual(done.returncode, 0, done.stdout)
        if "!TURN/WHO" in left:
            self.assertIn(b"Taking over the dead turn", done.stderr)
        self.assertEqual(self.folder_listing(), {"pack.zip"})
        self.assertFalse(os.path.lexists(self.path("!TURN")))
        self.assertEqual(sorted(self.names_in(self.path("pack.zip"))), ["a.txt", "next", "report"])
        os.remove(self.path("pack.zip"))
        self.make_zip(self.path("pack.zip"), {"a.txt": self.OLD["a.txt"], "report": self.NEW})

    def test_every_failing_call(self):
        if FAULTS is None:
            self.skipTest("needs the fault-injecting build")
        self.lay_out()
        code, _, calls = self.run_failing(0)
        self.assertEqual(code, 0)
        self.assertGreater(len(calls), 10)
        outcomes = set()
        for call in range(1, len(calls) + 1):
            with self.subTest(call=calls[call - 1]):
                self.tearDown()
                self.setUp()
                before = self.lay_out()
                code, out, _ = self.run_failing(call)
                outcomes.add(code)
                left = self.folder_listing()
                if code == 0 and (left != {"pack.zip"} or os.path.lexists(self.path("!TURN"))):
                    self.assert_turn_taken_over(left, calls, call)
                    left = self.folder_listing()
                if code == 0:
                    self.assertEqual(left, {"pack.zip"})
                    self.assert_new_archive(self.path("pack.zip"))
                elif code == 6:
                    self.assertEqual(left, {"pack.zip", "report"})
                    self.assert_new_archive(self.path("pack.zip"))
                elif code == 5 and b"left as" in out:
                    self.assertEqual(left, {"pack.$$$", "report"})
                    self.assert_new_archive(self.path("pack.$$$"))
                else:
                    self.assertEqual(self.snapshot(), before)
                if code != 0:
                    self.assertTrue(out.endswith(b"\r\n") and out.count(b"\n") == 1, out)
        self.assertTrue({2, 3, 4, 5, 6, 7} <= outcomes, outcomes)

    def test_commits_before_rename_and_erase(self):
        """The new archive and its folder are committed to the disk before
        the rename, and the folder again before the file is erased. A commit
        that fails before the rename leaves archive and file as they were
        (4); the one behind it keeps the file beside the new archive (6)."""
        if FAULTS is None:
            self.skipTest("needs the fault-injecting build")
        self.lay_out()
        _, _, calls = self.run_failing(0)
        names = [line.split("\t")[1] for line in calls]
        commits = [number for number, name in enumerate(names, 1) if name.startswith("commit")]
        self.assertEqual([names[number - 1] for number in commits], ["commit", "commit folder", "commit folder"])
        replace = names.index("replace") + 1
        erase = len(names) - names[::-1].index("delete")
        self.assertLess(commits[1], replace)
        self.assertLess(replace, commits[2])
        self.assertLess(commits[2], erase)
        for call, wanted, said in [(commits[0], 4, b"cannot write"), (commits[1], 4, b"cannot write"),
                                   (commits[2], 6, b"not yet safe on the disk")]:
            with self.subTest(call=names[call - 1], number=call):
                self.tearDown()
                self.setUp()
                before = self.lay_out()
                code, out, _ = self.run_failing(call)
                self.assertEqual(code, wanted)
                self.assertIn(said, out)
                self.assertTrue(out.endswith(b"\r\n") and out.count(b"\n") == 1, out)
                if wanted == 4:
                    self.assertEqual(self.snapshot(), before)
                else:
                    self.assertEqual(self.folder_listing(), {"pack.zip", "report"})
                    self.assertEqual(read_bytes(self.path("report")), self.NEW)
                    self.assert_new_archive(self.path("pack.zip"))


class InjectedFaultsStored(InjectedFaults):
    """The same with a file that deflating would not make smaller: the
    deflated data written so far is overwritten by the stored bytes."""

    NEW = random.Random(15).randbytes(30000)


def main():
    global ZIPMOVE, FAULTS, REWRITE_SHIM
    parser = argparse.ArgumentParser()
    parser.add_argument("--zipmove", required=True)
    parser.add_argument("--faults")
    parser.add_argument("--rewrite-shim")
    args, rest = parser.parse_known_args()
    ZIPMOVE = os.path.abspath(args.zipmove)
    FAULTS = os.path.abspath(args.faults) if args.faults else None
    REWRITE_SHIM = os.path.abspath(args.rewrite_shim) if args.rewrite_shim else None
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)


if __name__ == "__main__":
    main()
