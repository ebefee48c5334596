#!/usr/bin/env python3
"""The compression table: for each file of the corpus (compression_corpus.py)
the bytes in, the compressed size of zipmove's entry, of zip -9's and, where
zopfli is installed, of zopfli --deflate's raw stream; then the time of
zipmove against zip -9 over the whole corpus. See bench/README.md."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)
sys.path.insert(0, HERE)

from compression_corpus import is_text, write_corpus  # noqa: E402


def build_zipmove():
    build_dir = os.path.join(TOP, "build-bench")
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", TOP, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF"],
                       check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", "--target", "zipmove"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(build_dir, "zipmove")


def entry_size(archive, name, data):
    """The entry's compressed size, after checking that it reads back."""
    with zipfile.ZipFile(archive) as z:
        info = z.getinfo(name)
        if z.read(info) != data:
            sys.exit("%s: %s does not read back" % (archive, name))
        return info.compress_size


def run_zipmove(zipmove, folder, name):
    archive = os.path.join(folder, name + ".ZIP")
    subprocess.run([zipmove, archive, os.path.join(folder, name)], check=True,
                   env={"REQSRV_DRIVES": "C=/"}, stdout=subprocess.DEVNULL)
    return archive


def run_zip9(folder, name):
    archive = os.path.join(folder, name + ".Z9.zip")
    subprocess.run(["zip", "-9", "-q", "-X", archive, name], check=True, cwd=folder)
    return archive


def zopfli_size(folder, name, data):
    done = subprocess.run(["zopfli", "--deflate", "-c", os.path.join(folder, name)],
                          capture_output=True, check=True)
    if zlib.decompress(done.stdout, -15) != data:
        sys.exit("zopfli output of %s does not inflate" % name)
    return len(done.stdout)


def timed(runs, action):
    samples = []
    for _ in range(runs):
        begin = time.perf_counter()
        action()
        samples.append(time.perf_counter() - begin)
    return statistics.median(samples)


def percent(size, reference):
    return "%+.1f%%" % (100.0 * (size - reference) / reference) if reference else "-"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--zipmove", help="the zipmove to measure (default: build build-bench/)")
    parser.add_argument("--runs", type=int, default=5, help="timed runs over the corpus (median)")
    options = parser.parse_args()
    zipmove = options.zipmove or build_zipmove()
    has_zopfli = shutil.which("zopfli") is not None
    scratch = tempfile.mkdtemp(prefix="compression-bench-")
    try:
        names = write_corpus(scratch)
        rows = []
        failed = []
        header = "%-12s %9s %9s %9s %9s %8s %8s" % ("file", "bytes", "zipmove", "zip -9", "zopfli",
                                                    "vs zip", "vs zopfli")
        print(header)
        for name in names:
            with open(os.path.join(scratch, name), "rb") as f:
                data = f.read()
            ours = entry_size(run_zipmove(zipmove, scratch, name), name, data)
            theirs = entry_size(run_zip9(scratch, name), name, data)
            best = zopfli_size(scratch, name, data) if has_zopfli and data else None
            rows.append((name, len(data), ours, theirs, best))
            print("%-12s %9d %9d %9d %9s %8s %8s" % (
                name, len(data), ours, theirs, best if best is not None else "-",
                percent(ours, theirs), percent(ours, best) if best else "-"))
            if is_text(name) and ours > theirs:
                failed.append(name)
        total_in = sum(row[1] for row in rows)
        print("%-12s %9d %9d %9d %9s" % ("total", total_in, sum(r[2] for r in rows), sum(r[3] for r in rows),
                                         sum(r[4] or 0 for r in rows) if has_zopfli else "-"))

        def all_zipmove():
            for name in names:
                os.remove(run_zipmove(zipmove, scratch, name))

        def all_zip9():
            for name in names:
                os.remove(run_zip9(scratch, name))

        ours_time = timed(options.runs, all_zipmove)
        zip_time = timed(options.runs, all_zip9)
        print("\ntime over the corpus (%d files, %d bytes, median of %d): zipmove %.0f ms, zip -9 %.0f ms, ratio %.2f"
              % (len(names), total_in, options.runs, ours_time * 1000, zip_time * 1000, ours_time / zip_time))
        if not has_zopfli:
            print("zopfli is not installed (apt-get install zopfli): its column is left empty")
        if failed:
            print("larger than zip -9: " + " ".join(failed))
            return 1
        return 0
    finally:
        shutil.rmtree(scratch)


if __name__ == "__main__":
    sys.exit(main())
