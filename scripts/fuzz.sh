#!/usr/bin/env bash
# Builds the libFuzzer targets (build/fuzz) and runs each for SECONDS (default 30) on a
# copy of its seed corpus, so the repository is never changed. Fails on any crash,
# leak, sanitizer report or broken invariant; the input is kept in build/fuzz/findings.
set -u
cd "$(dirname "$0")/.."

SECONDS_EACH="${1:-30}"
BUILD=build/fuzz
TARGETS=(fuzz_reg_file fuzz_machine_json fuzz_wql fuzz_scenario fuzz_scenario_values fuzz_typed_number fuzz_reg_data
         fuzz_text)
CXX_CLANG="${BT_FUZZ_CXX:-$(command -v clang++ || command -v clang++-14)}"
if [ -z "$CXX_CLANG" ]; then
  echo "fuzz: clang++ not found (install clang and libclang-rt-dev)" >&2
  exit 2
fi

if ! cmake -S . -B "$BUILD" -DBT_FUZZ=ON -DBT_TESTS=OFF -DCMAKE_CXX_COMPILER="$CXX_CLANG" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$BUILD.configure.log" 2>&1; then
  cat "$BUILD.configure.log" >&2
  echo "fuzz: configure FAILED" >&2
  exit 1
fi
if ! cmake --build "$BUILD" --target bt_fuzzers -j1 >"$BUILD/build.log" 2>&1; then
  grep -E "error|Error" "$BUILD/build.log" | head -40 >&2
  echo "fuzz: build FAILED (log: $BUILD/build.log)" >&2
  exit 1
fi

mkdir -p "$BUILD/findings"
failed=0
for t in "${TARGETS[@]}"; do
  work="$BUILD/corpus/$t"
  rm -rf "$work"
  mkdir -p "$work"
  log="$BUILD/$t.log"
  # A target without its seeds would start from nothing and prove little: that fails too.
  if ! cp -r "fuzz/corpus/$t/." "$work/" || [ -z "$(ls -A "$work")" ]; then
    failed=1
    printf 'fuzz %-18s FAILED  no seed corpus in fuzz/corpus/%s\n' "$t" "$t"
    continue
  fi
  # One job: the machine is shared. Leaks count as findings.
  if ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      "$BUILD/fuzz/$t" "$work" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -timeout=10 \
      -print_final_stats=1 -artifact_prefix="$BUILD/findings/$t-" >"$log" 2>&1; then
    runs=$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
    printf 'fuzz %-18s ok      %s s, %s runs, %s\n' "$t" "$SECONDS_EACH" "${runs:-?}" "${cov:-cov: ?}"
  else
    failed=1
    artifact=$(grep -o "Test unit written to .*" "$log" | tail -1 | sed 's/Test unit written to //')
    printf 'fuzz %-18s FAILED  input: %s (log: %s)\n' "$t" "${artifact:-none}" "$log"
    grep -E "ERROR: |runtime error|invariant failed|SUMMARY" "$log" | head -5 | sed 's/^/    /'
  fi
done
exit $failed
