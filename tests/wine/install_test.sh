#!/usr/bin/env bash
# The installer and the portable zip under Wine, each run in a fresh scratch prefix inside
# the build tree (64-bit, then 32-bit): a silent install puts the files and the two empty
# settings keys where they belong, the installed program remembers "RestorSet" across two
# starts, and the silent uninstaller takes away what the install added and nothing else.
#   tests/wine/install_test.sh [BUILD_DIR]   (default build/win32; display $INSTALL_DISPLAY or :119)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/win32}" && pwd)
display=${INSTALL_DISPLAY:-:119}
version=$(sed -n 's/^project(Brisktune VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
setup="$build/dist/brisktune-$version-setup.exe"
zip="$build/dist/brisktune-$version-portable.zip"
for f in "$setup" "$zip" "$build/gui_probe.exe"; do
  [ -f "$f" ] || { echo "install-test: $f missing (build the targets dist and gui_probe)" >&2; exit 2; }
done

work="$build/wine-install"
# shellcheck source=scratch_prefix.sh
. "$root/tests/wine/scratch_prefix.sh"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME WINESERVER WINELOADER 2>/dev/null || true

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
sleep 1

failures=0
fail() { echo "FAIL [$arch]: $*"; failures=$((failures + 1)); }
pass() { echo "ok [$arch]: $*"; }
probe() { wine 'C:\bt-setup\gui_probe.exe' "$@" </dev/null 2>/dev/null | tr -d '\r'; }
# reg KEY [VIEW]: the key's listing from Wine's reg.exe; fails when the key is missing.
reg_query() {
  local view=()
  [ "$arch" = win64 ] && view=("/reg:${2:-64}")
  wine reg query "$1" "${view[@]}" 2>/dev/null | tr -d '\r'
}
# The values a listing names (reg.exe prints them indented under the key's name).
values_of() { grep -E '^    [^ ]' || true; }

new_prefix() {  # ARCH
  scratch_prefix "$work/$1" "$1"
  wine winecfg -v vista >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d '' /f >/dev/null 2>&1
  wineserver -w
  # The set-up files sit on C: (no Z: drive) and are taken away before the snapshots.
  mkdir -p "$WINEPREFIX/drive_c/bt-setup"
  cp "$setup" "$build/gui_probe.exe" "$WINEPREFIX/drive_c/bt-setup/"
}

# What the machine holds, to compare before the install and after the uninstall: every
# file of drive C: and every registry key, less the set-up files and what Wine itself
# keeps changing (temporary files; its own window, font and MUI caches).
snapshot() {
  wineserver -w
  {
    (cd "$WINEPREFIX/drive_c" && find . -path ./bt-setup -prune -o -print) |
      grep -viE '^\./users/[^/]+/(Temp|AppData/Local/Temp)(/|$)|^\./windows/temp(/|$)' | sed 's/^/file /'
    for hive in system.reg user.reg; do
      grep -E '^\[' "$WINEPREFIX/$hive" | sed -E 's/\] [0-9]+$/]/; s/^/key '"$hive"' /'
    done | grep -viE 'Software\\\\Wine\\\\(Explorer|Fonts|X11 Driver)|\\\\MuiCache|\\\\ShellNoRoam|\\\\Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\' || true
  } | sort
}

wait_exit() {
  local i
  for i in $(seq 1 100); do
    kill -0 "$app_pid" 2>/dev/null || { wait "$app_pid"; local c=$?; app_pid=""; return $c; }
    sleep 0.1
  done
  return 1
}

run_arch() {  # ARCH
  arch=$1
  new_prefix "$arch"
  local pf="Program Files" view=64
  [ "$arch" = win64 ] && pf="Program Files (x86)"
  local dir="C:\\$pf\\Holmcraft Software\\Brisktune"
  local unix_dir="$WINEPREFIX/drive_c/$pf/Holmcraft Software/Brisktune"
  local windir="$WINEPREFIX/drive_c/windows"
  local menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Brisktune Pro.lnk"
  local hklm='HKLM\Software\Holmcraft Software\Brisktune' hkcu='HKCU\Software\Holmcraft Software\Brisktune'
  snapshot >"$work/$arch/before.txt"

  # --- Silent install ----------------------------------------------------------------------
  wine 'C:\bt-setup\brisktune-'"$version"'-setup.exe' /S >/dev/null 2>&1 && wineserver -w \
    && pass "silent install ran" || fail "silent install failed"
  local f missing=()
  for f in brisktune.exe brisktune-cli.exe brisktune.chm click1.wav click2.wav uninstall.exe; do
    [ -f "$unix_dir/$f" ] || missing+=("$f")
  done
  for f in 64-bit_Remove_Shortcut_Arrow.reg Restore_Shortcut_Arrow.reg noarrow.ico; do
    [ -f "$windir/$f" ] || missing+=("windows/$f")
  done
  [ -f "$menu" ] || missing+=("Start menu entry")
  [ ${#missing[@]} -eq 0 ] && pass "files installed" || fail "not installed: ${missing[*]}"
  # The Windows folder's files are the ones the zip carries, byte for byte.
  local unpacked="$work/$arch/zip"
  rm -rf "$unpacked" && mkdir -p "$unpacked" && (cd "$unpacked" && unzip -q "$zip")
  for f in 64-bit_Remove_Shortcut_Arrow.reg Restore_Shortcut_Arrow.reg noarrow.ico; do
    cmp -s "$windir/$f" "$unpacked/Brisktune/windows/$f" || fail "windows/$f differs from the zip's"
  done
  for f in brisktune.exe brisktune-cli.exe brisktune.chm click1.wav click2.wav; do
    cmp -s "$unix_dir/$f" "$unpacked/Brisktune/$f" || fail "$f differs from the zip's"
  done

  local key listing
  for key in "$hklm" "$hkcu"; do
    if listing=$(reg_query "$key" "$view"); then
      [ -z "$(values_of <<<"$listing")" ] && pass "$key made, empty" || fail "$key holds values: $listing"
    else
      fail "$key not made"
    fi
  done
  # On 64-bit Windows the program opens the 64-bit view (HKCU\Software has one view only).
  if [ "$arch" = win64 ] && reg_query "$hklm" 32 >/dev/null; then fail "$hklm made in the 32-bit view"; fi

  # The snapshot sees what the install added, so its comparison after the uninstall counts.
  local added
  added=$(snapshot | diff "$work/$arch/before.txt" - | grep -c '^> .*Holmcraft' || true)
  [ "$added" -ge 4 ] && pass "the snapshot sees the install ($added entries)" || fail "the snapshot misses the install"

  # --- The installed program remembers RestorSet across two starts -------------------------
  local main_title="Brisktune Pro $version"
  (wine "$dir\\brisktune.exe" >"$work/$arch/app-1.log" 2>&1) &
  app_pid=$!
  if probe wait "Brisktune Pro" 30 >/dev/null; then
    probe answer "Brisktune Pro" No >/dev/null || fail "cannot answer the restore-point question"
    if probe wait "$main_title" 20 >/dev/null; then
      probe close "$main_title" >/dev/null
      wait_exit && pass "first start: question answered, program closed" || fail "first start did not end cleanly"
    else
      fail "no main window on the first start"
    fi
  else
    fail "no restore-point question on the first start (app-1.log: $(head -c 300 "$work/$arch/app-1.log"))"
  fi
  listing=$(reg_query "$hkcu" "$view" || true)
  grep -qE '^    RestorSet +REG_DWORD +0x1$' <<<"$listing" && pass "RestorSet stored" || fail "RestorSet not stored: $listing"
  (wine "$dir\\brisktune.exe" >"$work/$arch/app-2.log" 2>&1) &
  app_pid=$!
  if probe wait "$main_title" 30 >/dev/null; then
    probe none "Brisktune Pro" 1 "$main_title" >/dev/null && pass "second start: question not asked" \
      || fail "second start asked the question again"
    probe close "$main_title" >/dev/null
    wait_exit || fail "second start did not end cleanly"
  else
    fail "no main window on the second start"
  fi

  # --- Silent uninstall: everything the install added goes, the settings keys too ------------
  wine "$dir\\uninstall.exe" /S >/dev/null 2>&1
  wineserver -w   # the uninstaller runs on from a copy of itself in Temp
  [ ! -e "$unix_dir" ] && [ ! -e "$WINEPREFIX/drive_c/$pf/Holmcraft Software" ] && pass "program folder removed" \
    || fail "program folder left: $(ls -A "$unix_dir" 2>/dev/null | tr '\n' ' ')"
  for f in 64-bit_Remove_Shortcut_Arrow.reg Restore_Shortcut_Arrow.reg noarrow.ico; do
    [ ! -e "$windir/$f" ] || fail "windows/$f left"
  done
  [ ! -e "$menu" ] || fail "Start menu entry left"
  for key in "$hklm" "$hkcu"; do
    ! reg_query "$key" "$view" >/dev/null && pass "$key removed" || fail "$key left"
  done
  # The change journal is the user's record of what the program changed, kept so undo
  # outlives a reinstall: it must be there, and it is the one thing the uninstall leaves.
  local journal
  journal=$(compgen -G "$WINEPREFIX/drive_c/users/*/AppData/Local/Brisktune/journal.jsonl" | head -1 || true)
  [ -n "$journal" ] && [ -s "$journal" ] && pass "the change journal is kept" || fail "the change journal is gone"
  snapshot | grep -vE '^file \./users/[^/]+/AppData/Local/Brisktune(/|$)' >"$work/$arch/after.txt"
  if diff "$work/$arch/before.txt" "$work/$arch/after.txt" >"$work/$arch/diff.txt"; then
    pass "the machine is as before the install"
  else
    fail "the uninstall left or took more than the install added:"
    head -20 "$work/$arch/diff.txt" | sed 's/^/    /'
  fi
}

# While the shortcut arrows are removed the uninstaller keeps noarrow.ico: without it
# Explorer draws a black square on every shortcut.
noarrow_kept() {
  local icons='HKLM\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Icons'
  local flag=()
  [ "$arch" = win64 ] && flag=(/reg:64)
  wine 'C:\bt-setup\brisktune-'"$version"'-setup.exe' /S >/dev/null 2>&1; wineserver -w
  wine reg add "$icons" /v 29 /d '%SystemRoot%\noarrow.ico,0' /f "${flag[@]}" >/dev/null 2>&1
  local pf="Program Files"
  [ "$arch" = win64 ] && pf="Program Files (x86)"
  wine "C:\\$pf\\Holmcraft Software\\Brisktune\\uninstall.exe" /S >/dev/null 2>&1; wineserver -w
  [ -f "$WINEPREFIX/drive_c/windows/noarrow.ico" ] && pass "noarrow.ico kept while the arrows are removed" \
    || fail "noarrow.ico removed while Shell Icons 29 uses it"
  [ ! -e "$WINEPREFIX/drive_c/windows/Restore_Shortcut_Arrow.reg" ] || fail "Restore_Shortcut_Arrow.reg left"
}

# The portable zip's settings-keys.reg, imported by regedit as its README says, makes both
# keys. A .reg file opened on 64-bit Windows goes to the 64-bit regedit; Debian's "wine"
# starts the 32-bit loader, whose regedit would write the 32-bit view.
zip_keys() {
  cp "$work/$arch/zip/Brisktune/settings-keys.reg" "$WINEPREFIX/drive_c/bt-setup/"
  /usr/lib/wine/wine64 regedit /s 'C:\bt-setup\settings-keys.reg' >/dev/null 2>&1; wineserver -w
  local key
  for key in 'HKLM\Software\Holmcraft Software\Brisktune' 'HKCU\Software\Holmcraft Software\Brisktune'; do
    reg_query "$key" 64 >/dev/null && pass "settings-keys.reg makes $key" || fail "settings-keys.reg did not make $key"
  done
}

run_arch win64
zip_keys
wineserver -k 2>/dev/null || true
run_arch win32
noarrow_kept
wineserver -k 2>/dev/null || true

if [ "$failures" -ne 0 ]; then
  echo "install-test: $failures failed"
  exit 1
fi
echo "install-test: passed"
