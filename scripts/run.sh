#!/usr/bin/env bash
# Builds brisktune-cli and runs the bundled example scenarios on the simulated machines.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/host -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/host -j2 --target brisktune-cli
exec build/host/brisktune-cli scenario tests/scenarios/*.scn
