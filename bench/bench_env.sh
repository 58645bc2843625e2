# Sourced by the benchmarks: builds TARGET in the i686 build and starts Xvfb and a Wine
# prefix of the benchmarks' own inside the build tree (never the real HOME).
#   bench_start TARGET          sets root, build, xvfb_pid; runs bench_cleanup on exit
# A script may define bench_extra_cleanup before calling it.
bench_start() {
  local target=$1
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  build=${BENCH_BUILD:-$root/build/win32}
  local display=${BENCH_DISPLAY:-${GUI_DISPLAY:-:118}}
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DBT_TESTS=OFF >/dev/null
  fi
  cmake --build "$build" -j2 --target "$target" >/dev/null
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
  trap bench_cleanup EXIT
  sleep 1
  gui_env_prefix ""
  wineserver -p
}

bench_cleanup() {
  if declare -F bench_extra_cleanup >/dev/null; then bench_extra_cleanup; fi
  wineserver -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
}
