#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine; quick when all is there.
set -euo pipefail

packages=(
  cmake ninja-build g++ libgtest-dev googletest nlohmann-json3-dev
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  clang libclang-rt-14-dev
  wine wine64 wine32:i386 fonts-wine xvfb xauth x11-utils x11-apps imagemagick tango-icon-theme
  fonts-dejavu-core python3 fp-utils nsis gdu
  python3-samba python3-yaml ansible
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
