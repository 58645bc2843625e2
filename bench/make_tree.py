#!/usr/bin/env python3
"""Makes a tree of files for the file-walk benchmarks: nested folders of random depth,
ordinary names with a share of junk names (the cleaner's patterns, in mixed case), a few
folders named like junk, and files of varied sizes. The same seed makes the same tree.

    python3 bench/make_tree.py DEST [--files 200000] [--seed 1]

DEST must not exist yet. Prints the counts made."""
import argparse
import os
import random
import sys

JUNK = [
    "~WRL{n}.tmp", "{w}.TMP", "{w}.tmp", "mscreate.dir", "{w}.$$$", "{w}.gid", "{w}.shd",
    "{w}.---", "{w}.~mp", "~MSSETUP.T", "~${w}.doc", "{w}.wbk", "{w}.~", "~.{w}",
    "~{w}.txt", "{w}.diz", "{w}.syd", "{w}.$ab", "{w}.fts", "{w}.dmp", "{w}.chk",
    "{w}.bad", "winzip.log", "rbbad.cab", "ff{n}.tmp", "fff{n}.tmpx",
]
# Near misses: close to a pattern but not matching any.
NEAR = ["{w}.tmpx", "{w}.doc", "{w}.dmpx", "x{w}.dir", "winzip.log.1", "{w}.chkd", "fff{n}.tmpxy"]
PLAIN = ["{w}.txt", "{w}.dll", "{w}.exe", "{w}.ini", "{w}.dat", "{w}.png", "{w}.cfg", "{w}", "{w}.h",
         "{w}.cpp", "{w}.log", "{w}.xml"]
WORDS = ["alpha", "Beta", "gamma", "Delta", "report", "Setup", "cache", "index", "data", "Image",
         "notes", "backup", "config", "Readme", "module", "Library", "update", "system", "user"]


def name(rng, forms):
    return rng.choice(forms).format(w=rng.choice(WORDS) + str(rng.randrange(10000)), n=rng.randrange(100000))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dest")
    ap.add_argument("--files", type=int, default=200000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--junk-share", type=float, default=0.06)
    args = ap.parse_args()
    if os.path.exists(args.dest):
        sys.exit(f"{args.dest} exists already")
    rng = random.Random(args.seed)

    # Folders: a random tree, about 20 files to a folder, up to 7 levels deep.
    want = max(1, args.files // 20)
    folders = [args.dest]
    frontier = [(args.dest, 0)]
    os.makedirs(args.dest)
    junk_folders = 0
    while len(folders) < want and frontier:
        parent, depth = frontier.pop(rng.randrange(len(frontier)))
        for _ in range(rng.randint(2, 6)):
            if len(folders) >= want:
                break
            if rng.random() < 0.01:
                base = name(rng, ["{w}.tmp", "~{w}.dir", "{w}.chk"])  # named like junk, never listed
                junk_folders += 1
            else:
                base = rng.choice(WORDS) + str(rng.randrange(1000))
            path = os.path.join(parent, base)
            if os.path.exists(path):
                continue
            os.mkdir(path)
            folders.append(path)
            if depth + 1 < 7:
                frontier.append((path, depth + 1))

    junk = total_bytes = made = 0
    zeros = bytes(1 << 20)
    while made < args.files:
        folder = rng.choice(folders)
        r = rng.random()
        forms = JUNK if r < args.junk_share else NEAR if r < args.junk_share + 0.05 else PLAIN
        path = os.path.join(folder, name(rng, forms))
        if os.path.exists(path):
            continue
        size = rng.randrange(4096) if rng.random() > 0.002 else rng.randrange(1 << 20)
        with open(path, "wb") as f:
            f.write(zeros[:size])
        made += 1
        total_bytes += size
        junk += forms is JUNK
    print(f"files {made} folders {len(folders) - 1} junk-named {junk} junk-folders {junk_folders} bytes {total_bytes}")


if __name__ == "__main__":
    main()
