#!/usr/bin/env python3
"""Makes the DOS distribution: a ZIP archive holding the two programs and
README.TXT, converted from its UTF-8 source to code page 437 with CR LF
line ends."""

import argparse
import os
import sys
import zipfile

# A fixed time stamp, so that the same programs give the same archive.
STAMP = (2024, 1, 1, 12, 0, 0)


def dos_text(source):
    with open(source, encoding="utf-8") as f:
        lines = f.read().splitlines()
    return ("\r\n".join(lines) + "\r\n").encode("cp437")


def add(archive, name, content):
    info = zipfile.ZipInfo(name, STAMP)
    info.compress_type = zipfile.ZIP_DEFLATED
    # Readable by everyone once unpacked (unzip takes the mode from here;
    # the default would be 0600).
    info.create_system = 3
    info.external_attr = 0o100644 << 16
    archive.writestr(info, content)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--readme", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("programs", nargs="+")
    options = parser.parse_args()
    temporary = options.output + ".part"
    with zipfile.ZipFile(temporary, "w") as archive:
        for path in options.programs:
            with open(path, "rb") as f:
                add(archive, os.path.basename(path).upper(), f.read())
        add(archive, "README.TXT", dos_text(options.readme))
    os.replace(temporary, options.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
