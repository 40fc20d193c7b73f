#!/usr/bin/env python3
"""scripts/test_summary over made-up CTest logs, as scripts/test runs it.
   test_summary_test.py PATH_OF_TEST_SUMMARY"""
import os
import subprocess
import sys
import tempfile
import unittest

SUMMARY = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "..", "..", "scripts", "test_summary")

CTEST_OUTPUT = """Test project /build
1/2 Test #1: Faults.One ....   Passed    0.05 sec
2/2 Test #2: Faults.Two ....   Passed    0.05 sec

100% tests passed, 0 tests failed out of 2
"""


def log_of(tests):
    """A CTest log (LastTest.log) of the tests, each a name and its lines of output."""
    text = "Start testing: Jan 01 00:00 UTC\n" + "-" * 58 + "\n"
    for number, (name, lines) in enumerate(tests, 1):
        text += (f"{number}/{len(tests)} Testing: {name}\n{number}/{len(tests)} Test: {name}\n"
                 f'Command: "/build/tests/program"\nDirectory: /build\nOutput:\n' + "-" * 58 +
                 "\n" + "".join(line + "\n" for line in lines) + "<end of output>\n"
                 "Test time =   0.05 sec\n" + "-" * 58 + "\nTest Passed.\n" + "-" * 58 + "\n\n")
    return text + "End testing: Jan 01 00:00 UTC\n"


def summarise(tests):
    """The summary's exit status and output over a log of the tests."""
    with tempfile.TemporaryDirectory() as build:
        os.makedirs(os.path.join(build, "Testing", "Temporary"))
        with open(os.path.join(build, "Testing", "Temporary", "LastTest.log"), "w") as log:
            log.write(log_of(tests))
        output = os.path.join(build, "ctest.out")
        with open(output, "w") as out:
            out.write(CTEST_OUTPUT)
        run = subprocess.run([sys.executable, SUMMARY, build, output], capture_output=True,
                             text=True, timeout=60)
    return run.returncode, run.stdout + run.stderr


WHOLE = "[ figures  ] a writer killed: injected 3, survived 3, lost 0 bytes"


class TestSummary(unittest.TestCase):
    def test_faults_survived_and_controls_passed_pass_and_are_added_up(self):
        status, text = summarise([
            ("Faults.One", [WHOLE]),
            ("Faults.Two", ["[ figures  ] an outage: injected 2, survived 2, lost 0 objects, "
                            "0 user files; survived as a failure told to the user, data kept: 2; "
                            "controls (no fault): 1, passed 1",
                            "[ figures  ] a link: injected 1, survived 1, lost 0 user files"]),
        ])
        self.assertEqual(status, 0, text)
        self.assertIn("all faults: injected 6, survived 6 (2 of them as a failure told to the "
                      "user, data kept); lost: 0 bytes, 0 objects, 0 user files; controls (no "
                      "fault): 1, passed 1", text)
        self.assertNotIn("figures  ] failed", text)

    def test_a_fault_not_survived_or_a_control_not_passed_fails_the_run_naming_the_case(self):
        cases = [
            ("not survived", "[ figures  ] links dropped: injected 9, survived 7, lost 0 sessions",
             "Faults.Two: links dropped: survived 7 of 9 injected"),
            ("something lost", "[ figures  ] a kill: injected 1, survived 1, lost 0 screenshots, "
             "1 user files", "Faults.Two: a kill: lost 1 user files"),
            ("control failed", "[ figures  ] redirects: injected 2, survived 2, lost 0 requests "
             "leaked; controls (no fault): 3, passed 2",
             "Faults.Two: redirects: controls passed 2 of 3"),
        ]
        for name, line, named in cases:
            with self.subTest(name):
                status, text = summarise([("Faults.One", [WHOLE]), ("Faults.Two", [line])])
                self.assertNotEqual(status, 0, text)
                self.assertIn("failed, " + named, text)
                self.assertNotIn("Faults.One:", text)

    def test_a_figure_it_cannot_read_is_shown_with_its_test(self):
        unreadable = [
            "[ figures  ] kills inside the write: 50 of 50",
            "[ figures  ] a kill: injected 1, survived 1, lost some bytes",
            "[ figures  ] a kill: injected 1, survived 1, lost 0 bytes; controls: three",
        ]
        status, text = summarise([("Faults.One", [WHOLE]), ("Faults.Two", unreadable)])
        self.assertEqual(status, 0, text)
        for line in unreadable:
            self.assertIn("not added up, from Faults.Two: " + line[len("[ figures  ] "):], text)
        self.assertIn("all faults: injected 3, survived 3; lost: 0 bytes", text)


if __name__ == "__main__":
    unittest.main()
