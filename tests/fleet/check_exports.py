#!/usr/bin/python3
"""Reads a plan's fleet exports back through real consumers and compares them with the plan.

    check_exports.py pol PLAN.json FOLDER     Samba's Group Policy parser reads
                                              FOLDER/{Machine,User}/Registry.pol
    check_exports.py ansible PLAN.json FILE   the playbook's tasks, as YAML reads them
    check_exports.py reg PLAN.json VIEW       Wine's reg.exe reads the values back from
                                              the prefix the .reg was imported into

PLAN.json is what `brisktune-cli plan ... --json` prints. Exit 1 on any difference.
"""
import json
import re
import subprocess
import sys

REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ, REG_QWORD = 1, 2, 3, 4, 7, 11
POLICY_ROOTS = ("software\\policies", "software\\microsoft\\windows\\currentversion\\policies")
HIVES = {"HKLM": "HKEY_LOCAL_MACHINE", "HKCU": "HKEY_CURRENT_USER", "HKCR": "HKEY_CLASSES_ROOT", "HKU": "HKEY_USERS"}


def split_key(text):
    """'HKLM\\A\\B' (the plan's notation, quoted when it has blanks) -> ('HKLM', 'A\\B')."""
    text = text.strip('"')
    hive, _, path = text.partition("\\")
    return hive, path


def under_policies(path):
    p = path.lower()
    return any(p == r or p.startswith(r + "\\") for r in POLICY_ROOTS)


def registry_changes(plan):
    """The plan's registry writes in order, a WMI registry-provider write as the write it is."""
    out = []
    for c in plan["changes"]:
        if c.get("failed") or c.get("changedNothing"):
            continue
        kind = c["kind"]
        if kind in ("reg-set", "reg-delete-value", "reg-delete-key") or (kind == "reg-create-key" and not c["existed"]):
            out.append(c)
        elif kind == "wmi-method" and c["object"] == "StdRegProv" and c["method"].startswith("Set"):
            out.extend(r for r in c["registry"] if r["kind"] == "reg-set" and not r["failed"])
    return out


def fail(msgs):
    for m in msgs:
        print("check-exports: " + m)
    sys.exit(1 if msgs else 0)


def check_pol(plan, folder):
    from samba.dcerpc import preg
    from samba.ndr import ndr_unpack

    want = {"Machine": [], "User": []}
    for c in registry_changes(plan):
        hive, path = split_key(c["key"])
        side = {"HKLM": "Machine", "HKCU": "User"}.get(hive)
        if side is None or not under_policies(path):
            continue
        if c["kind"] == "reg-set":
            want[side].append((path.lower(), c["name"], c["type"], bytes.fromhex(c["data"])))
        elif c["kind"] == "reg-delete-value" and c["name"]:
            want[side].append((path.lower(), "**del." + c["name"], REG_SZ, " \0".encode("utf-16-le")))
    errors = []
    for side, entries in want.items():
        try:
            data = open(f"{folder}/{side}/Registry.pol", "rb").read()
        except FileNotFoundError:
            if entries:
                errors.append(f"{side}/Registry.pol missing, the plan has {len(entries)} entries for it")
            continue
        pol = ndr_unpack(preg.file, data)
        got = []
        for e in pol.entries:
            d = e.data
            if e.type == REG_DWORD:
                d = int(d).to_bytes(4, "little")
            elif e.type == REG_QWORD:
                d = int(d).to_bytes(8, "little")
            elif e.type in (REG_SZ, REG_EXPAND_SZ):
                d = (d + "\0").encode("utf-16-le") if isinstance(d, str) else bytes(d)
            else:
                d = bytes(d)
            got.append((e.keyname.lower(), e.valuename, e.type, d))
        if got != entries:
            errors.append(f"{side}/Registry.pol: Samba reads {got}, the plan has {entries}")
    fail(errors)


def check_ansible(plan, file):
    import yaml

    doc = yaml.safe_load(open(file, encoding="utf-8"))
    tasks = doc[0]["tasks"]
    errors = []
    want = []
    for c in plan["changes"]:
        if c.get("failed") or c.get("changedNothing"):
            continue
        if c["kind"] in ("reg-set", "reg-delete-value", "reg-delete-key") or (c["kind"] == "reg-create-key" and not c["existed"]):
            hive, path = split_key(c["key"])
            want.append(("win_regedit", hive + ":\\" + path, c.get("name"), c["kind"]))
        elif c["kind"] == "wmi-method" and c["text"].startswith("wmi StdRegProv Set"):
            r = registry_changes({"changes": [c]})
            if r:
                hive, path = split_key(r[0]["key"])
                want.append(("win_regedit", hive + ":\\" + path, r[0]["name"], "reg-set"))
        elif c["kind"].startswith("service-") and (c["kind"] != "service-start-type" or 2 <= c["startType"] <= 4):
            want.append(("win_service", c["service"], None, c["kind"]))
    got = []
    for t in tasks:
        if "ansible.windows.win_regedit" in t:
            a = t["ansible.windows.win_regedit"]
            kind = "reg-set" if "data" in a else ("reg-create-key" if a["state"] == "present" else
                                                  "reg-delete-key" if a.get("delete_key") and "name" not in a else "reg-delete-value")
            got.append(("win_regedit", a["path"], a.get("name"), kind))
        elif "ansible.windows.win_service" in t:
            a = t["ansible.windows.win_service"]
            kind = "service-start-type" if "start_mode" in a else "service-start" if a.get("state") == "started" else "service-stop"
            got.append(("win_service", a["name"], None, kind))
        else:
            errors.append(f"unknown task {t}")
    if got != want:
        errors.append(f"the playbook's tasks {got} differ from the plan's changes {want}")
    fail(errors)


def reg_query(key, view):
    args = ["wine", "reg", "query", key] + ([f"/reg:{view}"] if view != "none" else [])
    r = subprocess.run(args, capture_output=True, text=True, errors="replace")
    if r.returncode != 0:
        return None
    values = {}
    for line in r.stdout.replace("\r", "").splitlines():
        m = re.match(r"^    (.*?)    (REG_\w+)    ?(.*)$", line)
        if m:
            values[m.group(1).lower()] = (m.group(2), m.group(3))
    return values


def shown(type_, data):
    """How Wine's reg.exe prints a value of that type and data."""
    if type_ == REG_DWORD:
        return "REG_DWORD", hex(int.from_bytes(data, "little"))
    if type_ in (REG_SZ, REG_EXPAND_SZ):
        return ("REG_SZ" if type_ == REG_SZ else "REG_EXPAND_SZ"), data.decode("utf-16-le").rstrip("\0")
    if type_ == REG_BINARY:
        return "REG_BINARY", data.hex().upper()
    return None


def check_reg(plan, view):
    final = {}  # (key, name) -> (type, data) or None, the last write of each value
    for c in registry_changes(plan):
        hive, path = split_key(c["key"])
        key = HIVES[hive] + ("\\" + path if path else "")
        if c["kind"] == "reg-set":
            final[(key, c["name"].lower())] = (c["type"], bytes.fromhex(c["data"]))
        elif c["kind"] == "reg-delete-value":
            final[(key, c["name"].lower())] = None
    errors = []
    keys = {}
    for (key, name), want in final.items():
        if key not in keys:
            keys[key] = reg_query(key, view)
        values = keys[key]
        got = None if values is None else values.get(name or "(default)")
        if want is None:
            if got is not None:
                errors.append(f"{key} {name}: deleted by the plan, reads {got}")
            continue
        expect = shown(*want)
        if expect is not None and got != expect:
            errors.append(f"{key} {name}: the plan writes {expect}, Wine reads {got}")
    if not final:
        errors.append("the plan has no registry value to read back")
    fail(errors)


if __name__ == "__main__":
    mode, plan_file, target = sys.argv[1:4]
    plan = json.load(open(plan_file, encoding="utf-8"))
    {"pol": check_pol, "ansible": check_ansible, "reg": check_reg}[mode](plan, target)
