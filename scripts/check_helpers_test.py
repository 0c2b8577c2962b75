#!/usr/bin/env python3
"""Cases of scripts/check_helpers.py: snippets it must refuse and snippets it must let pass.

  scripts/check_helpers_test.py     (run by `make check-layers` before the check itself)
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_helpers  # noqa: E402


def names_of(snippet, path="estimate/x.cpp"):
    """The names the faults are about, in order."""
    return [f.split(": ", 2)[1].split(" ", 1)[0] for f in check_helpers.faults_of(path, snippet)]


class Refused(unittest.TestCase):
    CASES = [
        ("helper under its own name", "bool isDigit(char c) {\n    return c >= '0' && c <= '9';\n}", ["isDigit"]),
        ("static, returning a string", "static std::string lowerAscii(std::string s) { return s; }", ["lowerAscii"]),
        ("prefixed name", "std::string migrLowerAscii(std::string_view t) { return {}; }", ["migrLowerAscii"]),
        ("digit test of another name", "bool isFormulaDigit(char c) { return c >= '0'; }", ["isFormulaDigit"]),
        ("plain lower", "char lower(char c) { return c; }", ["lower"]),
        ("lambda", "const auto lower = [](char c) { return c; };", ["lower"]),
        ("parameters over two lines",
         "bool equalsIgnoringCase(std::string_view a,\n                        std::string_view b) {\n}",
         ["equalsIgnoringCase"]),
        ("extension", "std::string LowerExtension(std::string_view p) { return {}; }", ["LowerExtension"]),
        ("colour", "std::optional<QColor> qColour(core::Colour c) {\n}", ["qColour"]),
        ("member function", "class A {\n    bool allDigits(std::string_view s) const { return true; }\n};",
         ["allDigits"]),
        ("copy and rename of its own", "std::optional<std::string> copyBeside(const fs::path& a, const fs::path& b) {}",
         ["copyBeside"]),
        ("locale-dependent lower-casing",
         "std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });",
         ["tolower"]),
        ("unqualified isdigit", "if (isdigit(c)) {}", ["isdigit"]),
        ("file copied in place", "fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);", ["a"]),
    ]

    def test_refused(self):
        for name, snippet, expected in self.CASES:
            with self.subTest(name):
                self.assertEqual(names_of(snippet), expected)

    def test_the_line_and_the_home_are_named(self):
        faults = check_helpers.faults_of("masters/y.cpp", "// note\n/* two\nlines */\nbool isDigit(char c) {\n}\n")
        self.assertEqual(len(faults), 1)
        self.assertTrue(faults[0].startswith("masters/y.cpp:4: isDigit"), faults[0])
        self.assertIn("platform/text/ascii", faults[0])


class Passed(unittest.TestCase):
    CASES = [
        ("the helper called", "if (text::isDigit(c) && text::lowerAscii(a) == b) {}"),
        ("called inside a condition", "while (i < n && ::text::isDigit(s[i])) {\n}"),
        ("declared, not defined", "bool isDigit(char c);\nstd::string lowerAscii(std::string_view s);"),
        ("names that only contain a guarded word", "int LayoutDigitOf(std::string_view n) {}\n"
                                                   "bool isDigitOrLetter(char c) {}\nint lowerBound(int a) {}"),
        ("colour conversions of other names", "QColor toQColor(Color c) {}\nQColor drvColour(core::Colour c) {}"),
        ("words in comments and strings",
         '// std::tolower and copy_file( were used here\nthrow fs::filesystem_error("copy_file", a, b, ec);'),
        ("other functions", "std::string lowered = text::lowerAscii(name);\nauto upperLimit = 3;"),
    ]

    def test_passed(self):
        for name, snippet in self.CASES:
            with self.subTest(name):
                self.assertEqual(check_helpers.faults_of("estimate/x.cpp", snippet), [])

    def test_homes_are_not_read(self):
        for home in ("platform/text/ascii.h", "platform/os/filenames.cpp", "platform/os/fileops.cpp",
                     "platform/ui/qtconvert.h"):
            with self.subTest(home):
                self.assertEqual(check_helpers.faults_of(home, "bool isDigit(char c) {}\nfs::copy_file(a, b);"), [])


if __name__ == "__main__":
    unittest.main()
