#!/usr/bin/env bash
# Builds the Linux and both Windows builds and runs every test: unit, conformance and
# scenarios on the simulated machine, then the Windows builds' tests under Wine.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || { echo "setup failed"; exit 1; }

jobs=2
passed=0
failed=0
failures=()
stage() {  # stage NAME COMMAND...
  local name=$1; shift
  echo "=== $name"
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); failures+=("$name"); fi
}

host_build() {
  cmake -S . -B build/host -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
  cmake --build build/host -j$jobs
}
# No tests found is a failure, not a pass.
host_tests() { ctest --test-dir build/host --output-on-failure --no-tests=error; }
cross_build() {  # cross_build DIR TOOLCHAIN
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$2" >/dev/null &&
  cmake --build "$1" -j$jobs
}

stage "host build" host_build
stage "host tests" host_tests
stage "windows build (i686)" cross_build build/win32 cmake/mingw-i686.cmake
stage "windows build (x86_64)" cross_build build/win64 cmake/mingw-x86_64.cmake
# Every stage runs: a stage whose script is missing fails, it does not vanish.
stage "sanitizers (address, undefined, leaks)" bash scripts/sanitize.sh
stage "fuzzers" bash scripts/fuzz.sh 30
stage "windows tests under wine" bash scripts/wine-tests.sh build/win32 build/win64
stage "GUI smoke test under wine" bash tests/wine/gui_smoke.sh build/win32
stage "installer and portable zip under wine" bash tests/wine/install_test.sh build/win32
stage "command line under wine" bash tests/wine/cli_test.sh build/win32
stage "fleet exports read by their consumers" bash tests/fleet/check_exports.sh build/host

echo
[ ${#failures[@]} -eq 0 ] || printf 'failed: %s\n' "${failures[@]}"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
