#!/usr/bin/env python3
"""Prints the slowest tests of a ctest run, each with its time and its share of its deadline.

A test creeping towards its deadline shows here long before a busy machine makes it fail.
The times come from the run's JUnit file (ctest --output-junit), the deadlines from the tests'
TIMEOUT properties (ctest --show-only=json-v1), else the run's own default (ctest --timeout).

usage: slowest-tests.py BUILD_DIR JUNIT_FILE [--timeout S] [--count N]
"""

import argparse
import json
import subprocess
import sys
import xml.etree.ElementTree as ET

# ctest's own default when neither the test nor the command line sets one.
CTEST_DEFAULT_TIMEOUT = 1500.0
# Past this share of its deadline a test is marked: a busier machine may stop it.
WARN_SHARE = 0.5


def deadlines(build_dir):
    out = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build_dir, check=True,
                         capture_output=True, text=True).stdout
    found = {}
    for test in json.loads(out).get("tests", []):
        for prop in test.get("properties", []):
            if prop.get("name") == "TIMEOUT":
                found[test["name"]] = float(prop["value"])
    return found


def times(junit_file):
    found = {}
    for case in ET.parse(junit_file).getroot().iter("testcase"):
        try:
            found[case.get("name")] = (float(case.get("time", "0")), case.get("status", ""))
        except ValueError:
            continue
    return found


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build_dir")
    ap.add_argument("junit_file")
    ap.add_argument("--timeout", type=float, default=CTEST_DEFAULT_TIMEOUT,
                    help="the deadline of a test without a TIMEOUT property (ctest --timeout)")
    ap.add_argument("--count", type=int, default=15)
    args = ap.parse_args(argv[1:])
    try:
        ran = times(args.junit_file)
        limits = deadlines(args.build_dir)
    except (OSError, ET.ParseError, subprocess.CalledProcessError, json.JSONDecodeError) as e:
        print(f"slowest tests: no figures ({e})")
        return 0  # a report only: the run's own result stands
    rows = []
    for name, (secs, status) in ran.items():
        limit = limits.get(name, args.timeout)
        rows.append((secs / limit if limit > 0 else 0.0, secs, limit, name, status))
    rows.sort(key=lambda r: r[1], reverse=True)
    over = [r for r in rows if r[0] >= WARN_SHARE]
    shown = rows[:args.count]
    # Every test at half its deadline or more is listed, however many are faster ones.
    more = [r for r in over if r not in shown]
    print(f"slowest {len(shown)} of {len(rows)} tests{', and the others at half their deadline' if more else ''} "
          f"(time, deadline, share of it; '!' at half or more):")
    shown += more
    for share, secs, limit, name, status in shown:
        mark = "!" if share >= WARN_SHARE else " "
        note = "" if status in ("run", "") else f"  ({status})"
        print(f"  {secs:7.1f} s  of {limit:5.0f} s  {100 * share:3.0f}% {mark} {name}{note}")
    if over:
        print(f"{len(over)} test(s) took half their deadline or more")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
