#!/usr/bin/env python3
"""Fails where a small shared helper is written again outside its home.

Each of these has one definition, and every file calls it:
  - ASCII letters and digits (`lowerAscii`, `upperAscii`, `equalsNoCase`, `isDigit`, `allDigits`):
    platform/text/ascii;
  - the lower-case extension of a file name (`lowerExtension`, `lowerPathExtension`):
    platform/os/filenames;
  - copying a file beside its target and renaming it into place (`copyBeside`): platform/os/fileops;
  - a stored colour number as a Qt colour (`qColour`): platform/ui/qtconvert.h.
Outside these files the check refuses a function or lambda defined under such a name, with or
without a prefix (`migrLowerAscii`, `isFormulaDigit`, `lower`; `qColour` only as it is, since the
colour conversions of other names map system colours or print colours their own way), and a call of the C library's
`tolower`, `toupper` or `isdigit`, whose answer for a byte beyond ASCII depends on the locale, and
a file copied with std::filesystem::copy_file, which writes the target in place: a copy under a new
name of its own (`copyCategoryFile`) or written out inline is still found that way.
Tests and benchmarks are not read: a test may work out what it expects without the code under
test, and a benchmark's floor does the same work with the bare library on purpose.

  scripts/check_helpers.py [PATH ...]     (default: every tracked source)
"""
import re
import sys

import sourcewalk

SKIPPED = ("tests/", "bench/", "build")
HOMES = {
    "platform/text/ascii.h": "platform/text/ascii",
    "platform/text/ascii.cpp": "platform/text/ascii",
    "platform/os/filenames.h": "platform/os/filenames",
    "platform/os/filenames.cpp": "platform/os/filenames",
    "platform/os/fileops.h": "platform/os/fileops",
    "platform/os/fileops.cpp": "platform/os/fileops",
    "platform/ui/qtconvert.h": "platform/ui/qtconvert.h",
}

# A helper's name, compared without case; a prefix of its own does not make it another helper.
GUARDED = re.compile(
    r"(?i)^(?:\w*(?:lowerascii|upperascii|equalsnocase|equalsignoringcase|alldigits|lowerextension|"
    r"lowerpathextension|copybeside)|qcolou?r|is\w*digit|(?:to)?(?:lower|upper))$")
HOME_OF = [
    (re.compile(r"(?i)ascii|nocase|ignoringcase|digit|^(?:to)?(?:lower|upper)$"), "platform/text/ascii"),
    (re.compile(r"(?i)extension"), "platform/os/filenames"),
    (re.compile(r"(?i)copybeside"), "platform/os/fileops"),
    (re.compile(r"(?i)qcolou?r"), "platform/ui/qtconvert.h"),
]
# `name(...) [const] [noexcept] {` after a return type: a function defined. The parameter list may
# run over lines but holds no body and no statement end.
FUNCTION = re.compile(r"(?<![\w.>:])(?P<type>[\w:<>*&]+[\s*&]+)(?P<name>[A-Za-z_]\w*)\s*\((?P<params>[^;{}()]*(?:\([^;{}()]*\)[^;{}()]*)*)\)"
                      r"\s*(?:const\s*)?(?:noexcept\s*)?(?:->\s*[\w:<>]+\s*)?\{")
LAMBDA = re.compile(r"\b(?:auto|std::function<[^>]*>)\s*(?:const\s*)?&?\s*(?P<name>[A-Za-z_]\w*)\s*=\s*\[")
NOT_A_TYPE = {"return", "else", "new", "delete", "throw", "case", "co_return", "typename", "using"}
C_LIBRARY = re.compile(r"(?<![\w.>])(?:std::)?(?P<name>tolower|toupper|isdigit)\s*\(")
FILE_COPY = re.compile(r"(?<![\w.>])(?:(?:std::)?(?:filesystem|fs)::)?copy_file\s*\(")
COMMENT = re.compile(r"//.*?$|/\*.*?\*/", re.S | re.M)
STRING = re.compile(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])+\'')


def blanked(text):
    """Comments and literals emptied, the line count kept, so that reports point at the right line."""
    text = COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), text)
    return STRING.sub(lambda m: m.group(0)[0] * 2, text)


def home_of(name):
    for pattern, home in HOME_OF:
        if pattern.search(name):
            return home
    return "its home"


def faults_of(path, text):
    if path in HOMES:
        return []
    code = blanked(text)
    found = []  # (offset, message)
    for m in FUNCTION.finditer(code):
        if m.group("type").strip() in NOT_A_TYPE or not GUARDED.match(m.group("name")):
            continue
        found.append((m.start("name"), f"{m.group('name')} defined again; call the one in {home_of(m.group('name'))}"))
    for m in LAMBDA.finditer(code):
        if GUARDED.match(m.group("name")):
            found.append((m.start("name"), f"{m.group('name')} defined again; call the one in {home_of(m.group('name'))}"))
    for m in C_LIBRARY.finditer(code):
        found.append((m.start("name"), f"{m.group('name')} of the C library depends on the locale; "
                                       f"call the one in platform/text/ascii"))
    for m in FILE_COPY.finditer(code):
        found.append((m.start(), "a file copied in place; copy it with os::copyBeside or os::copyFiles of "
                                 "platform/os/fileops"))
    lines = text.splitlines()
    faults = []
    for offset, message in sorted(found):
        number = code.count("\n", 0, offset) + 1
        line = lines[number - 1].strip() if number <= len(lines) else ""
        faults.append(f"{path}:{number}: {message}: {line}")
    return faults


def main():
    sourcewalk.run(sys.argv[1:], faults_of, SKIPPED, (),
                   "check_helpers: {faults} copy(ies) of a shared helper outside its home",
                   "check_helpers: {files} files, every shared helper defined once in its home")


if __name__ == "__main__":
    main()
