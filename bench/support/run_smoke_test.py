#!/usr/bin/env python3
"""Checks bench/run_smoke against a stand-in benchmark program: which benchmarks it chooses, and
that each way a smoke run can go wrong fails it.

    run_smoke_test.py RUN_SMOKE
"""
import json
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

RUN_SMOKE = None

# Answers the listing and the run as a Google Benchmark program does; STANDIN_MODE picks what goes
# wrong. It writes the filter and the environment it was given to STANDIN_SEEN.
STANDIN = textwrap.dedent("""\
    #!/usr/bin/env python3
    import json, os, sys
    mode = os.environ["STANDIN_MODE"]
    if "--benchmark_list_tests=true" in sys.argv:
        print("upload/256/iterations:1\\nupload/64/iterations:1\\nupload/1024/iterations:1")
        print("sync/iterations:1")
        sys.exit(0)
    with open(os.environ["STANDIN_SEEN"], "w") as seen:
        json.dump({"argv": sys.argv[1:], "smoke": os.environ.get("VEYRA_BENCH_SMOKE")}, seen)
    if mode == "crash":
        sys.exit(134)
    if mode == "sanitiser":
        sys.stderr.write("sync.cpp:12:3: runtime error: signed integer overflow\\n")
    entries = [{"name": "upload/64/iterations:1", "iterations": 300 if mode == "iterations" else 1,
                "real_time": 1.5, "completion_ms": 0.25}]
    if mode != "missing":
        entries.append({"name": "sync/iterations:1", "iterations": 1, "real_time": 2.5,
                        "error_occurred": mode == "error", "error_message": "the sync failed"})
    print(json.dumps({"benchmarks": entries}))
""")


class RunSmokeTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.program = Path(self.folder.name) / "standin_bench"
        self.program.write_text(STANDIN)
        self.program.chmod(0o755)
        self.seen = Path(self.folder.name) / "seen.json"

    def tearDown(self):
        self.folder.cleanup()

    def run_smoke(self, mode):
        environment = dict(os.environ, STANDIN_MODE=mode, STANDIN_SEEN=str(self.seen))
        environment.pop("VEYRA_BENCH_SMOKE", None)
        return subprocess.run([sys.executable, RUN_SMOKE, str(self.program)], capture_output=True,
                              text=True, env=environment, check=False)

    def test_runs_each_benchmark_once_on_its_smallest_size(self):
        done = self.run_smoke("ok")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        seen = json.loads(self.seen.read_text())
        self.assertEqual(seen["smoke"], "1")
        self.assertIn("--benchmark_filter=^(upload/64/iterations:1|sync/iterations:1)$",
                      seen["argv"])
        self.assertIn("--benchmark_min_time=0", seen["argv"])
        self.assertIn("completion_ms=0.25", done.stdout)  # figures printed, not judged

    def test_fails_when_the_run_goes_wrong(self):
        cases = [
            ("crash", "exit status 134"),
            ("sanitiser", "a sanitiser reported"),
            ("error", "sync/iterations:1: the sync failed"),
            ("missing", "sync/iterations:1: no result"),
            ("iterations", "upload/64/iterations:1: ran 300 iterations, not 1"),
        ]
        for mode, reason in cases:
            with self.subTest(mode=mode):
                done = self.run_smoke(mode)
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                self.assertIn(f"FAILED: {reason}", done.stdout)


if __name__ == "__main__":
    RUN_SMOKE = sys.argv.pop(1)
    unittest.main()
