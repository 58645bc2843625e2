#!/usr/bin/env python3
"""Checks one gtest run under Wine against what it should have been.

    check_gtest_run.py RUN LIST_FILE XML_FILE EXPECTED_SKIPS

RUN             the run's name in EXPECTED_SKIPS (such as conformance-i686-on-win64)
LIST_FILE       the binary's --gtest_list_tests output: every test it holds
XML_FILE        what --gtest_output=xml wrote for the run
EXPECTED_SKIPS  tests/wine/expected-skips.txt

Fails (exit 1, saying why) when the XML is missing or unreadable, when the run holds
another number of tests than the list (a test that never ran, a run cut short), when a
test skipped that the list of expected skips does not name for this run, or skipped
for another reason than the one listed, and when a test listed as skipping ran.
"""
import sys
import xml.etree.ElementTree as ET


def listed_tests(path):
    tests = []
    suite = None
    with open(path, encoding="utf-8", errors="replace") as f:
        for raw in f:
            line = raw.rstrip("\r\n")
            if not line.strip() or line.startswith("Running main()"):
                continue
            name = line.split("#", 1)[0].rstrip()
            if not line.startswith(" "):
                suite = name
            elif suite and name.strip():
                tests.append(suite + name.strip())
    return tests


def expected_skips(path, run):
    """{test: reason part} for RUN; lines are RUN TEST REASON-PART, '#' starts a comment."""
    out = {}
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split(None, 2)
            if len(parts) < 3:
                sys.exit(f"{path}:{number}: want RUN TEST REASON, got: {line}")
            if parts[0] == run:
                out[parts[1]] = parts[2]
    return out


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    run, list_file, xml_file, skips_file = sys.argv[1:]
    problems = []
    listed = listed_tests(list_file)
    if not listed:
        problems.append(f"{list_file} lists no tests")
    try:
        root = ET.parse(xml_file).getroot()
    except (OSError, ET.ParseError) as e:
        print(f"check {run}: no readable test results in {xml_file}: {e}")
        return 1

    ran, skipped = [], {}
    for suite in root.iter("testsuite"):
        for case in suite.iter("testcase"):
            name = f"{case.get('classname', suite.get('name'))}.{case.get('name')}"
            if case.get("status") != "run":
                continue
            ran.append(name)
            skip = case.find("skipped")
            if case.get("result") == "skipped" or skip is not None:
                skipped[name] = "" if skip is None else (skip.get("message") or skip.text or "")

    if len(ran) != len(listed):
        problems.append(f"{len(ran)} tests ran, but the binary holds {len(listed)} (--gtest_list_tests)")
    for name in sorted(set(listed) - set(ran)):
        problems.append(f"did not run: {name}")

    expected = expected_skips(skips_file, run)
    for name, message in sorted(skipped.items()):
        shown = " ".join(message.split())
        if name not in expected:
            problems.append(f"skipped, and not an expected skip of {run}: {name} ({shown})")
        elif expected[name] not in shown:
            problems.append(f"skipped for another reason than the listed '{expected[name]}': {name} ({shown})")
    for name in sorted(set(expected) - set(skipped)):
        state = "ran" if name in ran else "did not run" if name in listed else "is not in the binary"
        problems.append(f"listed as an expected skip of {run}, but {state}: {name}")

    for p in problems:
        print(f"check {run}: {p}")
    if problems:
        return 1
    print(f"check {run}: {len(ran)} tests ran as listed, {len(skipped)} skipped as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
