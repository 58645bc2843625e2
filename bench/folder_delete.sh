#!/usr/bin/env bash
# Benchmark: the program's folder delete under Wine on a generated tree (FILES files in
# nested folders, default 20,000) inside a scratch prefix in the build tree, with the
# longest gap between two ticks of its long work (the windows wait at most that long for
# their messages), the pumps, and the time of a plain rm -rf of the same tree for
# reference. Not part of the tests.
#   bench/folder_delete.sh [BUILD_DIR] [FILES]   (default build/win32; display :118 or $BENCH_DISPLAY)
set -euo pipefail
BENCH_BUILD=${1:-}
files=${2:-20000}
bench_extra_cleanup() { if [ -n "${tree:-}" ]; then rm -rf "$tree"; fi; }
# shellcheck source=bench_env.sh
. "$(dirname "$0")/bench_env.sh"
bench_start bench_folder_delete
tree="$WINEPREFIX/drive_c/bench-tree"

# 20 folders of 10 folders of 5 folders, the files spread over the deepest ones.
make_tree() {
  rm -rf "$tree"
  python3 - "$tree" "$files" <<'PY'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
leaves = [os.path.join(root, f"a{a:02}", f"b{b}", f"c{c}") for a in range(20) for b in range(10) for c in range(5)]
for leaf in leaves:
    os.makedirs(leaf)
for i in range(n):
    with open(os.path.join(leaves[i % len(leaves)], f"file{i:05}.tmp"), "w") as f:
        f.write("bench\n")
PY
  sync
}

echo "tree: $files files in $((20 + 200 + 1000)) folders"
make_tree
(cd "$build" && wine ./bench_folder_delete.exe 'C:\bench-tree' </dev/null 2>/dev/null | tr -d '\r')
make_tree
t0=$(date +%s%N)
rm -rf "$tree"
t1=$(date +%s%N)
echo "rm -rf of the same tree: $(( (t1 - t0) / 1000000 )) ms"
