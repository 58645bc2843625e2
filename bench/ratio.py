#!/usr/bin/env python3
"""Times two commands in turn (A B A B ...) after a warm-up of each, and prints the
median wall time of each and the ratio of the medians, A over B:

    python3 bench/ratio.py RUNS 'COMMAND A' 'COMMAND B'
    -> "A 0.412 s B 0.905 s ratio 0.46"

Each command is given to sh; its output is thrown away, its exit status must be 0."""
import statistics
import subprocess
import sys
import time


def timed(cmd):
    t0 = time.perf_counter()
    subprocess.run(cmd, shell=True, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - t0


def main():
    runs, a, b = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    timed(a), timed(b)  # warm-up: the tree in the page cache, the programs loaded
    ta, tb = [], []
    for _ in range(runs):
        ta.append(timed(a))
        tb.append(timed(b))
    ma, mb = statistics.median(ta), statistics.median(tb)
    print(f"A {ma:.3f} s B {mb:.3f} s ratio {ma / mb:.2f}")


if __name__ == "__main__":
    main()
