#!/usr/bin/python3
"""Every test of a build has the label `unit` or `e2e` (`slow` may come
beside either), so that `ctest -L` and `ctest -LE slow` select every test
they should.

    check_labels.py CTEST BUILD-DIRECTORY
"""
import json
import subprocess
import sys

KINDS = {"unit", "e2e"}
KNOWN = KINDS | {"slow"}


def labels_of(test):
    for item in test.get("properties", []):
        if item.get("name") == "LABELS":
            return set(item.get("value", []))
    return set()


def main():
    ctest, build = sys.argv[1:3]
    listing = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"], check=True, capture_output=True,
                             text=True, timeout=120)
    tests = json.loads(listing.stdout)["tests"]
    bad = []
    for test in tests:
        labels = labels_of(test)
        if len(labels & KINDS) != 1 or not labels <= KNOWN:
            bad.append(f"{test['name']}: {sorted(labels) or 'no label'}")
    for line in bad:
        print(f"FAIL: {line}", file=sys.stderr)
    print(f"{len(tests)} tests, {len(bad)} without exactly one of unit and e2e (or with another label)")
    return 1 if bad or not tests else 0


if __name__ == "__main__":
    sys.exit(main())
