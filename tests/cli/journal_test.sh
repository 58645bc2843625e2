#!/usr/bin/env bash
# brisktune-cli's journal and undo on a copy of an image holding a journal: the listing,
# a damaged journal reported, undo's plan leaving an item the machine changed since.
#   tests/cli/journal_test.sh CLI MACHINES_DIR
set -uo pipefail
# shellcheck source=cli_checks.sh
. "$(dirname "$0")/cli_checks.sh"

image="$out/image"
cp -r "$machines/vista-x86" "$image"
journal="$image/files/C/Users/Admin/AppData/Local/Brisktune/journal.jsonl"
mkdir -p "$(dirname "$journal")"
# Set 1 wrote Win32PrioritySeparation 0x26 over 0x18; the image holds 2 now (changed since).
# Set 2 wrote a value that was absent and is absent again (as before).
key='"key":{"hive":2147483650,"path":"SYSTEM\\CurrentControlSet\\Control\\PriorityControl","view":0,"known":true}'
cat >"$journal" <<JSON
{"v":1,"set":1,"time":[2026,12,13,9,30,0,0],"window":"Performance","button":"Save","label":"Performance: Save","record":{"kind":"reg-set",$key,"name":"Win32PrioritySeparation","value":{"type":4,"data":"26000000"},"before":{"read":0,"state":{"type":4,"data":"18000000"}},"result":0}}
{"v":1,"set":2,"time":[2026,12,13,10,0,0,0],"window":"Performance","button":"Save","label":"Performance: Save","record":{"kind":"reg-set",$key,"name":"Brisktune","value":{"type":4,"data":"01000000"},"before":{"read":0,"state":null},"result":0}}
JSON

expect 0 "help" -- journal --help && has stdout "Exit codes:" "journal help"
expect 0 "help" -- undo --help && has stdout "Exit codes:" "undo help"
expect 2 "undo without a set" -- undo --machine "$image"
expect 2 "undo of a set not there" -- undo 7 --plan --machine "$image"
expect 2 "a date that is none" -- journal --since yesterday --machine "$image"

expect 0 "journal" -- journal --machine "$image" && has stdout "1	2026-12-13 09:30:00	Performance: Save	1 changes, 1 can be undone" "set 1 listed"
expect 0 "journal since" -- journal --since "2026-12-13 09:45" --json --machine "$image"
python3 - "$out/stdout" <<'PY' || fail "journal --since --json"
import json, sys
doc = json.load(open(sys.argv[1]))
assert [s["id"] for s in doc["sets"]] == [2], doc
PY
expect 0 "one set" -- journal 1 --machine "$image" && has stdout "reg set HKLM\\SYSTEM\\CurrentControlSet\\Control\\PriorityControl Win32PrioritySeparation dword 38 was dword 24" "set 1's item"

expect 1 "plan of an undo the machine changed since" -- undo 1 --plan --machine "$image" \
  && has stderr "not undone: " "the item named" && has stdout "changed since" "left"
expect 0 "forced plan" -- undo 1 --plan --force --json --machine "$image"
python3 - "$out/stdout" <<'PY' || fail "forced plan JSON"
import json, sys
doc = json.load(open(sys.argv[1]))
assert doc["complete"] and doc["plan"], doc
assert doc["items"][0]["note"] == "would set back to dword 24", doc
PY
expect 0 "plan of everything since" -- undo --since 2026-12-13 --plan --force --machine "$image" \
  && has stdout "Plan of Undo 1 (Performance: Save), 2 (Performance: Save)" "both sets"
# The plan of an undo is the undo itself run on a copy: item for item what the undo then does.
cp -r "$image" "$out/image2"
expect 0 "plan of an undo" -- undo --since 2026-12-13 --plan --force --json --machine "$out/image2" \
  && cp "$out/stdout" "$out/plan.json"
expect 0 "the undo planned" -- undo --since 2026-12-13 --force --json --machine "$out/image2"
python3 - "$out/plan.json" "$out/stdout" <<'PY' || fail "the undo differs from its plan"
import json, sys
plan, done = (json.load(open(f)) for f in sys.argv[1:3])
assert plan["plan"] and not done["plan"], (plan, done)
strip = lambda n: n[len("would "):] if n.startswith("would ") else n
items = lambda d: [(i["set"], i["change"], i["outcome"], strip(i["note"])) for i in d["items"]]
assert items(plan) == items(done) and len(items(done)) == 2, (items(plan), items(done))
assert [i["outcome"] for i in done["items"]] == ["as before", "undone"], done["items"]
assert plan["notModelled"] == [], plan
PY
expect 0 "undo for real, forced" -- undo 1 --force --machine "$image" && has stdout "undone: " "undone"
grep -q '"Win32PrioritySeparation"=dword:00000018' "$image/registry.reg" \
  || fail "the image holds the prior value again"
expect 0 "the undo is journalled with the image" -- journal --machine "$image" \
  && has stdout "Undo Changes: Undo 1 (Performance: Save)" "the undo's own set"

printf '{"v":1,"set":3,"tim' >>"$journal"
expect 1 "damaged journal" -- journal --machine "$image" \
  && has stderr "damaged at line 5" "the damage named" && has stdout "Performance: Save" "read up to it"

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "journal and undo: all passed"
