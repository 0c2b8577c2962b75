#!/usr/bin/env python3
"""Cases of scripts/check_testboxes.py.

  scripts/check_testboxes_test.py     (run by `make check-layers` before the check itself)
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_testboxes  # noqa: E402


def count(snippet, path="tests/masters/x_test.cpp"):
    return len(check_testboxes.faults_of(path, snippet))


class Cases(unittest.TestCase):
    def test_refused(self):
        for name, snippet in [
            ("member", "previous_ = ui::setMessagePresenter([this](const ui::Message& m) {"),
            ("local", "const auto previous = ui::setMessagePresenter(\n    [&](const ui::Message&) { return a; });"),
            ("restored", "ui::setMessagePresenter(previous_);"),
            ("input", "previousInput_ = ui::setInputPresenter([this](const ui::InputRequest&) { return x; });"),
            ("save file", "ui::setSaveFilePresenter(std::move(previous));"),
        ]:
            with self.subTest(name):
                self.assertEqual(count(snippet), 1)

    def test_passed(self):
        for name, snippet, path in [
            ("cleared for the program's dialogs", "ui::setMessagePresenter({});", "tests/shell/typing_test.cpp"),
            ("the helper", "boxes_.emplace([this](const ui::Message& m) { return ui::Answer::Ok; });",
             "tests/shell/typing_test.cpp"),
            ("in a comment", "// ui::setMessagePresenter(previous_);", "tests/shell/typing_test.cpp"),
            ("the helper's own file", "ui::setMessagePresenter(std::move(previous_));",
             "tests/support/answeredboxes.h"),
            ("the program itself", "previous = ui::setMessagePresenter(p);", "platform/ui/messagebox.cpp"),
        ]:
            with self.subTest(name):
                self.assertEqual(count(snippet, path), 0)

    def test_the_line_is_named(self):
        faults = check_testboxes.faults_of("tests/a_test.cpp", "// x\n\n  ui::setInputPresenter(p);\n")
        self.assertEqual(len(faults), 1)
        self.assertTrue(faults[0].startswith("tests/a_test.cpp:3: answers to input boxes"), faults[0])


if __name__ == "__main__":
    unittest.main()
