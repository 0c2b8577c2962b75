#!/usr/bin/env python3
"""Fails where a test answers boxes other than through testsupport::AnsweredBoxes.

The helper (tests/support/answeredboxes.h) checks every box it answers: one asked while a focus
change or a paint is being delivered fails the test, since the real modal box would run there. A
presenter set by hand in a test skips that check, so outside the helper's own file a test may not
call `ui::setMessagePresenter`, `ui::setInputPresenter` or `ui::setSaveFilePresenter` with a
presenter. Clearing one (`{}`), so that the program's own dialogs are shown, stays allowed: the
test application fails a modal window shown inside a focus change or paint by itself. The tests of
the presenters themselves (tests/platform/ui/messagebox_test.cpp) are not read.

  scripts/check_testboxes.py [PATH ...]     (default: every tracked test source)
"""
import re
import sys

import sourcewalk

OWN = ("tests/support/answeredboxes.h", "tests/platform/ui/messagebox_test.cpp")
KINDS = {"Message": "message", "Input": "input", "SaveFile": "save-file"}
SET = re.compile(r"(?<![\w.>])(?:ui::)?set(?P<kind>Message|Input|SaveFile)Presenter\s*\(\s*(?P<arg>[^)\s]?)")
COMMENT = re.compile(r"//.*?$|/\*.*?\*/", re.S | re.M)


def faults_of(path, text):
    if not path.startswith("tests/") or path in OWN:
        return []
    code = COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), text)
    lines = text.splitlines()
    faults = []
    for m in SET.finditer(code):
        if code.startswith("{})", m.start("arg")):
            continue
        number = code.count("\n", 0, m.start()) + 1
        faults.append(f"{path}:{number}: answers to {KINDS[m.group('kind')]} boxes set by hand; answer them "
                      f"through testsupport::AnsweredBoxes, which checks each: {lines[number - 1].strip()}")
    return faults


def main():
    sourcewalk.run(sys.argv[1:], faults_of, ("build",), OWN,
                   "check_testboxes: {faults} box answer(s) set outside testsupport::AnsweredBoxes",
                   "check_testboxes: {files} files, every test answers boxes through the checking helper")


if __name__ == "__main__":
    main()
