#!/usr/bin/env bash
# Builds the 32-bit brisktune.exe and starts it under Wine, in a prefix of its own inside
# the build tree (scratch HOME; never the real one), seeded from the vista-x64 image.
#   scripts/run-gui.sh [BUILD_DIR]      (default build/gui, the folder scripts/run.sh uses)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/gui}

if [ -z "${DISPLAY:-}" ]; then
  # The hint repeats what the user typed: scripts/run.sh says so when it hands over.
  command=${BT_RUN_COMMAND:-bash scripts/run-gui.sh}
  cat >&2 <<TEXT
${command#bash }: no DISPLAY. Wine needs an X server to show windows. Without a desktop,
run it on a virtual screen:
    xvfb-run -a -s "-screen 0 1280x1024x24" $command
and take a picture of that screen with ImageMagick's "import -window root shot.png"
(DISPLAY as xvfb-run sets it).
TEXT
  exit 2
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DBT_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j1 --target brisktune

# shellcheck source=../tests/wine/gui_env.sh
. "$root/tests/wine/gui_env.sh"
gui_env_init "$build"
gui_env_prefix "$root/machines/vista-x64/registry.reg"
# What the installer puts into the Windows folder beside the program's own files.
cp "$root"/resources/windows/*.reg "$WINEPREFIX/drive_c/windows/"
python3 "$root/resources/windows/make_noarrow.py" "$WINEPREFIX/drive_c/windows/noarrow.ico"
cd "$build"
exec wine ./brisktune.exe
