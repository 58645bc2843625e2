#!/usr/bin/env bash
# brisktune-cli's pages and plan: exit codes, questions, JSON, and the image left alone.
#   tests/cli/plan_test.sh CLI MACHINES_DIR
set -uo pipefail
# shellcheck source=cli_checks.sh
. "$(dirname "$0")/cli_checks.sh"

before=$(cat "$machines"/vista-x86/* | sha256sum)

expect 2 "plan without a page" -- plan
expect 2 "plan without settings" -- plan frmPerformance
expect 2 "unknown page" -- plan frmNoSuch --recommended && has stderr 'no page "frmNoSuch"' "unknown page"
expect 2 "unknown control" -- plan frmPerformance Check99=on && has stderr "has no setting Check99" "unknown control"
expect 2 "a box given text" -- plan frmPerformance "Check1(2)=maybe" && has stderr "give on or off" "box text"
expect 2 "page without a pattern" -- plan frmStartMenu --recommended && has stderr "has no recommended settings" "no pattern"
expect 0 "help" -- plan --help && has stdout "Exit codes:" "help"

# The 8+3 box asks before it is saved: refused without an answer, the question printed.
expect 3 "question refused" -- plan frmPerformance "Check1(2)=on" && has stderr "question refused" "refused"
expect 0 "question answered yes" -- plan frmPerformance "Check1(2)=on" --yes \
  && has stdout "NtfsDisable8dot3NameCreation dword 1" "yes writes the set value"
expect 0 "question answered no" -- plan frmPerformance "Check1(2)=on" --no \
  && hasnt stdout "NtfsDisable8dot3NameCreation dword 1" "no clears the box"

expect 0 "recommended as JSON" -- plan frmPerformance --recommended --json
if ! /usr/bin/python3 - "$out/stdout" <<'PY'
import json, sys
plan = json.load(open(sys.argv[1]))
assert plan["window"] == "frmPerformance", plan["window"]
kinds = {c["kind"] for c in plan["changes"]}
assert "reg-set" in kinds, kinds
assert any(c["kind"] == "reg-set" and c["name"] == "Win32PrioritySeparation" and c["data"] == "26000000"
           and c["before"] == {"present": True, "type": 4, "data": "02000000"} for c in plan["changes"])
assert plan["notModelled"] == [], plan["notModelled"]
# The registry provider's write carries the registry change it makes, with the value before.
wmi = [c for c in plan["changes"] if c["kind"] == "wmi-method"]
assert wmi and wmi[0]["object"] == "StdRegProv" and wmi[0]["method"] == "SetBinaryValue", wmi
assert [(r["kind"], r["name"], r["type"], r["data"], r["before"]) for r in wmi[0]["registry"]] == \
    [("reg-set", "UserPreferencesMask", 3, "9030078010", {"present": False})], wmi[0]["registry"]
PY
then fail "the JSON plan"; fi
# The auto tuner starts the defragmenter, which a copy cannot run: the plan says so, and
# leaves out what the program's start met before the command.
expect 1 "auto tuner" -- plan autotuner --yes \
  && has stdout "Not carried out on the copy, so the plan is only a forecast there:" "a heading" \
  && has stdout "  not run: defrag.exe c: -v -w -f" "the command not run is named"
expect 1 "auto tuner as JSON" -- plan autotuner --yes --json
/usr/bin/python3 -c "import json, sys
d = json.load(open(sys.argv[1]))
assert d['notModelled'] == ['not run: defrag.exe c: -v -w -f'], d['notModelled']
assert any(c['kind'] == 'command' and 'defrag.exe' in c['text'] for c in d['changes'])" "$out/stdout" \
  || fail "the auto tuner's JSON plan names what it did not model"
expect 0 "pages" -- pages --json && has stdout '"window": "frmPerformance"' "pages lists the Performance page"

after=$(cat "$machines"/vista-x86/* | sha256sum)
[ "$before" = "$after" ] || fail "a plan changed the machine image's files"

[ "$failures" -eq 0 ] && echo "plan_test: passed" || { echo "plan_test: $failures failed"; exit 1; }
