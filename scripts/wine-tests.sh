#!/usr/bin/env bash
# Runs the Windows builds' tests under Wine, in a scratch prefix with a scratch HOME
# inside the build tree, so that nothing a test does can reach this machine's own files.
#
#   scripts/wine-tests.sh [BUILD32 [BUILD64]]      (defaults: build/win32 build/win64)
#
# BUILD32 is the i686 build (the shipping one): it runs on a 64-bit prefix, so both
# registry views are real, and then on a 32-bit prefix (WINEARCH=win32), a 32-bit
# Windows. BUILD64, when it exists, runs its conformance tests too.
# Needs: wine, wine64, wine32:i386, xvfb, xauth (see scripts/setup.sh).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
b32=${1:-$repo/build/win32}
b64=${2:-$repo/build/win64}
[ -d "$b32" ] || { echo "wine-tests: no build folder $b32" >&2; exit 2; }
b32=$(cd "$b32" && pwd)
if [ -d "$b64" ]; then b64=$(cd "$b64" && pwd); else b64=""; fi

work="$b32/wine"
export WINEPREFIX="$work/pfx"
export HOME="$work/home"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
export WINEDEBUG=-all
# No Mono or Gecko installer prompts, no menu entries written for the scratch home.
export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
unset WINESERVER WINELOADER 2>/dev/null || true

started=$(date +%s)
xvfb_pid=""
cleanup() {
  wineserver -k 2>/dev/null || true   # this prefix's server only
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

# A display before the first Wine call: the wineserver keeps the one it started with.
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb_pid=$!
      export DISPLAY=":$n"
      for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
      break
    fi
  done
  [ -n "$xvfb_pid" ] || { echo "wine-tests: no free display for Xvfb" >&2; exit 2; }
fi

# The file the conformance run sent to the Recycle Bin left its folder; it must be in the
# scratch Trash of the prefix's HOME.
check_recycled() {  # WHERE
  if [ -e "$XDG_DATA_HOME/Trash/files/bt-recycled-conformance.txt" ]; then
    echo "wine-tests: recycled file found in $1"
  else
    echo "wine-tests: recycled file missing from $XDG_DATA_HOME/Trash/files" >&2
    failures=$((failures + 1))
  fi
}

# Makes the prefix of WINEPREFIX (once; WORK/prefix-ready marks it done) for ARCH
# (win64 or win32), then puts the installed files beside Windows and keeps Wine warm.
prepare_prefix() {  # WORK ARCH
  local work=$1 arch=$2
  export HOME="$work/home"
  export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
  dosdevices="$WINEPREFIX/dosdevices"
  if [ ! -f "$work/prefix-ready" ]; then
    rm -rf "$work"
    mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
    WINEARCH=$arch wineboot --init >/dev/null 2>&1
    wineserver -w
    # The user folders are links into HOME; make them folders of the prefix.
    find "$WINEPREFIX/drive_c/users" -maxdepth 2 -type l | while read -r link; do
      rm "$link" && mkdir "$link"
    done
    wine winecfg -v vista >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d '' /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    local views=(64 32)
    [ "$arch" = win32 ] && views=(32)   # a 32-bit Windows has one view, named without /reg
    for view in "${views[@]}"; do
      local flag="/reg:$view"
      [ "$arch" = win32 ] && flag=""
      wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f \
        $flag >/dev/null 2>&1
    done
    wineserver -w
    touch "$work/prefix-ready"
  fi
  # What the installer puts into the Windows folder beside the program: the shortcut-arrow files.
  cp "$repo"/resources/windows/*.reg "$WINEPREFIX/drive_c/windows/"
  python3 "$repo/resources/windows/make_noarrow.py" "$WINEPREFIX/drive_c/windows/noarrow.ico"
  wineserver -p
}
prepare_prefix "$work" win64

failures=0
run() {  # label, then the command
  local label=$1
  shift
  local t0
  t0=$(date +%s)
  if "$@"; then
    echo "wine-tests: $label passed ($(( $(date +%s) - t0 )) s)"
  else
    echo "wine-tests: $label FAILED" >&2
    failures=$((failures + 1))
  fi
}

# A gtest binary under Wine that must run every test it holds, and skip only what
# tests/wine/expected-skips.txt lists for RUN (a skip is not a pass: Wine's gaps are
# listed one by one, and a case that skips for any other reason fails the run).
#   gtest_run RUN EXE [ARGS...]      (EXE as Wine sees it; results in the prefix's C:\bt-results)
results="$WINEPREFIX/drive_c/bt-results"
gtest_run() {
  local name=$1 exe=$2
  shift 2
  mkdir -p "$results"
  rm -f "$results/$name.xml" "$results/$name.list"
  wine "$exe" --gtest_list_tests >"$results/$name.list" || { echo "wine-tests: $name: cannot list the tests" >&2; return 1; }
  local code=0
  wine "$exe" --gtest_brief=1 "--gtest_output=xml:C:\\bt-results\\$name.xml" "$@" || code=$?
  python3 "$repo/tests/wine/check_gtest_run.py" "$name" "$results/$name.list" "$results/$name.xml" \
    "$repo/tests/wine/expected-skips.txt" || code=1
  return "$code"
}

# The scenario runner under Wine must say that every file passed: "N passed, 0 failed".
# Its output goes through a file: a pipe would be held open by the Wine services that
# the first program of a fresh prefix starts.
scenario_run() {  # EXE FILE...
  local exe=$1 log="$b32/wine-scenarios.log" code=0
  shift
  wine "$exe" scenario "$@" >"$log" 2>&1 || code=$?
  tr -d '\r' <"$log"
  local last
  last=$(tr -d '\r' <"$log" | tail -1)
  if [ "$last" != "$# passed, 0 failed" ]; then
    echo "wine-tests: the scenario run ended \"$last\", not \"$# passed, 0 failed\"" >&2
    code=1
  fi
  return "$code"
}

# Simulated-machine tests: they name their data by this machine's paths, reached
# through drive Z: from the repository as the current folder.
ln -sfn / "$dosdevices/z:"
cd "$repo"
run "unit tests (i686)" gtest_run unit-i686 "$b32/tests/bt_unit_tests.exe"
# What a two-second pause cost in processor time on the real message loop.
python3 - "$results/unit-i686.xml" <<'PY' || true
import sys, xml.etree.ElementTree as ET
for case in ET.parse(sys.argv[1]).iter("testcase"):
    if case.get("classname") == "Win32Pause":
        props = dict(case.attrib, **{p.get("name"): p.get("value") for p in case.iter("property")})
        print(f"wine-tests: {case.get('name')}: {props.get('processor_ms')} ms of processor time "
              f"in {props.get('wall_ms')} ms")
PY
scenarios=()
for f in tests/scenarios/*.scn; do [ -e "$f" ] && scenarios+=("$f"); done
if [ ${#scenarios[@]} -gt 0 ]; then
  run "scenarios (i686)" scenario_run "$b32/brisktune-cli.exe" "${scenarios[@]}"
else
  echo "wine-tests: no scenario files in tests/scenarios" >&2
  failures=$((failures + 1))
fi

# Junctions on the real code: Wine cannot make a junction (FSCTL_SET_REPARSE_POINT answers
# 50), but it lists a Unix symbolic link to a folder as one (attributes 0x410). The cases
# that need junctions find theirs planted here, in the prefix's drive C, each link leading
# to a folder beside it (Backend::junctionFolder: C:\bt-junctions\<Suite.Test>). Planted
# anew before each run, as Wine's RemoveDirectoryW on a link acts on the folder it leads to.
junctions="$WINEPREFIX/drive_c/bt-junctions"
plant_junctions() {
  rm -rf "$junctions"  # removes links, never what they lead to
  local case link target
  while read -r case link target; do
    mkdir -p "$junctions/$case/$target" "$(dirname "$junctions/$case/$link")"
    ln -s "$junctions/$case/$target" "$junctions/$case/$link"
  done <<'LINKS'
Files.JunctionsShowAsReparsePointsAndAreRemovedAlone link target
Files.JunctionsShowAsReparsePointsAndAreRemovedAlone link-to-empty empty
FaultConformance.FolderDeleteRemovesJunctionsNotTheirTargets work/planted keep
FaultConformance.FolderDeleteRemovesJunctionsNotTheirTargets work/loop/back work
TreeWalk.NeverEntersAJunctionUnlessAsked tree/link elsewhere
TreeWalk.NeverEntersAJunctionUnlessAsked tree/loop/back tree
LINKS
}

# The real-machine tests touch files, services and the registry: from here on the
# prefix sees no drive but its own and the build folders.
rm -f "$dosdevices/z:"
rm -rf "$XDG_DATA_HOME/Trash"
ln -sfn "$b32" "$dosdevices/t:"
cd "$work"
plant_junctions
# A serial port's link (com1 -> /dev/ttyS0, made by Wine at each start) blocks any walk that
# reads it, and Wine's CIM_DataFile query walks the build folder, which holds both prefixes.
unplug_ports() { rm -f "$b32"/wine*/pfx/dosdevices/com* "$b32"/wine*/pfx/dosdevices/lpt*; }
unplug_ports
run "conformance (i686 on a 64-bit prefix)" gtest_run conformance-i686-on-win64 'T:\tests\bt_conformance_tests.exe'
check_recycled "the scratch home's Trash"
if [ -n "$b64" ]; then
  # Asked for, so it must be there: a missing binary fails the run instead of vanishing.
  if [ -f "$b64/tests/bt_conformance_tests.exe" ]; then
    ln -sfn "$b64" "$dosdevices/u:"
    plant_junctions
    unplug_ports
    run "conformance (x86_64)" gtest_run conformance-x86_64-on-win64 'U:\tests\bt_conformance_tests.exe'
    rm -f "$dosdevices/u:"
  else
    echo "wine-tests: no $b64/tests/bt_conformance_tests.exe" >&2
    failures=$((failures + 1))
  fi
fi
rm -f "$dosdevices/t:"
rm -rf "$junctions"

# --- A 32-bit Windows: the i686 build in a WINEARCH=win32 prefix of its own ------------
# One registry view, no WOW64: the 32-bit machine's column of the registry view cases
# runs on real code. A scratch prefix and HOME of its own beside the 64-bit one.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
t32=$(date +%s)
work32="$b32/wine32"
export WINEPREFIX="$work32/pfx"
prepare_prefix "$work32" win32
results="$WINEPREFIX/drive_c/bt-results"
ln -sfn / "$dosdevices/z:"
cd "$repo"
if [ ${#scenarios[@]} -gt 0 ]; then
  run "scenarios (i686 on a 32-bit prefix)" scenario_run "$b32/brisktune-cli.exe" "${scenarios[@]}"
fi
rm -f "$dosdevices/z:"
rm -rf "$XDG_DATA_HOME/Trash"
ln -sfn "$b32" "$dosdevices/t:"
cd "$work32"
junctions="$WINEPREFIX/drive_c/bt-junctions"
plant_junctions
unplug_ports
run "conformance (i686 on a 32-bit prefix)" gtest_run conformance-i686-on-win32 'T:\tests\bt_conformance_tests.exe'
check_recycled "the 32-bit prefix's scratch Trash"
rm -f "$dosdevices/t:"
rm -rf "$junctions"
echo "wine-tests: the 32-bit prefix took $(( $(date +%s) - t32 )) s"

echo "wine-tests: $failures failed, $(( $(date +%s) - started )) s"
[ "$failures" -eq 0 ]
