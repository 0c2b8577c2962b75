#!/usr/bin/env python3
"""Cases of scripts/check_layers.py's folder rule (link graphs whose folders straddle another's and
graphs whose folders do not) and of its rule on headers a folder keeps to itself.

  scripts/check_layers_test.py     (run by `make check-layers` before the check itself)
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

FOLDERS = {"zolt_codec": "edit", "zolt_edit_ui": "edit", "zolt_report": "report", "zolt_base": "base"}


class Straddles(unittest.TestCase):
    CASES = [
        ("a folder wholly below another", {"zolt_report": {"zolt_codec"}, "zolt_edit_ui": {"zolt_codec"}}, []),
        ("a folder wholly above another", {"zolt_edit_ui": {"zolt_report", "zolt_codec"}}, []),
        ("one library below, another above",
         {"zolt_report": {"zolt_codec"}, "zolt_edit_ui": {"zolt_report"}}, [("edit", "report")]),
        ("above and below through a third folder",
         {"zolt_report": {"zolt_base"}, "zolt_base": {"zolt_codec"}, "zolt_edit_ui": {"zolt_report"}},
         [("base", "edit"), ("edit", "report")]),
    ]

    def test_cases(self):
        for name, graph, expected in self.CASES:
            with self.subTest(name):
                self.assertEqual(check_layers.straddles(graph, FOLDERS), expected)

    def test_library_folders_leave_tests_out(self):
        owner = {"edit/codec.cpp": "zolt_codec", "tests/support/x.cpp": "zolt_test_support",
                 "tests/edit/codec_test.cpp": "test_codec"}
        self.assertEqual(check_layers.library_folders(owner), {"zolt_codec": "edit"})


class PrivateHeaders(unittest.TestCase):
    PRIVATE = {"edit/window.h": "edit/windowface.h"}
    CASES = [
        ("another folder includes the window", "report/menu.cpp", '#include "edit/window.h"\n', 1),
        ("an include with blanks after the hash", "report/menu.h", '#  include "edit/window.h"\n', 1),
        ("the window's own folder", "edit/page.cpp", '#include "edit/window.h"\n', 0),
        ("the interface instead", "report/menu.cpp", '#include "edit/windowface.h"\n', 0),
        ("a test of another folder", "tests/report/menu_test.cpp", '#include "edit/window.h"\n', 0),
    ]

    def test_cases(self):
        for name, path, text, faults in self.CASES:
            with self.subTest(name):
                self.assertEqual(len(check_layers.private_includes(path, text, self.PRIVATE)), faults)

    def test_the_window_of_the_suite_is_kept(self):
        self.assertIn("estimate/tfrmmis.h", check_layers.PRIVATE_HEADERS)
        self.assertTrue(check_layers.private_includes("shell/tfrmmain.cpp", '#include "estimate/tfrmmis.h"\n'))



class KeptApart(unittest.TestCase):
    APART = {"edit/page": "edit/window"}
    CASES = [
        ("the page's source includes the window", "edit/page.cpp", '#include "edit/window.h"\n', 1),
        ("the page's header includes a part file of the window", "edit/page.h",
         '#include "edit/window_detail.h"\n', 1),
        ("the page includes its host", "edit/page.cpp", '#include "edit/pagehost.h"\n', 0),
        ("the window includes the page", "edit/window.cpp", '#include "edit/page.h"\n', 0),
    ]

    def test_cases(self):
        for name, path, text, faults in self.CASES:
            with self.subTest(name):
                self.assertEqual(len(check_layers.apart_includes(path, text, self.APART)), faults)

    def test_the_cover_page_is_kept_apart(self):
        self.assertTrue(check_layers.apart_includes("estimate/coverpage.cpp", '#include "estimate/tfrmmis.h"\n'))


class IncludeLoops(unittest.TestCase):
    def test_cases(self):
        inc = '#include "edit/{}.h"\n'.format
        cases = [
            ("no loop", {"edit/a.cpp": inc("b"), "edit/b.cpp": ""}, 2, []),
            ("a header and its source are one file", {"edit/a.h": "", "edit/a.cpp": inc("a")}, 1, []),
            ("two files within the limit", {"edit/a.cpp": inc("b"), "edit/b.cpp": inc("a")}, 2, []),
            ("three files past it",
             {"edit/a.cpp": inc("b"), "edit/b.cpp": inc("c"), "edit/c.h": inc("a")}, 2,
             [["edit/a", "edit/b", "edit/c"]]),
            ("through a source and another's header",
             {"edit/a.h": "", "edit/a.cpp": inc("b"), "edit/b.h": "", "edit/b.cpp": inc("a")}, 1,
             [["edit/a", "edit/b"]]),
            ("another folder's file is no part of it",
             {"edit/a.cpp": '#include "report/b.h"\n', "edit/b.cpp": inc("a")}, 1, []),
        ]
        for name, texts, limit, expected in cases:
            with self.subTest(name):
                self.assertEqual(check_layers.include_loops(texts, limit), expected)


if __name__ == "__main__":
    unittest.main()
