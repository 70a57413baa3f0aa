#!/usr/bin/python3
"""pictrove.IconExtractor(f).get_icon() against Debian's icoextract on the same files, both
imported once in this one process, run in turn so that a drifting machine moves both (target:
at most 0.1x). Files: the python3-distlib launchers and the PE files named on the command line.
Run with the package and library on the paths, as from an install:
    PYTHONPATH=PREFIX/lib/python3/dist-packages bench/bench_icon_extractor.py [FILE...]"""
import pathlib
import sys
import time

import icoextract

import pictrove

ROUNDS = 20


def main():
    files = sorted(str(p) for p in pathlib.Path("/usr/lib/python3/dist-packages/distlib").glob("*.exe"))
    files += sys.argv[1:]
    ours = theirs = 0.0
    # One round untimed: the first calls load code and fill caches in both.
    for path in files:
        pictrove.IconExtractor(path).get_icon()
        icoextract.IconExtractor(path).get_icon()
    for _ in range(ROUNDS):
        for path in files:
            start = time.perf_counter()
            a = pictrove.IconExtractor(path).get_icon().getvalue()
            middle = time.perf_counter()
            b = icoextract.IconExtractor(path).get_icon().getvalue()
            end = time.perf_counter()
            if a != b:
                sys.exit(f"the bytes differ for {path}")
            ours += middle - start
            theirs += end - middle
    calls = ROUNDS * len(files)
    print(f"{len(files)} files, {ROUNDS} rounds: pictrove {ours / calls * 1e3:.3f} ms, "
          f"icoextract {theirs / calls * 1e3:.3f} ms per file; ratio {ours / theirs:.3f}")


if __name__ == "__main__":
    main()
