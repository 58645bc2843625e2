#!/usr/bin/env bash
# brisktune-cli.exe against the real machine under Wine, in a fresh scratch prefix inside
# the build tree: the reading commands, plans and undo's plan leave the machine as it was (no
# restore-point flag, no journal, no report in TEMP), status reads a page, plan lists a change,
# apply changes the registry (read back with Wine's reg.exe) and status then shows it, undo
# does what its plan said, a non-ASCII text argument reaches the registry as UTF-16, a box
# whose key is missing fails in part and is named, services lists the services as JSON.
#   tests/wine/cli_test.sh [BUILD_DIR]   (default build/win32)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/win32}" && pwd)
exe="$build/brisktune-cli.exe"
[ -f "$exe" ] || { echo "cli-test: $exe missing (build the target brisktune-cli)" >&2; exit 2; }

# shellcheck source=scratch_prefix.sh
. "$root/tests/wine/scratch_prefix.sh"
export WINEDEBUG=-all
# Wine takes the arguments from the Unix side in the locale's encoding.
export LC_ALL=C.UTF-8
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

# The reading commands, plans and undo's plan leave a fresh machine as it was: not even the
# first start's restore-point flag or a journal reaches it.
settings='HKCU\Software\Holmcraft Software\Brisktune'
wine reg add "$settings" /f >/dev/null 2>&1  # as the installer leaves it: the flag has a key to go to
run 0 "pages" pages || :
run 0 "startup" startup --json || :
run 0 "sysinfo" sysinfo --json || :
run 0 "report" report --out 'C:\bt-cli\report.html' || :
run 0 "status of every page" status --all --json || :
run 0 "plan" plan frmUAC Check24=off --no --json || :
run 0 "journal" journal --json && check "no change set yet" "assert d['sets'] == [], d"
run 2 "undo's plan with nothing to undo" undo --last --plan || :
wine reg query "$settings" /v RestorSet >/dev/null 2>&1 && fail "a reading command wrote RestorSet"
[ -z "$(find "$WINEPREFIX/drive_c/users" -name journal.jsonl)" ] || fail "a reading command wrote a journal"
[ -s "$WINEPREFIX/drive_c/bt-cli/report.html" ] || fail "the report was not copied out"
[ -z "$(find "$WINEPREFIX/drive_c/users" -name report.html)" ] || fail "the report's own file reached TEMP"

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

# The undo's plan is the undo run on a copy: the same items, and only the undo changes the machine.
run 0 "undo's plan" undo --last --plan --json && cp "$out/stdout" "$out/undo-plan.json"
wine reg query 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Policies\System' /v EnableLUA 2>/dev/null \
  | tr -d '\r' | grep -q "EnableLUA.*REG_DWORD.*0x1" || fail "the undo's plan changed the machine"
run 0 "undo" undo --last --json && check "the undo did what its plan said" "
plan = json.load(open('$out/undo-plan.json'))
strip = lambda n: n[len('would '):] if n.startswith('would ') else n
items = lambda x: [(i['change'], i['outcome'], strip(i['note'])) for i in x['items']]
assert items(plan) == items(d) and any(i[1] == 'undone' and 'EnableLUA' in i[0] for i in items(d)), (items(plan), items(d))"
wine reg query 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Policies\System' /v EnableLUA 2>/dev/null \
  | tr -d '\r' | grep -q "EnableLUA.*REG_DWORD.*0x0" || fail "the undo did not put EnableLUA back"

# A text taken from the command line in UTF-8 lands in the registry as the same UTF-16
# ("€" is 0x80 in the ANSI code page, U+20AC in UTF-16; Wine's launcher passes the
# arguments through that code page, so a character outside it cannot be tried here).
run 0 "a non-ASCII text" apply frmMiscellaneous 'Text2=Grüße €' --no --json && check "the text's write" "
w = [c for c in d['changes'] if c.get('name') == 'RegisteredOwner']
assert w and bytes.fromhex(w[0]['data']).decode('utf-16-le') == 'Grüße €\0', w"
# Read back in UTF-16 by reg.exe's export (its console output is in the OEM code page).
rm -f "$WINEPREFIX/drive_c/owner.reg"
wine reg export 'HKLM\Software\Microsoft\Windows NT\CurrentVersion' 'C:\owner.reg' /reg:64 /y >/dev/null 2>&1
/usr/bin/python3 -c "import sys
text = open(sys.argv[1], 'rb').read().decode('utf-16')
assert '\"RegisteredOwner\"=\"Grüße €\"' in text, [l for l in text.splitlines() if 'RegisteredOwner' in l]" \
  "$WINEPREFIX/drive_c/owner.reg" || fail "regedit does not read back the owner's name"
run 0 "status prints it in UTF-8" status frmMiscellaneous && { grep -qF '"Grüße €"' "$out/stdout" || fail "status shows the name"; }
# On a console (a terminal, which Wine gives the program as its console) as characters too.
script -qec "wine 'C:\\bt-cli\\brisktune-cli.exe' status frmMiscellaneous" /dev/null </dev/null 2>/dev/null \
  | tr -d '\r' | grep -qaF '"Grüße €"' && echo "ok: a console shows the name" || fail "a console shows the name"

# Wine's prefix lacks the key of "Optimize Hard Drive when idle.": failed in part, named.
run 1 "apply with a key missing" apply frmPerformance "Check1(3)=on" --no \
  && { tr -d '\r' <"$out/stderr" | grep -qF "Optimize Hard Drive when idle. (not saved: the registry key is missing)" \
       || fail "the box not saved is named"; }

run 0 "services" services --json && check "services lists the SCM's services" "
s = {x['name'].lower(): x for x in d}
assert s['spooler']['startType'] in ('manual', 'auto') and s['spooler']['state'] in ('running', 'stopped'), s['spooler']
assert set(d[0]) >= {'name', 'displayName', 'startType', 'state'}, d[0]"

[ "$failures" -eq 0 ] && echo "cli-test: passed" || { echo "cli-test: $failures failed"; exit 1; }
