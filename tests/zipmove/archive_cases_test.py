#!/usr/bin/env python3
"""zipmove and the archives it is given: the archive named as the file in
another spelling, entries with data descriptors of every form kept byte for
byte, an end record only where its directory reads back whole, dates DOS
cannot hold, and a message that says what is wrong."""

import os
import random
import struct
import subprocess
import sys
import time
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import zipmove_test  # noqa: E402
from zipmove_test import Scratch, read_bytes, write_bytes  # noqa: E402


def entry_spans(archive):
    """Each entry's bytes from its local header up to the next entry, or to
    the central directory after the last."""
    with zipfile.ZipFile(archive) as z:
        infos = sorted(z.infolist(), key=lambda info: info.header_offset)
        directory = z.start_dir
    raw = read_bytes(archive)
    ends = [info.header_offset for info in infos[1:]] + [directory]
    return {info.filename: raw[info.header_offset:end] for info, end in zip(infos, ends)}


def last_entry(raw):
    """The name and data of the last entry the central directory lists,
    read by hand: the end record is the one whose comment reaches the end."""
    end = next(place for place in range(len(raw) - 22, -1, -1)
               if raw[place:place + 4] == b"PK\x05\x06" and place + 22 + struct.unpack("<H", raw[place + 20:place + 22])[0] == len(raw))
    count, _, place = struct.unpack("<HII", raw[end + 10:end + 20])
    for _ in range(count):
        fields = struct.unpack("<IHHHHHHIIIHHHHHII", raw[place:place + 46])
        name = raw[place + 46:place + 46 + fields[10]]
        record = fields
        place += 46 + fields[10] + fields[11] + fields[12]
    method, compressed, offset = record[4], record[8], record[16]
    start = offset + 30 + sum(struct.unpack("<HH", raw[offset + 26:offset + 30]))
    data = raw[start:start + compressed]
    return name, zlib.decompress(data, -15) if method == 8 else data


def local_header(name, flags, crc, sizes, extra=b""):
    return struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, flags, 0, 0, 0x21, crc, sizes, sizes, len(name),
                       len(extra)) + name + extra


def central_record(name, flags, crc, size, offset):
    return struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, flags, 0, 0, 0x21, crc, size, size, len(name),
                       0, 0, 0, 0, 0x20, offset) + name


def end_record(entries, size, offset, comment=b""):
    return struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, entries, entries, size, offset, len(comment)) + comment


def archive_of(entries, comment=b""):
    """A stored archive built by hand: entries are (name, data, descriptor
    form), the form one of None, "12", "16", "20", "24" (bytes, with the
    signature in 16 and 24, 8-byte sizes in 20 and 24)."""
    body = b""
    directory = b""
    for name, data, form in entries:
        crc = zlib.crc32(data)
        offset = len(body)
        if form is None:
            body += local_header(name, 0, crc, len(data)) + data
        else:
            wide = form in ("20", "24")
            # A ZIP64 extra field in the local header is what calls for the
            # wide sizes; the sizes themselves then stand in the descriptor.
            extra = struct.pack("<HHQQ", 1, 16, 0, 0) if wide else b""
            body += local_header(name, 8, 0, 0, extra) + data
            signature = struct.pack("<I", 0x08074B50) if form in ("16", "24") else b""
            sizes = struct.pack("<QQ" if wide else "<II", len(data), len(data))
            body += signature + struct.pack("<I", crc) + sizes
        directory += central_record(name, 8 if form else 0, crc, len(data), offset)
    return body + directory + end_record(len(entries), len(directory), len(body), comment)


def shifted(raw, amount):
    """An archive of archive_of with every offset moved on by amount, for
    that many bytes put in front of it."""
    end = len(raw) - 22
    count, size, directory = struct.unpack("<HII", raw[end + 10:end + 20])
    out = bytearray(raw)
    place = directory
    for _ in range(count):
        offset = struct.unpack("<I", raw[place + 42:place + 46])[0]
        out[place + 42:place + 46] = struct.pack("<I", offset + amount)
        place += 46 + sum(struct.unpack("<HHH", raw[place + 28:place + 34]))
    out[end + 16:end + 20] = struct.pack("<I", directory + amount)
    return bytes(out)


class Identity(Scratch):
    """The archive is the file, spelled otherwise: nothing changes."""

    # archive word, file word
    SPELLINGS = [
        ("./F.ZIP", "F.ZIP"),
        (".\\F.ZIP", "F.ZIP"),
        ("C:F.ZIP", "F.ZIP"),
        ("sub\\..\\F.ZIP", "F.ZIP"),
        ("sub/../F.ZIP", "./F.ZIP"),
        ("./F", "F.zip"),
        ("f.zip", "F.ZIP"),
        ("C:\\F.ZIP", "F.ZIP"),
        ("LINKED.ZIP", "F.ZIP"),
        ("HARD.ZIP", "F.ZIP"),
        ("F.ZIP", "HARD.ZIP"),
    ]

    def lay_out(self):
        os.makedirs(self.path("sub"))
        write_bytes(self.path("r1"), b"first")
        self.assertEqual(self.run_zipmove("-m", "F.ZIP", "r1")[0], 0)
        os.symlink("F.ZIP", self.path("LINKED.ZIP"))
        os.link(self.path("F.ZIP"), self.path("HARD.ZIP"))
        return read_bytes(self.path("F.ZIP"))

    def test_spellings_of_one_file(self):
        for archive_word, file_word in self.SPELLINGS:
            with self.subTest(archive=archive_word, file=file_word):
                self.tearDown()
                self.setUp()
                before = self.lay_out()
                code, out = self.run_zipmove("-m", archive_word, file_word)
                self.assertEqual(code, 1)
                shown = archive_word if "." in os.path.basename(archive_word.replace("\\", "/")) else \
                    archive_word + ".zip"
                self.assertEqual(out, b"zipmove: the archive is the file itself: " + shown.encode() + b"\r\n")
                self.assertEqual(read_bytes(self.path("F.ZIP")), before)
                self.assertEqual(self.folder_listing(), {"F.ZIP", "LINKED.ZIP", "HARD.ZIP"})

    def test_names_alike_files_apart(self):
        # The same text, but one name does not exist: zipmove goes on.
        write_bytes(self.path("F"), b"plain")
        self.assertEqual(self.run_zipmove("-m", "./F", "F"), (0, b""))
        self.assertEqual(self.unzip_member(self.path("F.zip"), "F"), b"plain")
        code, out = self.run_zipmove("-m", "G.zip", "g.zip")
        self.assertEqual((code, out), (2, b"zipmove: cannot read g.zip\r\n"))
        self.assertEqual(self.folder_listing(), {"F.zip"})


class Descriptors(Scratch):
    """Kept entries are copied as they stand, descriptors of every form
    included."""

    def check_kept(self, archive, before, replaced=()):
        write_bytes(self.path("new"), b"new entry " * 300)
        self.assertEqual(self.run_zipmove("-m", "pack", "new"), (0, b""))
        self.assert_unzip_accepts(archive)
        after = entry_spans(archive)
        for name, span in before.items():
            if name not in replaced:
                self.assertEqual(after[name], span, name)
        self.assertEqual(self.unzip_member(archive, "new"), b"new entry " * 300)

    def test_made_by_zip_with_descriptors(self):
        members = {"a.txt": b"alpha " * 2000, "b.bin": bytes(range(256)) * 20, "c": b""}
        for options in (("-fd",), ("-fd", "-0")):
            with self.subTest(options=options):
                self.tearDown()
                self.setUp()
                archive = self.path("pack.zip")
                self.make_zip(archive, members, options)
                self.check_kept(archive, entry_spans(archive))

    def test_every_descriptor_form(self):
        archive = self.path("pack.zip")
        entries = [(b"plain", b"no descriptor", None), (b"short", b"twelve bytes", "12"),
                   (b"signed", b"sixteen bytes", "16"), (b"wide", b"twenty bytes" * 9, "20"),
                   (b"widesigned", b"twenty-four", "24"), (b"last", b"after them", None)]
        write_bytes(archive, archive_of(entries))
        self.assert_unzip_accepts(archive)
        before = entry_spans(archive)
        self.assertEqual(len(before["wide"]), 30 + 4 + 20 + 108 + 20)
        self.check_kept(archive, before)
        for name, data, _ in entries:
            self.assertEqual(self.unzip_member(archive, name.decode()), data)

    def test_bytes_before_the_first_entry_are_kept(self):
        # A self-extracting program in front of the entries, its archive's
        # offsets counted from the start of the file (as zip -A leaves
        # them): it stays in front, and every offset still counts it.
        stub = b"MZ" + random.Random(7).randbytes(3000)
        for made_by in ("zip -A", "hand"):
            with self.subTest(made_by=made_by):
                self.tearDown()
                self.setUp()
                archive = self.path("pack.zip")
                if made_by == "hand":
                    plain = archive_of([(b"a.txt", b"alpha", None), (b"new", b"old new", "16"), (b"c", b"gamma", None)])
                    write_bytes(archive, stub + shifted(plain, len(stub)))
                else:
                    self.make_zip(self.path("plain.zip"), {"a.txt": b"alpha " * 500, "new": b"old", "c": b"gamma"})
                    write_bytes(archive, stub + read_bytes(self.path("plain.zip")))
                    os.remove(self.path("plain.zip"))
                    subprocess.run(["/usr/bin/zip", "-qA", archive], check=True)
                self.assert_unzip_accepts(archive)
                before = entry_spans(archive)
                self.check_kept(archive, before, replaced=("new",))
                raw = read_bytes(archive)
                self.assertEqual(raw[:len(stub)], stub)
                with zipfile.ZipFile(archive) as z:
                    self.assertEqual(z.namelist(), ["a.txt", "c", "new"])
                    self.assertEqual(min(info.header_offset for info in z.infolist()), len(stub))
                    self.assertIsNone(z.testzip())

    def test_offsets_that_do_not_count_the_leading_bytes_are_refused(self):
        raw = b"MZ" + bytes(500) + archive_of([(b"a.txt", b"alpha", None)])
        write_bytes(self.path("pack.zip"), raw)
        write_bytes(self.path("report"), b"report")
        code, out = self.run_zipmove("-m", "pack", "report")
        self.assertEqual((code, out), (3, b"zipmove: not a usable ZIP archive: pack.zip: "
                                          b"its central directory is damaged\r\n"))
        self.assertEqual(read_bytes(self.path("pack.zip")), raw)
        self.assertEqual(self.folder_listing(), {"pack.zip", "report"})

    def test_directory_out_of_order(self):
        # The central records list the entries in another order than they
        # stand in: each still runs up to the entry after it.
        archive = self.path("pack.zip")
        entries = [(b"one", b"first data", "24"), (b"two", b"second data", "12"), (b"three", b"third", "16")]
        raw = archive_of(entries)
        directory = struct.unpack("<I", raw[-6:-2])[0]
        records = raw[directory:-22]
        lengths = [46 + 3, 46 + 3, 46 + 5]
        parts = [records[:49], records[49:98], records[98:]]
        self.assertEqual([len(part) for part in parts], lengths)
        write_bytes(archive, raw[:directory] + parts[2] + parts[0] + parts[1] + raw[-22:])
        self.assert_unzip_accepts(archive)
        self.check_kept(archive, entry_spans(archive))


class EndRecords(Scratch):
    OLD = {"a.txt": b"alpha " * 100, "b.txt": b"bravo"}

    def test_comment_holding_an_end_record(self):
        archive = self.path("pack.zip")
        self.make_zip(archive, self.OLD)
        good = read_bytes(archive)
        # An empty archive's end record (its directory, of no records, just
        # before it), and one naming a directory that is not there, at the
        # end of the comment.
        quote = b"quoted: "
        fakes = {"empty": end_record(0, 0, len(good) + len(quote)),
                 "elsewhere": end_record(1, 46, len(good) + len(quote) - 46)}
        for label, fake in fakes.items():
            with self.subTest(label):
                comment = quote + fake
                write_bytes(archive, good[:-2] + struct.pack("<H", len(comment)) + comment)
                write_bytes(self.path("report"), b"new")
                self.assertEqual(self.run_zipmove("-m", "pack", "report"), (0, b""))
                # The readers take the quoted record for the end record as
                # well: they read the archive without its comment.
                raw = read_bytes(archive)
                self.assertEqual(raw[-len(comment) - 2:], struct.pack("<H", len(comment)) + comment)
                bare = self.path("bare.zip")
                write_bytes(bare, raw[:-len(comment) - 2] + b"\0\0")
                self.assert_unzip_accepts(bare)
                self.assertEqual(self.names_in(bare), ["a.txt", "b.txt", "report"])
                self.assertEqual(self.unzip_member(bare, "a.txt"), self.OLD["a.txt"])
                os.remove(bare)

    def refused(self):
        good = archive_of([(b"a.txt", b"alpha", None), (b"b.txt", b"bravo", "16")])
        directory = struct.unpack("<I", good[-6:-2])[0]
        end = len(good) - 22
        local_b = good.rfind(b"PK\x03\x04")

        def end_with(field, value, size="<H"):
            return good[:end + field] + struct.pack(size, value) + good[end + field + struct.calcsize(size):]

        return [
            ("not an archive", b"this is not an archive\r\n" * 20, "no end record"),
            ("empty file", b"", "no end record"),
            ("cut short", good[:-10], "no end record"),
            ("trailing bytes", good + b"garbage", "no end record"),
            ("one entry more", end_with(8, 3)[:end + 10] + struct.pack("<H", 3) + good[end + 12:],
             "its central directory is damaged"),
            ("one entry fewer", end_with(8, 1)[:end + 10] + struct.pack("<H", 1) + good[end + 12:],
             "its central directory is damaged"),
            ("directory size", end_with(12, directory + 1, "<I"), "its central directory is damaged"),
            ("record signature", good[:directory] + b"XX" + good[directory + 2:],
             "its central directory is damaged"),
            ("local header", good[:local_b] + b"XX" + good[local_b + 2:], "an entry is damaged"),
            ("several disks", end_with(4, 1), "it spans several disks"),
            ("ZIP64 count", end_with(8, 0xFFFF)[:end + 10] + struct.pack("<H", 0xFFFF) + good[end + 12:],
             "it needs ZIP64 records"),
        ]

    def test_refused_unchanged_with_the_reason(self):
        for label, content, reason in self.refused():
            with self.subTest(label):
                self.tearDown()
                self.setUp()
                write_bytes(self.path("pack.zip"), content)
                write_bytes(self.path("report"), b"report")
                code, out = self.run_zipmove("-m", "pack", "report")
                self.assertEqual(out, b"zipmove: not a usable ZIP archive: pack.zip: " + reason.encode() + b"\r\n")
                self.assertEqual(code, 3)
                self.assertEqual(read_bytes(self.path("pack.zip")), content)
                self.assertEqual(self.folder_listing(), {"pack.zip", "report"})


class RandomDamage(Scratch):
    """Archives damaged at random in their records: each run either stores
    the file, whose entry then reads back, or leaves everything as it was
    with a documented code and one line. The seeds are printed."""

    def structure_places(self, raw):
        """The places of the records' fixed parts, where damage counts."""
        places = []
        for signature, size in ((b"PK\x03\x04", 30), (b"PK\x01\x02", 46), (b"PK\x05\x06", 22),
                                (b"PK\x07\x08", 24)):
            at = raw.find(signature)
            while at >= 0:
                places.extend(range(at, min(at + size, len(raw))))
                at = raw.find(signature, at + 1)
        return places

    def test_random_damage(self):
        good = archive_of([(b"a.txt", b"alpha" * 20, None), (b"b.txt", b"bravo", "16"), (b"c", b"", "24"),
                           (b"d.txt", b"delta", "12")], comment=b"a comment")
        places = self.structure_places(good)
        for seed in (1, random.SystemRandom().randrange(1 << 32)):
            print("random damage: seed %d" % seed, flush=True)
            rng = random.Random(seed)
            for attempt in range(100):
                damaged = bytearray(good)
                for _ in range(rng.randrange(1, 4)):
                    damaged[rng.choice(places)] = rng.randrange(256)
                if rng.random() < 0.2:
                    damaged = damaged[:rng.randrange(len(damaged))]
                with self.subTest(seed=seed, attempt=attempt):
                    self.tearDown()
                    self.setUp()
                    write_bytes(self.path("pack.zip"), bytes(damaged))
                    write_bytes(self.path("report"), b"the report")
                    code, out = self.run_zipmove("-m", "pack", "report")
                    if code == 0:
                        # Kept records are copied as they were, damage and
                        # all: only the new entry is read back.
                        self.assertEqual(self.folder_listing(), {"pack.zip"})
                        self.assertEqual(last_entry(read_bytes(self.path("pack.zip"))), (b"report", b"the report"))
                    else:
                        self.assertIn(code, (3, 4))
                        self.assertTrue(out.startswith(b"zipmove: ") and out.endswith(b"\r\n"), out)
                        self.assertEqual(out.count(b"\n"), 1, out)
                        self.assertEqual(read_bytes(self.path("pack.zip")), bytes(damaged))
                        self.assertEqual(self.folder_listing(), {"pack.zip", "report"})


class Limits(Scratch):
    def many_entries(self, count):
        body = bytearray()
        directory = bytearray()
        for number in range(count):
            name = b"e%05d" % number
            directory += central_record(name, 0, 0, 0, len(body))
            body += local_header(name, 0, 0, 0)
        return bytes(body + directory + end_record(count, len(directory), len(body)))

    def test_entry_count(self):
        write_bytes(self.path("report"), b"report")
        write_bytes(self.path("full.zip"), self.many_entries(65534))
        before = read_bytes(self.path("full.zip"))
        code, out = self.run_zipmove("-m", "full", "report")
        self.assertEqual((code, out), (4, b"zipmove: too many entries (65,535 with the new one): full.zip\r\n"))
        self.assertEqual(read_bytes(self.path("full.zip")), before)
        self.assertEqual(self.folder_listing(), {"full.zip", "report"})
        write_bytes(self.path("room.zip"), self.many_entries(65533))
        self.assertEqual(self.run_zipmove("-m", "room", "report"), (0, b""))
        with zipfile.ZipFile(self.path("room.zip")) as z:
            self.assertEqual(len(z.infolist()), 65534)
            self.assertEqual(z.read("report"), b"report")

    def test_file_too_large(self):
        # Files without data blocks: nothing is read of them.
        for size in (2 ** 31, 2 ** 32, 2 ** 32 + 10):
            with self.subTest(size=size):
                with open(self.path("huge"), "wb") as f:
                    f.truncate(size)
                code, out = self.run_zipmove("-m", "pack", "huge")
                self.assertEqual((code, out), (2, b"zipmove: too large (2 GiB or more): huge\r\n"))
                self.assertEqual(self.folder_listing(), {"huge"})

    def test_dates_outside_dos_are_clamped(self):
        cases = [((2110, 6, 7, 8, 9, 10), (2107, 12, 31, 23, 59, 58)),
                 ((2107, 12, 31, 23, 59, 59), (2107, 12, 31, 23, 59, 58)),
                 ((1975, 6, 7, 8, 9, 10), (1980, 1, 1, 0, 0, 0)),
                 ((1980, 1, 1, 0, 0, 1), (1980, 1, 1, 0, 0, 0))]
        for number, (stamp, shown) in enumerate(cases):
            name = "r%d" % number
            write_bytes(self.path(name), b"dated")
            moment = time.mktime(stamp + (0, 0, -1))
            os.utime(self.path(name), (moment, moment))
            self.assertEqual(self.run_zipmove("-m", "pack", name), (0, b""))
        archive = self.path("pack.zip")
        with zipfile.ZipFile(archive) as z:
            self.assertEqual([info.date_time for info in z.infolist()], [shown for _, shown in cases])
        listing = subprocess.run(["/usr/bin/unzip", "-l", archive], capture_output=True, check=True).stdout
        self.assertEqual(listing.count(b"2107-12-31 23:59"), 2)
        self.assertEqual(listing.count(b"1980-01-01 00:00"), 2)


def main():
    zipmove_test.main()


if __name__ == "__main__":
    main()
