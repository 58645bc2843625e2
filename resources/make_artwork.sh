#!/usr/bin/env bash
# Makes the program's icons and pictures from Debian's tango-icon-theme into the build
# tree, and writes artwork.rc naming them. Usage: make_artwork.sh LIST OUTDIR
set -euo pipefail
list=$1
out=$2
tango=${TANGO_DIR:-/usr/share/icons/Tango}
convert=${CONVERT:-/usr/bin/convert}
[ -x "$convert" ] || convert=$(command -v convert)
mkdir -p "$out"
rc="$out/artwork.rc.tmp"
: > "$rc"
while read -r name icon; do
  case "$name" in ''|'#'*) continue ;; esac
  pngs=()
  for s in 16 22 24 32; do
    f="$tango/${s}x${s}/$icon.png"
    [ -f "$f" ] || { echo "make_artwork: $f is missing (install tango-icon-theme)" >&2; exit 1; }
    pngs+=("$f")
  done
  "$convert" "${pngs[@]}" "$out/$name.ico"
  printf 'PIC_%s ICON "%s.ico"\n' "$(echo "$name" | tr '[:lower:]' '[:upper:]')" "$name" >> "$rc"
done < "$list"

# The maker's banner: the program icon beside the maker's name, on the window colour.
logo="$out/holmcraft_logo.bmp"
base=("$convert" -size 192x41 xc:'#f0f0f0' "$tango/32x32/apps/utilities-system-monitor.png" -geometry +4+4 -composite)
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf   # fonts-dejavu-core
bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
if ! [ -f "$font" ] || ! "${base[@]}" -font "$bold" -fill '#204a87' -pointsize 13 -annotate +42+19 'Holmcraft Software' \
     -font "$font" -fill '#555753' -pointsize 10 -annotate +42+33 'Brisktune Pro' -type TrueColor BMP3:"$logo" 2>/dev/null; then
  "${base[@]}" -type TrueColor BMP3:"$logo"   # no font here: the picture alone
fi
echo 'PIC_HOLMCRAFT_LOGO BITMAP "holmcraft_logo.bmp"' >> "$rc"
mv "$rc" "$out/artwork.rc"
