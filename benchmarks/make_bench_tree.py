#!/usr/bin/python3
"""Writes the benchmark's mixed tree (deterministic content) into DIR.

Usage: make_bench_tree.py DIR

About 10,000 small text files in 100 nested folders, a few large compressible
files and a few large incompressible ones; zipped at the default level the
archive comes to about 100 MiB.
"""

import os
import random
import sys

WORDS = [w.encode() for w in (
    "portal client player update alarm game window folder archive entry "
    "alpha beta gamma delta epsilon zeta theta kappa lambda sigma omega "
    "0 1 2 3 4 5 6 7 8 9 server request reply version manifest").split()]


def text(rng, size):
    out = bytearray()
    while len(out) < size:
        line = b" ".join(rng.choice(WORDS) for _ in range(rng.randint(4, 14)))
        out += line + b"\r\n"
    return bytes(out[:size])


def main():
    root = sys.argv[1]
    rng = random.Random(20240101)
    for d in range(100):
        folder = os.path.join(root, "small", "group%02d" % (d // 10), "set%02d" % d)
        os.makedirs(folder, exist_ok=True)
        for f in range(100):
            with open(os.path.join(folder, "note%03d.txt" % f), "wb") as out:
                out.write(text(rng, rng.randint(512, 7680)))
    large = os.path.join(root, "large")
    os.makedirs(large, exist_ok=True)
    for i in range(6):
        with open(os.path.join(large, "text%d.log" % i), "wb") as out:
            out.write(text(rng, 8 << 20))
    for i in range(8):
        with open(os.path.join(large, "media%d.bin" % i), "wb") as out:
            out.write(rng.randbytes(9 << 20))


if __name__ == "__main__":
    main()
