#!/usr/bin/env python3
"""Cases of scripts/check_linecodes.py: snippets it must refuse and snippets it must let pass.

  scripts/check_linecodes_test.py     (run by `make check-layers` before the check itself)
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_linecodes  # noqa: E402


def kinds_of(snippet):
    """The fault kinds found, one a faulty line, in order."""
    faults = check_linecodes.faults_of("estimate/x.cpp", snippet)
    return ["kind" if "line kind" in f else "code" for f in faults]


class Refused(unittest.TestCase):
    CASES = [
        ("kind read and compared at once", 'if (mei.field("fGyoKu").asInteger() == 7) {}', ["kind"]),
        ("number first", 'if (4 <= mei.field("fGyoKu").asInteger()) {}', ["kind"]),
        ("local read from fGyoKu", 'const int kind = mei.field("fGyoKu").asInteger();\nif (kind != 8) {}',
         ["kind"]),
        ("local compared number first", 'int k = t.field("fGyoKu").asInteger();\nbool b = 5 > k;', ["kind"]),
        ("member read from fGyoKu, compared in another function",
         'void a() { row.kind = mei.field("fGyoKu").asInteger(); }\nbool b(const Row& r) { return r.kind == 6; }',
         ["kind"]),
        ("code compared with a bound", "if (code >= 91000) {}", ["code"]),
        ("bound first", "if (1001 > code) {}", ["code"]),
        ("bound in parentheses", "if (code < (999)) {}", ["code"]),
        ("code text compared", 'if (text == "91001") {}', ["code"]),
        ("class by division", "const int group = code / 1000;", ["code"]),
        ("class by remainder", "const int inGroup = code % 1000;", ["code"]),
        ("first code of a class made by hand", "const int first = group * 1000 + 1;", ["code"]),
    ]

    def test_refused(self):
        for name, snippet, expected in self.CASES:
            with self.subTest(name):
                self.assertEqual(kinds_of(snippet), expected)

    def test_the_faulty_line_is_named(self):
        faults = check_linecodes.faults_of("masters/y.cpp", "// note\n/* two\nlines */\nif (code == 90999) {}\n")
        self.assertEqual(len(faults), 1)
        self.assertTrue(faults[0].startswith("masters/y.cpp:4: "), faults[0])


class Passed(unittest.TestCase):
    CASES = [
        ("named group", 'if (core::IsPricedLine(mei.field("fGyoKu").asInteger())) {}'),
        ("kind stored, not compared", 'const int kind = mei.field("fGyoKu").asInteger();\nrow.push_back(kind);'),
        ("local gone with its block",
         'void a() {\n    const int kind = mei.field("fGyoKu").asInteger();\n    use(kind);\n}\nif (kind == 4) {}'),
        ("comparison in a comment", "// fGyoKu == 7 and code >= 91000 were the old tests\nint a = 1;"),
        ("other numbers", "if (width > 10000 || rows == 999u || mm / 1000.0 > 1) {}"),
        ("other names compared with small numbers", "if (count == 7 || page != 8) {}"),
        ("a string that only holds digits of no bound", 'if (text == "9100") {}'),
    ]

    def test_passed(self):
        for name, snippet in self.CASES:
            with self.subTest(name):
                self.assertEqual(check_linecodes.faults_of("estimate/x.cpp", snippet), [])


class Read(unittest.TestCase):
    def test_only_product_sources_outside_linecode_are_read(self):
        read = list(check_linecodes.sources([
            "estimate/a.cpp", "printing/b.h", "core/linecode.cpp", "core/linecode.h", "tests/core/c.cpp",
            "bench/d.cpp", "platform/db/e.cpp", "layouteditor/f.cpp", "printing/loadlayout.cpp",
            "docs/g.md", "core/h.cpp",
        ]))
        self.assertEqual(read, ["estimate/a.cpp", "printing/b.h", "core/h.cpp"])


if __name__ == "__main__":
    unittest.main()
