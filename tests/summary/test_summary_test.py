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

def log_of(tests):
    """A CTest log (LastTest.log) of the tests, each a name, its lines of output and its end."""
    text = "Start testing: Jan 01 00:00 UTC\n" + "-" * 58 + "\n"
    for number, (name, lines, end) in enumerate(tests, 1):
        verdict = "Test Passed." if end == "Passed" else "Test Failed."
        text += (f"{number}/{len(tests)} Testing: {name}\n{number}/{len(tests)} Test: {name}\n"
                 f'Command: "/build/tests/program"\nDirectory: /build\nOutput:\n' + "-" * 58 +
                 "\n" + "".join(line + "\n" for line in lines) + "<end of output>\n"
                 "Test time =   0.05 sec\n" + "-" * 58 + f"\n{verdict}\n" + "-" * 58 + "\n\n")
    return text + "End testing: Jan 01 00:00 UTC\n"


def ctest_output_of(tests):
    """What CTest prints over the run of the tests: a line each, the totals and the tests that
    did not pass with how they ended."""
    text = "Test project /build\n"
    failed = [(number, name, end) for number, (name, _, end) in enumerate(tests, 1)
              if end != "Passed"]
    for number, (name, _, end) in enumerate(tests, 1):
        outcome = "Passed" if end == "Passed" else f"***{end}"
        text += f"{number}/{len(tests)} Test #{number}: {name} ....   {outcome}    0.05 sec\n"
    share = 100 * (len(tests) - len(failed)) // len(tests)
    text += f"\n{share}% tests passed, {len(failed)} tests failed out of {len(tests)}\n"
    if failed:
        text += "\nThe following tests FAILED:\n" + "".join(
            f"\t{number:3d} - {name} ({end})\n" for number, name, end in failed)
        text += "Errors while running CTest\n"
    return text


def summarise(tests, labels=None):
    """The summary's exit status and output over a run of the tests: each a name, its lines of
    output and, when it did not pass, how CTest says it ended ("Timeout", "SEGFAULT"...).
    Every test carries the label "faults" unless `labels` gives it another."""
    tests = [test if len(test) == 3 else (*test, "Passed") for test in tests]
    labels = labels or {}
    with tempfile.TemporaryDirectory() as build:
        # The tests and their labels as ctest itself lists them, before the log is written
        # (listing rewrites it), as scripts/test does.
        with open(os.path.join(build, "CTestTestfile.cmake"), "w") as listing:
            for name, _, _ in tests:
                listing.write(f'add_test("{name}" "/bin/true")\n'
                              f'set_tests_properties("{name}" PROPERTIES LABELS '
                              f'"{labels.get(name, "faults")}")\n')
        tests_json = os.path.join(build, "tests.json")
        with open(tests_json, "w") as out:
            subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, stdout=out, check=True,
                           timeout=60)
        os.makedirs(os.path.join(build, "Testing", "Temporary"), exist_ok=True)
        with open(os.path.join(build, "Testing", "Temporary", "LastTest.log"), "w") as log:
            log.write(log_of(tests))
        output = os.path.join(build, "ctest.out")
        with open(output, "w") as out:
            out.write(ctest_output_of(tests))
        run = subprocess.run([sys.executable, SUMMARY, build, output, tests_json],
                             capture_output=True, text=True, timeout=60)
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
            "[ figures  ] a kill: injected 1, survived 1, lost 0",
            "[ figures  ] a kill: injected 1, survived 1, lost: 0 bytes",
            "[ figures  ] a kill: injected 1, survived 1, lost 0.0 MiB, none",
            "[ figures  ] a lost link: injected 1, survived 1, lost 0 links, 0",
        ]
        status, text = summarise([("Faults.One", [WHOLE]), ("Faults.Two", unreadable)])
        self.assertEqual(status, 0, text)
        for line in unreadable:
            self.assertIn("not added up, from Faults.Two: " + line[len("[ figures  ] "):], text)
        self.assertIn("all faults: injected 3, survived 3; lost: 0 bytes", text)

    def test_a_figure_it_cannot_read_is_still_judged_on_what_it_shows(self):
        cases = [
            ("not survived", "[ figures  ] a kill: injected 2, survived 1, lost 0 bytes; "
             "controls: three", "survived 1 of 2 injected"),
            ("something lost", "[ figures  ] a kill: injected 1, survived 1, lost 3 user files, "
             "some bytes", "lost 3 user files"),
            ("control failed", "[ figures  ] redirects: injected 1, survived 1, lost 0 requests; "
             "controls (no fault): 2, passed 1, and more", "controls passed 1 of 2"),
            ("lost with no unit", "[ figures  ] a kill: injected 1, survived 1, lost 1", "lost 1"),
            ("lost after a colon", "[ figures  ] a kill: injected 1, survived 1, lost: 1 bytes",
             "lost 1 bytes"),
            ("lost in part of a unit", "[ figures  ] a kill: injected 1, survived 1, lost 1.5 MiB",
             "lost 1.5 MiB"),
            ("lost in a later part with no unit", "[ figures  ] a lost link: injected 1, "
             "survived 1, lost 0 links, 2", "lost 2"),
            ("lost with the unit joined", "[ figures  ] a kill: injected 1, survived 1, lost 3MiB",
             "lost 3 MiB"),
        ]
        for name, line, wrong in cases:
            with self.subTest(name):
                status, text = summarise([("Faults.One", [WHOLE]), ("Faults.Two", [line])])
                self.assertNotEqual(status, 0, text)
                shown = line[len("[ figures  ] "):]
                self.assertIn("not added up, from Faults.Two: " + shown, text)
                self.assertIn(f"failed, Faults.Two: {shown}: {wrong}", text)

    def test_a_fault_case_ended_without_its_figures_fails_the_run_naming_it(self):
        cases = [
            ("killed by the time-out", [], "Timeout", "(Timeout): no figure line"),
            ("crashed", ["[ RUN      ] Faults.Two"], "SEGFAULT", "(SEGFAULT): no figure line"),
            ("failed without a figure", [], "Failed", "(Failed): no figure line"),
            ("killed after its first figures", [WHOLE], "Timeout",
             "(Timeout): 1 figure line before it was ended"),
        ]
        for name, lines, end, named in cases:
            with self.subTest(name):
                status, text = summarise([("Faults.One", [WHOLE]), ("Faults.Two", lines, end)])
                self.assertNotEqual(status, 0, text)
                self.assertIn("did not report, Faults.Two " + named, text)
                self.assertNotIn("Faults.One (", text)

    def test_only_fault_cases_that_did_not_pass_are_asked_for_figures(self):
        status, text = summarise(
            [("Faults.One", [WHOLE]), ("Faults.Check", []), ("Storage.Slow", [], "Timeout")],
            labels={"Storage.Slow": "storage"})
        self.assertEqual(status, 0, text)
        self.assertNotIn("did not report", text)


if __name__ == "__main__":
    unittest.main()
