#!/usr/bin/env python3
"""The compression corpus: files that a fresh clone makes without the
network, named as DOS names them (8.3). Message reports made from the
benchmark's message text, the licence texts and a few manual pages that
Debian ships (with CR LF line ends), a long run of one repeated line,
random bytes, an empty file and a one-byte file.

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


# Which corpus files are text, where zipmove must be no larger than zip -9.
def is_text(name):
    return name.endswith((".TXT", ".1")) and name not in ("EMPTY.TXT", "ONE.TXT")


def write_corpus(folder):
    os.makedirs(folder, exist_ok=True)
    names = []
    for name, data in corpus():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        names.append(name)
    return names


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    for written in write_corpus(sys.argv[1]):
        print(written)
