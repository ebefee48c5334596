#!/usr/bin/env python3
"""reqsrv's exit codes, kept once in exit-codes.txt beside this script, in
the form each document shows them:

  exit_codes.py --check README.md man/reqsrv.1   fails where a document's
                                                 table is not the one given,
                                                 or the table lacks a stop
                                                 of dos_codes.h
  exit_codes.py --write README.md man/reqsrv.1   puts the table in place
  exit_codes.py --dos-text TEMPLATE OUTPUT       README.TXT.in with the
                                                 table for DOS filled in

In README.md and reqsrv(1) the table stands between the two marker lines
of its form; in README.TXT.in the line @EXIT_CODES@ stands for it."""

import argparse
import os
import re
import sys
import textwrap

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "exit-codes.txt")


def codes():
    with open(SOURCE, encoding="utf-8") as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                code, where, meaning = line.rstrip("\n").split("\t")
                yield code, where, meaning


def stop_codes():
    """The codes of the program's own stops, as dos_codes.h names them:
    each must be in the table."""
    path = os.path.join(os.path.dirname(SOURCE), "..", "platform", "seam", "dos_codes.h")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    stops = text[text.index("// The program's stops."):text.index("};")]
    return re.findall(r"= (\d+),", stops)


def markdown():
    notes = {"all": "", "dos": "DOS only: ", "host": "Linux only: "}
    lines = ["| Code | Meaning |", "|---|---|"]
    lines += ["| %s | %s%s |" % (code, notes[where], meaning) for code, where, meaning in codes()]
    return lines


def roff_text(text):
    return text.replace("\\", "\\e").replace("-", "\\-").replace("–", "\\(en")


def roff():
    notes = {"all": "", "dos": "Under DOS only: ", "host": "On the host only: "}
    lines = []
    for code, where, meaning in codes():
        text = notes[where] + meaning
        lines += [".TP", ".B " + roff_text(code), roff_text(text[0].upper() + text[1:]) + "."]
    return lines


def dos_text():
    lines = []
    for code, where, meaning in codes():
        if where == "host":
            continue
        code = code.replace("–", "-")
        wrapped = textwrap.wrap(meaning, 72 - 13)
        lines.append("    %-8s %s" % (code, wrapped[0]))
        lines += ["             " + more for more in wrapped[1:]]
    return lines


# Each document's form: its marker lines and the table between them.
FORMS = {
    ".md": ("<!-- exit codes: from man/exit-codes.txt by man/exit_codes.py -->",
            "<!-- end of exit codes -->", markdown),
    ".1": ('.\\" exit codes: from exit-codes.txt by exit_codes.py',
           '.\\" end of exit codes', roff),
}


def placed(path):
    """The document's lines with the table put between its markers."""
    begin, end, form = FORMS[os.path.splitext(path)[1]]
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines.count(begin) != 1 or lines.count(end) != 1:
        raise SystemExit("%s: no single pair of exit-code markers" % path)
    first, last = lines.index(begin), lines.index(end)
    return lines[:first + 1] + form() + lines[last:], lines


def main():
    parser = argparse.ArgumentParser()
    action = parser.add_mutually_exclusive_group(required=True)
    action.add_argument("--check", nargs="+", metavar="DOCUMENT")
    action.add_argument("--write", nargs="+", metavar="DOCUMENT")
    action.add_argument("--dos-text", nargs=2, metavar=("TEMPLATE", "OUTPUT"))
    options = parser.parse_args()
    if options.dos_text:
        template, output = options.dos_text
        with open(template, encoding="utf-8") as f:
            lines = f.read().split("\n")
        if lines.count("@EXIT_CODES@") != 1:
            raise SystemExit("%s: no single @EXIT_CODES@ line" % template)
        at = lines.index("@EXIT_CODES@")
        with open(output, "w", encoding="utf-8") as f:
            f.write("\n".join(lines[:at] + dos_text() + lines[at + 1:]))
        return 0
    failed = 0
    listed = [code for code, _, _ in codes()]
    for code in stop_codes():
        if code not in listed:
            print("%s: the stop with code %s is not in the table" % (SOURCE, code))
            failed = 1
    for path in options.check or options.write:
        wanted, lines = placed(path)
        if options.write:
            with open(path, "w", encoding="utf-8") as f:
                f.write("\n".join(wanted))
        elif wanted != lines:
            print("%s: its exit codes are not those of %s; run %s --write %s"
                  % (path, SOURCE, sys.argv[0], path))
            failed = 1
        else:
            print("ok   %s shows the exit codes of exit-codes.txt" % path)
    return failed


if __name__ == "__main__":
    sys.exit(main())
