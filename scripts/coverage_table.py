#!/usr/bin/env python3
"""Prints line and branch coverage per folder from gcovr's JSON summary, then the whole.

A folder is the subsystem folder (`core`, `docfiles`) or, under `platform/`, the stand-in's folder
(`platform/db`); `apps/<program>` counts as `apps`.

  scripts/coverage_table.py build-coverage/coverage.json
"""
import json
import sys


def folder_of(path):
    parts = path.split("/")
    if parts[0] == "platform" and len(parts) > 2:
        return "/".join(parts[:2])
    return parts[0] if len(parts) > 1 else "."


def percent(covered, total):
    return f"{100.0 * covered / total:5.1f}%" if total else "    -"


def table(files):
    sums = {}
    for f in files:
        s = sums.setdefault(folder_of(f["filename"]), [0, 0, 0, 0])
        s[0] += f["line_covered"]
        s[1] += f["line_total"]
        s[2] += f["branch_covered"]
        s[3] += f["branch_total"]
    rows = [(name, *s) for name, s in sorted(sums.items())]
    whole = [sum(r[i] for r in rows) for i in range(1, 5)]
    return rows, whole


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        files = json.load(f)["files"]
    rows, whole = table(files)
    print(f"{'folder':<22} {'lines':>16} {'':>6} {'branches':>16} {'':>6}")
    for name, lc, lt, bc, bt in rows + [("whole", *whole)]:
        print(f"{name:<22} {lc:>7} / {lt:<7} {percent(lc, lt)} {bc:>7} / {bt:<7} {percent(bc, bt)}")


if __name__ == "__main__":
    main()
