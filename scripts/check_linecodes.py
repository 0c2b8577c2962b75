#!/usr/bin/env python3
"""Fails where a line is classified by hand instead of through core/linecode.

A detail line is what its kind `fGyoKu` and its code `fHinCD` say, and core/linecode is the one
place that knows which numbers mean what. Outside it, this check refuses:
  - a number compared with `fGyoKu`, or with a name the same file reads `fGyoKu` into
    (`const int kind = mei.field("fGyoKu").asInteger();` ... `kind == 7`);
  - a comparison with a bound of the code space (999, 1000, 1001, 90999, 91000-91004, as a number
    or as a code text "91001"), and a class taken by hand (`code / 1000`, `code % 1000`).
Tests and benchmarks state their cases as plain numbers and are not read; neither are platform/,
which knows nothing of lines, and the layout readers, whose numbers (print items, columns) are the
layout file's and no line's.

  scripts/check_linecodes.py [PATH ...]     (default: every tracked source of the product)
"""
import re
import sys

import sourcewalk

SKIPPED = ("tests/", "bench/", "platform/", "build", "layouteditor/", "layoutfile/", "printing/loadlayout.cpp")
OWN = ("core/linecode.h", "core/linecode.cpp")

CMP = r"(?:==|!=|<=|>=|<(?!<)|>(?!>))"
NUMBER = r"-?\d+\b"
CODE_BOUNDS = r"(?:999|1000|1001|90999|9100[0-4])"
# A comparison of anything with a bound of the code space, either way round.
CODE_COMPARE = re.compile(rf"{CMP}\s*\(?\s*(?:{CODE_BOUNDS}(?![\w'.])|\"{CODE_BOUNDS}\")|"
                          rf"(?<![\w.])(?:{CODE_BOUNDS}|\"{CODE_BOUNDS}\")\s*{CMP}")
CLASS_BY_HAND = re.compile(r"[%/]\s*1000\b(?!\.)|\*\s*1000\s*\+\s*(?:1|999)\b")
# `x = ...fGyoKu...;` or `x.k = ...fGyoKu...;`: x (or every `.k`) is the kind of a line from here on.
KIND_BINDING = re.compile(r"(?:(\.|->)\s*)?\b(\w+)\s*=(?!=)[^;{}]*\bfGyoKu\b")
COMMENT = re.compile(r"//.*?$|/\*.*?\*/", re.S | re.M)
STRING = re.compile(r'"(?:\\.|[^"\\])*"')


def compared_with_number(name, member):
    ref = rf"(?:\.|->)\s*{re.escape(name)}\b" if member else rf"(?<![\w.>]){re.escape(name)}\b"
    return re.compile(rf"{ref}(?!\s*\()\s*{CMP}\s*{NUMBER}|(?<![\w.]){NUMBER}\s*{CMP}\s*(?:\w+\s*(?:\.|->)\s*)?{re.escape(name)}\b")


def strip_comments(text):
    # Keep the line count so that reports point at the right line.
    return COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), text)


def faults_of(path, text):
    """A local name read from `fGyoKu` is a kind until its block closes; a member so read
    (`line.kind`) is one in the whole file."""
    code = strip_comments(text)
    faults = []
    members = {m[1] for m in KIND_BINDING.findall(code) if m[0]}
    member_checks = [compared_with_number(n, True) for n in sorted(members)]
    gyoku_check = re.compile(rf"fGyoKu\b[^;]*?{CMP}\s*{NUMBER}|{NUMBER}\s*{CMP}[^;]*?\bfGyoKu\b")
    depth = 0
    locals_ = []  # (name, depth of its block)
    for number, line in enumerate(code.splitlines(), 1):
        bare = STRING.sub(lambda m: m.group(0) if re.fullmatch(rf'"{CODE_BOUNDS}"', m.group(0)) else '""', line)
        for m in KIND_BINDING.finditer(bare if "fGyoKu" in bare else line):
            if not m.group(1):
                locals_.append((m.group(2), depth))
        checks = member_checks + [compared_with_number(n, False) for n, _ in locals_]
        if gyoku_check.search(line) or any(c.search(bare) for c in checks):
            faults.append(f"{path}:{number}: a line kind compared with a number: {line.strip()}")
        elif CODE_COMPARE.search(bare) or CLASS_BY_HAND.search(bare):
            faults.append(f"{path}:{number}: the code space tested by hand: {line.strip()}")
        for ch in bare:
            if ch == "{":
                depth += 1
            elif ch == "}":
                depth -= 1
                locals_ = [(n, d) for n, d in locals_ if d <= depth]
    return faults


def sources(paths):
    return sourcewalk.sources(paths, SKIPPED, OWN)


def main():
    sourcewalk.run(sys.argv[1:], faults_of, SKIPPED, OWN,
                   "check_linecodes: {faults} line(s) classify lines outside core/linecode",
                   "check_linecodes: {files} files, every line kind and code read through core/linecode")


if __name__ == "__main__":
    main()
