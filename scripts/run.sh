#!/usr/bin/env bash
# Builds brisktune.exe and starts it under Wine, in a prefix of its own seeded from the
# simulated Vista machine (on Windows, run the exe itself).
#   scripts/run.sh              the program (needs a display; see run-gui.sh)
#   scripts/run.sh --scenarios  brisktune-cli running the bundled scenarios instead
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [ "${1:-}" = "--scenarios" ]; then
  cmake -S . -B build/host -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build/host -j2 --target brisktune-cli
  exec build/host/brisktune-cli scenario tests/scenarios/*.scn
fi
BT_RUN_COMMAND="bash scripts/run.sh" exec bash scripts/run-gui.sh build/gui
