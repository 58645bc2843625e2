# Sourced by the Wine tests that need a fresh prefix of their own.
#   scratch_prefix DIR ARCH   a new prefix in DIR/pfx (WINEARCH ARCH: win64 or win32), HOME
#                             in DIR/home; exports WINEPREFIX and HOME
# Nothing a test does there can reach this machine's files: the user folders are the
# prefix's own (not links into HOME) and there is no drive Z: for /.
scratch_prefix() {
  export WINEPREFIX="$1/pfx" HOME="$1/home"
  rm -rf "$1"
  mkdir -p "$HOME"
  WINEARCH=$2 wineboot --init >/dev/null 2>&1
  wineserver -w
  find "$WINEPREFIX/drive_c/users" -maxdepth 2 -type l | while read -r link; do rm "$link" && mkdir "$link"; done
  rm -f "$WINEPREFIX/dosdevices/z:"
}
