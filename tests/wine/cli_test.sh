#!/usr/bin/env bash
# brisktune-cli.exe against the real machine under Wine, in a fresh scratch prefix inside
# the build tree: status reads a page, plan lists a change and leaves the machine as it was, apply
# changes the registry (read back with Wine's reg.exe) and status then shows it, a box whose
# key is missing fails in part and is named, services lists the services as JSON.
#   tests/wine/cli_test.sh [BUILD_DIR]   (default build/win32)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/win32}" && pwd)
exe="$build/brisktune-cli.exe"
[ -f "$exe" ] || { echo "cli-test: $exe missing (build the target brisktune-cli)" >&2; exit 2; }

# shellcheck source=scratch_prefix.sh
. "$root/tests/wine/scratch_prefix.sh"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
unset DISPLAY XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME WINESERVER WINELOADER 2>/dev/null || true
work="$build/wine-cli"
trap '[ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true' EXIT
scratch_prefix "$work" win64
wine winecfg -v vista >/dev/null 2>&1
wineserver -w
mkdir -p "$WINEPREFIX/drive_c/bt-cli"
cp "$exe" "$WINEPREFIX/drive_c/bt-cli/"

failures=0
out="$work/out"
mkdir -p "$out"
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# run CODE LABEL ARGS...: the exe's standard output in $out/stdout (CR LF made LF).
run() {
  local want=$1 label=$2 code=0
  shift 2
  wine 'C:\bt-cli\brisktune-cli.exe' "$@" </dev/null >"$out/raw" 2>"$out/stderr" || code=$?
  tr -d '\r' <"$out/raw" >"$out/stdout"
  if [ "$code" -ne "$want" ]; then
    fail "$label: exit $code, expected $want ($(tr -d '\r' <"$out/stderr" | grep -v '^[0-9a-f]*:' | head -2))"
    return 1
  fi
  echo "ok: $label"
}
check() {  # LABEL PYTHON: on the last output as JSON `d`
  /usr/bin/python3 -c "import json, sys
d = json.load(open(sys.argv[1]))
$2" "$out/stdout" || fail "$1"
}
# frmUAC's "Disable User Account Control" box: its key is there in a fresh prefix, and set.
setting='b = {x["control"]: x for x in d["settings"]}["Check24"]'

run 0 "status" status frmUAC --json && check "status shows the box as the prefix has it" "
$setting
assert d['window'] == 'frmUAC' and b['holds'] == 'set' and b['values'][0]['data'] == '00000000', b"

run 0 "plan on this machine" plan frmUAC Check24=off --no --json && check "plan lists the write" "
assert not d['applied'] and any(c['name'] == 'EnableLUA' and c['data'] == '01000000' and not c['failed'] for c in d['changes']), d"
wine reg query 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Policies\System' /v EnableLUA 2>/dev/null \
  | tr -d '\r' | grep -q "EnableLUA.*REG_DWORD.*0x0" || fail "the plan changed the machine"

run 0 "apply" apply frmUAC Check24=off --no --json && check "apply reports the write" "
assert d['applied'] and any(c['name'] == 'EnableLUA' and c['data'] == '01000000' and not c['failed'] for c in d['changes']), d"
wine reg query 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Policies\System' /v EnableLUA 2>/dev/null \
  | tr -d '\r' | grep -q "EnableLUA.*REG_DWORD.*0x1" || fail "reg.exe does not read back what apply wrote"
run 0 "status after apply" status frmUAC --json && check "status shows the box cleared" "
$setting
assert b['holds'] == 'cleared' and b['shown'] is False, b"

# Wine's prefix lacks the key of "Optimize Hard Drive when idle.": failed in part, named.
run 1 "apply with a key missing" apply frmPerformance "Check1(3)=on" --no \
  && { tr -d '\r' <"$out/stderr" | grep -qF "Optimize Hard Drive when idle. (not saved: the registry key is missing)" \
       || fail "the box not saved is named"; }

run 0 "services" services --json && check "services lists the SCM's services" "
s = {x['name'].lower(): x for x in d}
assert s['spooler']['startType'] in ('manual', 'auto') and s['spooler']['state'] in ('running', 'stopped'), s['spooler']
assert set(d[0]) >= {'name', 'displayName', 'startType', 'state'}, d[0]"

[ "$failures" -eq 0 ] && echo "cli-test: passed" || { echo "cli-test: $failures failed"; exit 1; }
