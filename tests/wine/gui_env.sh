# Sourced by scripts/run-gui.sh and tests/wine/gui_smoke.sh: a Wine prefix of the GUI's
# own inside the build tree, with a scratch HOME, so nothing reaches the real home or
# the default prefix.
#   gui_env_init BUILD_DIR    sets WINEPREFIX, HOME, WINEDEBUG (and creates the folders)
#   gui_env_prefix REGFILE    creates the prefix once (Vista, seeded from the machine image)

gui_env_init() {
  local build
  build=$(cd "$1" && pwd)
  export GUI_WINE_DIR="$build/wine-gui"
  export WINEPREFIX="$GUI_WINE_DIR/pfx"
  export HOME="$GUI_WINE_DIR/home"
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES="mscoree,mshtml="   # no Mono/Gecko installer prompts
  unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
  mkdir -p "$HOME"
}

# The machine image's registry, limited to what is safe to put into a Wine prefix: the
# user's keys and HKLM\SOFTWARE, but not the classes, Windows' own version keys or the
# services, which Wine itself depends on. The text is UTF-8; regedit wants UTF-16LE.
gui_env_seed_registry() {
  local reg=$1 out=$2
  awk '
    /^\[/ {
      key = $0
      keep = (key ~ /^\[HKEY_CURRENT_USER\\/ || key ~ /^\[HKEY_LOCAL_MACHINE\\SOFTWARE(\\|\])/)
      if (key ~ /^\[HKEY_CURRENT_USER\\Volatile Environment/) keep = 0
      if (key ~ /^\[HKEY_LOCAL_MACHINE\\SOFTWARE\\(Wow6432Node\\)?Classes/) keep = 0
      if (key ~ /^\[HKEY_LOCAL_MACHINE\\SOFTWARE\\(Wow6432Node\\)?Microsoft\\Windows NT\\CurrentVersion/) keep = 0
    }
    NR == 1 { print; next }
    keep { print }
  ' "$reg" | sed 's/$/\r/' > "$out.utf8"
  { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$out.utf8"; } > "$out"
  rm -f "$out.utf8"
}

gui_env_prefix() {
  local reg=$1
  if [ -f "$WINEPREFIX/.gui-ready" ]; then gui_env_fonts; gui_env_temp; return 0; fi
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wine wineboot --init >/dev/null 2>&1
  wineserver -w
  # The user folders must not be links into a home folder, and drive Z: must not be /.
  local d
  for d in "$WINEPREFIX"/drive_c/users/*/*; do
    if [ -L "$d" ]; then rm -f "$d"; mkdir -p "$d"; fi
  done
  rm -f "$WINEPREFIX/dosdevices/z:"
  wine winecfg -v vista >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d '' /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f /reg:64 >/dev/null 2>&1
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f /reg:32 >/dev/null 2>&1
  if [ -n "$reg" ] && [ -f "$reg" ]; then
    gui_env_seed_registry "$reg" "$GUI_WINE_DIR/seed.reg"
    wine regedit /s "$(winepath -w "$GUI_WINE_DIR/seed.reg")" >/dev/null 2>&1
  fi
  wineserver -w
  gui_env_fonts
  gui_env_temp
  touch "$WINEPREFIX/.gui-ready"
}

# The image's environment puts TEMP and TMP in the Vista profile's AppData\Local\Temp,
# which Wine's profile lacks; Windows has it, so the prefix gets it too. Through a file:
# a pipe would be held open by the services a first Wine start leaves running.
gui_env_temp() {
  local out="$GUI_WINE_DIR/temp-folders.txt" win unix
  wine cmd /c 'echo %TEMP%& echo %TMP%' >"$out" 2>/dev/null </dev/null || true
  while read -r win; do
    win=${win%$'\r'}
    case $win in [A-Za-z]:\\*) ;; *) continue ;; esac
    unix=$(winepath -u "$win" 2>/dev/null </dev/null) || unix=""
    if [ -n "$unix" ]; then mkdir -p "$unix"; fi
  done <"$out"
  rm -f "$out"
  wineserver -w  # the callers start the server their own way
}

# Wine draws the title-bar buttons with Marlett; without it in the prefix's Fonts folder
# they show as the letters 0, 1 and r.
gui_env_fonts() {
  local fonts="$WINEPREFIX/drive_c/windows/Fonts" f
  mkdir -p "$fonts"
  for f in /usr/share/wine/fonts/marlett.ttf; do
    [ -f "$f" ] && [ ! -f "$fonts/$(basename "$f")" ] && cp "$f" "$fonts/"
  done
  return 0
}
