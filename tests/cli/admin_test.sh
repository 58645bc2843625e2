#!/usr/bin/env bash
# brisktune-cli's administrator's commands on machine images: exit codes, JSON shapes,
# refused questions, apply changing only the image it names, and a plan equal, record for
# record, to what apply then does.
#   tests/cli/admin_test.sh CLI MACHINES_DIR
set -uo pipefail
# shellcheck source=cli_checks.sh
. "$(dirname "$0")/cli_checks.sh"
# json LABEL PYTHON: runs the check on the last standard output, parsed as `d`.
json() {
  /usr/bin/python3 -c "import json, sys
d = json.load(open(sys.argv[1]))
$2" "$out/stdout" || fail "$1: the JSON"
}
digest() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha256sum | sha256sum); }

image=$out/img
cp -r "$machines/vista-x86" "$image"
shipped=$(digest "$machines/vista-x86")

# --- usage, and --help on every command
for c in scenario clean-search pages status plan apply services startup clean sysinfo report; do
  expect 0 "$c --help" -- "$c" --help && has stdout "Usage: brisktune-cli $c" "$c --help"
done
expect 2 "an unknown flag" -- services --frobnicate && has stderr "unknown flag --frobnicate" "unknown flag"
expect 2 "status without a page" -- status
expect 2 "--yes and --no" -- plan frmPerformance --recommended --yes --no
expect 2 "an unknown preset" -- plan --preset Turbo && has stderr '"Power User"' "the presets named"
expect 2 "an unknown category" -- sysinfo "No Such Thing"
expect 2 "clean without --plan" -- clean
expect 2 "apply on a built-in image" -- apply frmPerformance --recommended && has stderr "built-in image" "built-in"
expect 2 "a setting of no page" -- status frmNoSuch

# --- JSON shapes of the listings
expect 0 "services" -- services --json --machine "$image" && json services '
s = {x["name"]: x for x in d}
assert set(d[0]) >= {"name", "displayName", "startType", "state"}, d[0]
assert s["Spooler"]["state"] == "running" and s["Spooler"]["startType"] == "auto", s["Spooler"]'
expect 0 "startup" -- startup --json --machine "$image" && json startup '
assert {"location": "HKLM/Run", "name": "OldToolbarUpdater",
        "path": "C:\\Program Files\\OldToolbar\\tbupdate.exe /silent"} in d, d'
expect 0 "sysinfo of one category" -- sysinfo "Processor Information" --json --machine "$image" && json sysinfo '
assert d["category"] == "Processor Information" and any(r["label"].startswith("Address Width") for r in d["rows"]), d'
expect 0 "status" -- status frmPerformance --json --machine "$image" && json status '
b = {x["control"]: x for x in d["settings"]}
assert b["Check1(1)"]["holds"] == "cleared" and b["Check1(1)"]["shown"] is False, b["Check1(1)"]
assert b["Check1(0)"]["holds"] == "set" and b["Check1(0)"]["values"][0]["data"] == "01000000", b["Check1(0)"]
assert b["Check1(3)"]["holds"] == "neither" and b["Check1(3)"]["values"][0]["present"] is False, b["Check1(3)"]'
expect 0 "status of every page" -- status --all --json --machine "$image" && json "status --all" '
assert len(d) > 5 and all(p["settings"] for p in d), [p["window"] for p in d]'
expect 0 "the report" -- report --out "$out/report.html" --machine "$image" \
  && grep -q "<TITLE>Brisktune Pro System Information</TITLE>" "$out/report.html" || fail "the report's file"

# --- questions: refused (exit 3, printed) unless answered
expect 3 "a preset's question refused" -- plan --preset Safe --machine "$image" \
  && has stderr "question refused" "preset refused" && has stderr "Would you like to apply these settings?" "the question"
expect 3 "the cleaner's question refused" -- clean --plan --machine "$image" \
  && has stderr "Are you sure you want to delete these files?" "cleaner refused"
expect 3 "apply with a question refused" -- apply --preset Safe --machine "$image"
[ "$(digest "$image")" = "$(digest "$machines/vista-x86")" ] || fail "a refused apply wrote the image"

# --- plans change nothing; apply changes only its image, and status sees it
expect 0 "plan a page" -- plan frmPerformance "Check1(3)=on" --machine "$image" --json
cp "$out/stdout" "$out/plan-page.json"
expect 1 "plan the cleaner (a file in use fails on the copy)" -- clean --plan --yes --json --machine "$image" \
  && json "clean plan" '
assert all(c["kind"] == "file-recycle" for c in d["changes"]) and len(d["changes"]) > 5, d["changes"][:3]' \
  && has stderr "failed on the copy: file recycle" "the failed recycle named"
[ "$(digest "$image")" = "$(digest "$machines/vista-x86")" ] || fail "a plan changed the image"

expect 0 "apply a page" -- apply frmPerformance "Check1(3)=on" --machine "$image" --json
cp "$out/stdout" "$out/apply-page.json"
expect 0 "status after apply" -- status frmPerformance --json --machine "$image" && json "status after apply" '
b = {x["control"]: x for x in d["settings"]}
assert b["Check1(3)"]["holds"] == "set" and b["Check1(3)"]["shown"] is True, b["Check1(3)"]'
[ "$(digest "$image")" != "$(digest "$machines/vista-x86")" ] || fail "apply left the image as it was"

# --to: the changed image goes there; the one named stays as it was.
before=$(digest "$image")
# (Power User names a service this machine lacks: failed in part, and named.)
expect 1 "apply --to" -- apply --preset "power user" --yes --json --machine "$image" --to "$out/copy" \
  && has stderr 'failed: service "Visual Studio Analyzer RPC bridge"' "the missing service named"
cp "$out/stdout" "$out/applied.json"
[ "$(digest "$image")" = "$before" ] || fail "apply --to changed the image it read"
expect 0 "services of the copy" -- services --json --machine "$out/copy" && /usr/bin/python3 - "$out/applied.json" "$out/stdout" <<'PY' || fail "the copy does not hold what apply did"
import json, sys
applied, services = (json.load(open(f)) for f in sys.argv[1:3])
types = {2: "auto", 3: "manual", 4: "disabled"}
now = {s["name"].lower(): s["startType"] for s in services}
done = [c for c in applied["changes"] if c["kind"] == "service-start-type" and not c["failed"]]
assert len(done) > 20, len(done)
for c in done:
    assert now[c["service"].lower()] == types[c["startType"]], c["text"]
PY

# A box whose key is missing is not saved, and no change shows it: failed in part, named.
cp -r "$machines/vista-x86" "$out/nokey"
/usr/bin/python3 - "$out/nokey/registry.reg" <<'PY'
import sys
p = sys.argv[1]
raw = open(p, "rb").read()
enc = "utf-16" if raw[:2] == b"\xff\xfe" else "utf-8"
text = raw.decode(enc)
key = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\OptimalLayout]"
assert key in text
text = "\n".join(line for line in text.split("\n") if line.rstrip("\r") != key)
open(p, "wb").write(text.encode(enc))
PY
expect 1 "a key missing" -- apply frmPerformance "Check1(3)=on" --machine "$out/nokey" \
  && has stderr "failed: frmPerformance: Optimize Hard Drive when idle. (not saved: the registry key is missing)" "not saved named"

mkdir -p "$out/precious" && echo keep >"$out/precious/notes.txt"
expect 2 "--to a folder that is no image" -- apply --preset Safe --yes --machine "$image" --to "$out/precious" \
  && has stderr "holds something other than a machine image" "why --to is refused"
[ -f "$out/precious/notes.txt" ] || fail "apply --to removed a folder that was no image"

# --- the plan of an action is what apply then does, record for record
same() {  # LABEL ARGS...: plan then apply on a fresh image, the records compared
  local label=$1
  shift
  rm -rf "$out/eq" && cp -r "$machines/vista-x86" "$out/eq"
  "$cli" plan "$@" --machine "$out/eq" --json >"$out/plan.json" 2>/dev/null
  "$cli" apply "$@" --machine "$out/eq" --json >"$out/apply.json" 2>/dev/null
  /usr/bin/python3 - "$out/plan.json" "$out/apply.json" <<'PY' || fail "$label: the plan is not what apply did"
import json, sys
plan, applied = (json.load(open(f)) for f in sys.argv[1:3])
assert plan["changes"], "an empty plan proves nothing"
assert applied["applied"] and not plan["applied"]
assert plan["changes"] == applied["changes"], [
    (p["text"], a["text"]) for p, a in zip(plan["changes"], applied["changes"]) if p != a][:3]
PY
}
same "a page's recommended pattern" frmPerformance --recommended --yes
same "a preset" --preset Safe --yes
same "the auto tuner" autotuner --yes

# --- a host folder for the cleaner, read only
mkdir -p "$out/host/sub" && echo x >"$out/host/sub/old.tmp" && echo y >"$out/host/keep.txt"
expect 0 "clean a host folder" -- clean --plan "$out/host" --json && json "host clean" '
assert [c["path"] for c in d["changes"]] == ["C:\\sub\\old.tmp"], d["changes"]'
[ -f "$out/host/sub/old.tmp" ] || fail "the host folder was changed"
expect 2 "a folder's plan exported" -- clean --plan "$out/host" --reg "$out/x.reg" && has stderr "no fleet export" "why"

[ "$(digest "$machines/vista-x86")" = "$shipped" ] || fail "the shipped image was changed"
[ "$failures" -eq 0 ] && echo "admin_test: passed" || { echo "admin_test: $failures failed"; exit 1; }
