#!/usr/bin/env python3
"""The compression corpus: files that a fresh clone makes without the
network, named as DOS names them (8.3). Message reports made from the
benchmark's message text, the licence texts and a few manual pages that
Debian ships (with CR LF line ends), a long run of one repeated line,
random bytes, an empty file and a one-byte file; and, for the wider table
only (wide_corpus), a 2 MB CSV and a 2 MB log, made from seeded random
choices, whose rows repeat long runs of bytes with small changes.

Usage: compression_corpus.py FOLDER   (writes the files into FOLDER)
"""

import gzip
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from run_bench import line_pool, message_bytes  # noqa: E402

LICENCES = (
    ("GPL3.TXT", "GPL-3"), ("GPL2.TXT", "GPL-2"), ("LGPL21.TXT", "LGPL-2.1"),
    ("APACHE2.TXT", "Apache-2.0"), ("ARTISTIC.TXT", "Artistic"), ("MPL2.TXT", "MPL-2.0"),
)
LICENCE_FOLDER = "/usr/share/common-licenses"
MANUAL_PAGES = (
    ("BASH.1", "man1/bash.1.gz"), ("FIND.1", "man1/find.1.gz"), ("TAR.1", "man1/tar.1.gz"),
    ("DPKG.1", "man1/dpkg.1.gz"),
)
MANUAL_FOLDER = "/usr/share/man"
# Messages per report and the size of each, as the benchmark's stores hold them.
REPORTS = (("RPT01.TXT", 1, 4096), ("RPT10.TXT", 10, 4096), ("RPT40.TXT", 40, 1500),
           ("RPT10L.TXT", 10, 65536))
HYPHENS = b"-" * 28


def report(messages, size, seed):
    """A report as the server writes it: each message without its "R:" lines
    between its header and closing lines."""
    pool = line_pool(seed)
    rng = random.Random(seed + 1)
    parts = []
    for index in range(messages):
        number = b"%06d" % rng.randint(1, 999999)
        body = message_bytes(pool, rng, size)
        kept = [line for line in body.split(b"\r\n")[:-1] if not line.startswith(b"R:")]
        parts.append(b"----- Viesti: #" + number + b" ------\r\n")
        parts.extend(line + b"\r\n" for line in kept)
        parts.append(HYPHENS + b"\r\n\r\n\r\n\r\n")
    return b"".join(parts)


def with_crlf(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def corpus():
    """(name, bytes) of every file; texts first, then the edge cases."""
    files = []
    for index, (name, messages, size) in enumerate(REPORTS):
        files.append((name, report(messages, size, 1000 + index)))
    for name, source in LICENCES:
        path = os.path.join(LICENCE_FOLDER, source)
        if os.path.exists(path):
            with open(path, "rb") as f:
                files.append((name, with_crlf(f.read())))
    for name, source in MANUAL_PAGES:
        path = os.path.join(MANUAL_FOLDER, source)
        if os.path.exists(path):
            with gzip.open(path, "rb") as f:
                files.append((name, f.read()))
    line = b"Viestiverkon uutiset: tapaaminen kerhohuoneella torstaina klo 18.\r\n"
    files.append(("REPEAT.TXT", line * (200000 // len(line))))
    files.append(("RANDOM.BIN", random.Random(5).randbytes(100000)))
    files.append(("EMPTY.TXT", b""))
    files.append(("ONE.TXT", b"x"))
    return files


# Rows of a store's accounting export: fixed columns, most fields drawn
# from a few values, so that each row repeats much of one nearby.
CSV_SIZE = 2000000
LOG_SIZE = 2000000
TOWNS = (b"Helsinki", b"Espoo", b"Tampere", b"Vantaa", b"Oulu", b"Turku", b"Jyvaskyla", b"Lahti")
KINDS = (b"viesti", b"tiedosto", b"haku", b"vastaus")
NOTES = (b"\"Viikkopostit, alue 2, pakattu yoajossa\"", b"\"Tiedostopyynto kerhon koneelta, odottaa vuoroa\"",
         b"\"Uutiskirje jasenille; lahetetty kaikille solmuille\"", b"\"Hakupyynto, vastaus lahetetty seuraavassa istunnossa\"",
         b"\"\"", b"\"\"")
NODES = (b"2:220/1", b"2:220/14", b"2:221/3", b"2:222/100", b"2:228/7")


def csv_file(seed, size):
    """Each row copies one of the last few hundred with a field or two
    changed, as an export of similar records does."""
    rng = random.Random(seed)
    header = b"id,date,time,node,town,kind,bytes,status,user,note\r\n"
    rows = [header]
    total = len(header)
    recent = []
    number = 100000
    while total < size:
        number += rng.randint(1, 3)
        if recent and rng.random() < 0.85:
            fields = list(rng.choice(recent[-300:]))
            for _ in range(rng.randint(1, 2)):
                at = rng.randint(1, 8)
                fields[at] = new_fields(rng)[at]
        else:
            fields = new_fields(rng)
        recent.append(fields)
        row = b"%d," % number + b",".join(fields[1:]) + b"\r\n"
        rows.append(row)
        total += len(row)
    return b"".join(rows)[:size]


def new_fields(rng):
    return [b"", b"2026-%02d-%02d" % (rng.randint(1, 12), rng.randint(1, 28)),
            b"%02d:%02d:%02d" % (rng.randint(0, 23), rng.randint(0, 59), rng.randint(0, 59)),
            rng.choice(NODES), rng.choice(TOWNS), rng.choice(KINDS),
            b"%d" % (rng.choice((512, 1024, 4096)) if rng.random() < 0.7 else rng.randint(1, 99999)),
            b"ok" if rng.random() < 0.9 else b"retry", b"user%03d" % rng.randint(1, 40), rng.choice(NOTES)]


def log_file(seed, size):
    """A server's log: time-stamped lines of a few kinds, LF ends."""
    rng = random.Random(seed)
    lines = []
    total = 0
    second = 0
    while total < size:
        second += rng.randint(0, 5)
        stamp = b"2026-01-%02d %02d:%02d:%02d" % (1 + second // 86400 % 28, second // 3600 % 24,
                                                   second // 60 % 60, second % 60)
        kind = rng.random()
        if kind < 0.5:
            line = b"%s reqsrv[%d]: served message #%06d to %s (%d bytes)\n" % (
                stamp, rng.randint(300, 310), rng.randint(1, 999999), rng.choice(NODES), rng.randint(100, 65536))
        elif kind < 0.8:
            line = b"%s reqsrv[%d]: request from %s: %d numbers, %d found\n" % (
                stamp, rng.randint(300, 310), rng.choice(NODES), rng.randint(1, 40), rng.randint(0, 40))
        elif kind < 0.95:
            line = b"%s zipmove[%d]: packed C:\\OUT\\%s.ZIP, %d entries\n" % (
                stamp, rng.randint(400, 999), rng.choice(TOWNS).upper()[:8], rng.randint(1, 300))
        else:
            line = b"%s mailer[%d]: session with %s ended: %s\n" % (
                stamp, rng.randint(100, 200), rng.choice(NODES), rng.choice((b"ok", b"timeout", b"busy")))
        lines.append(line)
        total += len(line)
    return b"".join(lines)[:size]


def wide_corpus():
    """(name, bytes) of the wider table's extra files."""
    return [("ACCOUNTS.CSV", csv_file(7, CSV_SIZE)), ("SERVER.LOG", log_file(8, LOG_SIZE))]


# Which corpus files are text, where zipmove must be no larger than zip -9.
def is_text(name):
    return name.endswith((".TXT", ".1", ".CSV", ".LOG")) and name not in ("EMPTY.TXT", "ONE.TXT")


def write_corpus(folder, wide=False):
    os.makedirs(folder, exist_ok=True)
    names = []
    for name, data in corpus() + (wide_corpus() if wide else []):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        names.append(name)
    return names


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    for written in write_corpus(sys.argv[1]):
        print(written)
