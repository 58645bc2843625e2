#!/usr/bin/env bash
# Benchmark: the Win32 renderer fills a list view with 10,000 and with 100,000 rows under
# Wine and Xvfb, and prints the times and their ratio (linear time: about 10). Runs in a
# scratch prefix inside the build tree. Not part of the tests.
#   bench/list_fill.sh [BUILD_DIR] [SMALL LARGE RUNS]   (default build/win32; display :118 or $BENCH_DISPLAY)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/win32}
shift || true
display=${BENCH_DISPLAY:-${GUI_DISPLAY:-:118}}

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DBT_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j2 --target bench_list_fill >/dev/null
build=$(cd "$build" && pwd)

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
# shellcheck source=../tests/wine/gui_env.sh
. "$root/tests/wine/gui_env.sh"
gui_env_init "$build"
# A prefix of the benchmarks' own, beside the GUI test's.
export GUI_WINE_DIR="$build/wine-bench"
export WINEPREFIX="$GUI_WINE_DIR/pfx" HOME="$GUI_WINE_DIR/home"
mkdir -p "$HOME"
cleanup() {
  wineserver -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
sleep 1
gui_env_prefix ""
wineserver -p
(cd "$build" && wine ./bench_list_fill.exe "$@" </dev/null 2>/dev/null | tr -d '\r')
