"""The file walk of the source checks: which C++ sources a check reads, and the run that reads each
one, prints the faults found and fails when there are any.

A check gives the path prefixes it leaves unread (`skipped`), the files that are the home of what it
guards (`own`) and `faults_of(rel, text)`, which lists one "path:line: message" text per fault.
"""
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def sources(paths, skipped, own=()):
    """The given paths, or every tracked source, as paths from the repository's root."""
    if not paths:
        out = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], cwd=ROOT, check=True,
                             capture_output=True, text=True).stdout
        paths = out.split()
    for p in paths:
        rel = os.path.relpath(os.path.abspath(os.path.join(ROOT, p)), ROOT)
        if rel.endswith((".cpp", ".h")) and not rel.startswith(skipped) and rel not in own:
            yield rel


def run(paths, faults_of, skipped, own, failed, passed):
    """Reads each source and exits with `failed` when a fault was found, else prints `passed`; both
    are formatted with `faults` (the number found) and `files` (the number read)."""
    faults = []
    count = 0
    for rel in sources(paths, skipped, own):
        full = os.path.join(ROOT, rel)
        if not os.path.exists(full):
            continue
        count += 1
        with open(full, encoding="utf-8", errors="replace") as f:
            faults += faults_of(rel, f.read())
    for fault in faults:
        print(fault)
    if faults:
        sys.exit(failed.format(faults=len(faults), files=count))
    print(passed.format(faults=len(faults), files=count))
