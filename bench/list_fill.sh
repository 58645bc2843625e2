#!/usr/bin/env bash
# Benchmark: the Win32 renderer fills a list view with 10,000 and with 100,000 rows under
# Wine and Xvfb, and prints the times and their ratio (linear time: about 10). Runs in a
# scratch prefix inside the build tree. Not part of the tests.
#   bench/list_fill.sh [BUILD_DIR] [SMALL LARGE RUNS]   (default build/win32; display :118 or $BENCH_DISPLAY)
set -euo pipefail
BENCH_BUILD=${1:-}
shift || true
# shellcheck source=bench_env.sh
. "$(dirname "$0")/bench_env.sh"
bench_start bench_list_fill
(cd "$build" && wine ./bench_list_fill.exe "$@" </dev/null 2>/dev/null | tr -d '\r')
