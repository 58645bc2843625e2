#!/usr/bin/env bash
# A host build with AddressSanitizer and UndefinedBehaviorSanitizer (build/asan), then
# the unit tests, the conformance tests and every scenario under it. Any report fails.
# BT_SANITIZE_CXX chooses the compiler (default clang++, else g++).
set -u
cd "$(dirname "$0")/.."

BUILD=build/asan
CXX_SAN="${BT_SANITIZE_CXX:-$(command -v clang++ || command -v clang++-14 || command -v g++)}"
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

if ! cmake -S . -B "$BUILD" -DBT_SANITIZE=ON -DBT_TESTS=ON -DCMAKE_CXX_COMPILER="$CXX_SAN" \
    -DCMAKE_BUILD_TYPE=Debug >"$BUILD.configure.log" 2>&1; then
  cat "$BUILD.configure.log" >&2
  echo "sanitize: configure FAILED" >&2
  exit 1
fi
if ! cmake --build "$BUILD" -j1 >"$BUILD/build.log" 2>&1; then
  grep -E "error|Error" "$BUILD/build.log" | head -40 >&2
  echo "sanitize: build FAILED (log: $BUILD/build.log)" >&2
  exit 1
fi

failed=0
# Runs one step; a sanitizer report fails it even if the program's exit code hides it.
step() {
  local name="$1"
  shift
  local log="$BUILD/$name.log"
  "$@" >"$log" 2>&1
  local rc=$?
  if grep -qE "ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:" "$log" && [ "$rc" -eq 0 ]; then rc=1; fi
  if [ "$rc" -eq 0 ]; then
    printf 'sanitize %-12s ok      %s\n' "$name" "$(grep -E '^\[  PASSED  \]|passed, [0-9]+ failed' "$log" | tail -1)"
  else
    failed=1
    printf 'sanitize %-12s FAILED  (exit %s, log: %s)\n' "$name" "$rc" "$log"
    grep -E "ERROR: |runtime error:|SUMMARY:|^\[  FAILED  \]|: expected " "$log" | head -10 | sed 's/^/    /'
  fi
}

step unit "$BUILD/tests/bt_unit_tests"
if [ -x "$BUILD/tests/bt_conformance_tests" ]; then
  step conformance "$BUILD/tests/bt_conformance_tests"
fi
shopt -s nullglob
scenarios=(tests/scenarios/*.scn)
if [ ${#scenarios[@]} -gt 0 ]; then
  step scenarios "$BUILD/brisktune-cli" scenario "${scenarios[@]}"
fi
exit $failed
