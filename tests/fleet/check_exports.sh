#!/usr/bin/env bash
# Fleet exports read by their real consumers: for each settings page with a recommended
# pattern, and the Start Menu page with every box set (policy values), on both machine
# images, `brisktune-cli plan` writes a .reg file, Registry.pol files and a playbook; then
#   - Wine's regedit imports the .reg into a scratch prefix of the image's kind and reg.exe
#     reads every value back equal to the plan,
#   - Samba's Group Policy parser (python3-samba) reads the Registry.pol files equal to it,
#   - ansible-playbook --syntax-check accepts the playbook, whose tasks follow the plan.
#   tests/fleet/check_exports.sh [HOST_BUILD_DIR]     (default build/host; display $FLEET_DISPLAY or :120)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/host}" && pwd)
cli="$build/brisktune-cli"
check=(/usr/bin/python3 "$root/tests/fleet/check_exports.py")
work="$build/fleet"
rm -rf "$work"
mkdir -p "$work"

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
export ANSIBLE_LOCAL_TEMP="$work/ansible-tmp" ANSIBLE_HOME="$work/ansible-home"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME WINESERVER WINELOADER 2>/dev/null || true
# Wine wants a display even for regedit; an Xvfb of our own (FLEET_DISPLAY, default :120).
Xvfb "${FLEET_DISPLAY:-:120}" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=${FLEET_DISPLAY:-:120}
cleanup() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

failures=0
ok() { echo "ok: $*"; }
bad() { echo "FAIL: $*"; failures=$((failures + 1)); }

# shellcheck source=../wine/scratch_prefix.sh
. "$root/tests/wine/scratch_prefix.sh"

for image in vista-x86 vista-x64; do
  if [ "$image" = vista-x86 ]; then
    scratch_prefix "$work/wine-win32" win32; regedit=(wine regedit); view=none
  else
    # A .reg opened on 64-bit Windows goes to the 64-bit regedit (Debian's "wine" is the
    # 32-bit loader, whose regedit writes the 32-bit view).
    scratch_prefix "$work/wine-win64" win64; regedit=(/usr/lib/wine/wine64 regedit); view=64
  fi
  plans=()
  while IFS=$'\t' read -r window _; do plans+=("$window --recommended"); done < <("$cli" pages --machine "$image")
  boxes=""
  for i in $(seq 0 11); do boxes+=" Check20($i)=on"; done
  for i in $(seq 0 6); do boxes+=" Check21($i)=on"; done
  plans+=("frmStartMenu$boxes")
  for p in "${plans[@]}"; do
    read -r -a args <<<"$p"
    name="$image-${args[0]}"
    out="$work/$name"
    mkdir -p "$out"
    code=0
    "$cli" plan "${args[@]}" --machine "$image" --json --reg "$out/plan.reg" --pol "$out/gpo" \
      --ansible "$out/plan.yml" >"$out/plan.json" 2>"$out/stderr.txt" || code=$?
    if [ "$code" -eq 2 ] && grep -q "has no recommended settings" "$out/stderr.txt"; then continue; fi
    if [ "$code" -ne 0 ]; then bad "$name: plan exit $code: $(head -3 "$out/stderr.txt")"; continue; fi
    changes=$(grep -c '"text":' "$out/plan.json" || true)

    cp "$out/plan.reg" "$WINEPREFIX/drive_c/plan.reg"
    "${regedit[@]}" /s 'C:\plan.reg' >/dev/null 2>&1 && wineserver -w
    "${check[@]}" reg "$out/plan.json" "$view" && ok "$name: Wine's regedit imports the .reg as planned ($changes changes)" \
      || bad "$name: .reg read back differs"
    "${check[@]}" pol "$out/plan.json" "$out/gpo" && ok "$name: Samba reads the Registry.pol files as planned" \
      || bad "$name: Registry.pol differs"
    if ansible-playbook --syntax-check -i localhost, "$out/plan.yml" >"$out/ansible.txt" 2>&1 \
        && "${check[@]}" ansible "$out/plan.json" "$out/plan.yml"; then
      ok "$name: ansible-playbook accepts the playbook, tasks as planned"
    else
      bad "$name: playbook refused or differs ($(tail -3 "$out/ansible.txt"))"
    fi
  done
  # The policy values really reach Registry.pol: the Start Menu plan has entries for both sides.
  for side in Machine User; do
    [ -s "$work/$image-frmStartMenu/gpo/$side/Registry.pol" ] || bad "$image: no $side/Registry.pol for the Start Menu policies"
  done
  wineserver -k 2>/dev/null || true
done

if [ "$failures" -ne 0 ]; then
  echo "fleet exports: $failures failed"
  exit 1
fi
echo "fleet exports: passed"
