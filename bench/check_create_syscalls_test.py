"""The system-call checker must flag every way of writing a file other than once and flushed."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_create_syscalls import check  # noqa: E402

OPEN_A = '10 openat(AT_FDCWD, "SYSTEM/a.temp", O_WRONLY|O_CREAT|O_TRUNC|O_CLOEXEC, 0666) = 3'
OPEN_B = '10 openat(AT_FDCWD, "SYSTEM/PL.TXT", O_WRONLY|O_CREAT|O_TRUNC|O_CLOEXEC, 0666) = 4'
READ = '10 openat(AT_FDCWD, "SYSTEM/allsong.lst", O_RDONLY|O_CLOEXEC) = 5'
GOOD = [OPEN_A, "10 write(3, \"\"..., 10) = 10", "10 fsync(3) = 0", "10 close(3) = 0",
        READ, "10 close(5) = 0",
        OPEN_B, "10 write(4, \"\"..., 5) = 5", "10 fsync(4) = 0", "10 close(4) = 0"]


class CheckTest(unittest.TestCase):
    def test_a_sound_run_has_no_fault(self):
        report = check(GOOD, 2)
        self.assertEqual(report["faults"], [])
        self.assertEqual((report["files_written"], report["fsyncs"], report["writes"]), (2, 2, 2))

    def test_faults(self):
        cases = {
            "opened twice": (GOOD + [OPEN_A, "10 fsync(3) = 0", "10 close(3) = 0"], 2,
                             "opened for writing 2 times"),
            "no flush": ([l for l in GOOD if l != "10 fsync(4) = 0"], 2, "closed with writes"),
            "two flushes": (GOOD[:3] + ["10 fdatasync(3) = 0"] + GOOD[3:], 2, "flushed 2 times"),
            "write after flush": (GOOD[:3] + ['10 write(3, ""..., 1) = 1'] + GOOD[3:], 2,
                                  "closed with writes not flushed"),
            "interleaved": ([OPEN_A, OPEN_B] + GOOD[1:4] + GOOD[7:], 2, "still open"),
            "renamed": (GOOD + ['10 rename("x", "SYSTEM/PL.TXT") = 0'], 2, "1 renames"),
            "removed": (GOOD + ['10 unlinkat(AT_FDCWD, "x", 0) = 0'], 2, "1 removals"),
            "file missing": (GOOD, 3, "2 files written, 3 expected"),
        }
        for name, (lines, expected, fault) in cases.items():
            with self.subTest(name):
                faults = check(lines, expected)["faults"]
                self.assertTrue(any(fault in f for f in faults), faults)

    def test_files_opened_relative_to_folders_are_told_apart(self):
        lines = ['10 openat(3</m/SYSTEM>, "a.temp", O_WRONLY|O_CREAT|O_CLOEXEC, 0666) = 5</m/SYSTEM/a.temp>',
                 "10 write(5</m/SYSTEM/a.temp>, \"\"..., 3) = 3", "10 fsync(5</m/SYSTEM/a.temp>) = 0",
                 "10 close(5</m/SYSTEM/a.temp>) = 0",
                 '10 openat(4</m/B/x>, "a.temp", O_WRONLY|O_CREAT|O_CLOEXEC, 0666) = 5</m/B/x/a.temp>',
                 "10 fsync(5</m/B/x/a.temp>) = 0", "10 close(5</m/B/x/a.temp>) = 0"]
        report = check(lines, 2)
        self.assertEqual(report["faults"], [])
        self.assertEqual(report["files_written"], 2)

    def test_interrupted_calls_are_joined(self):
        lines = [OPEN_A, "10 fsync(3 <unfinished ...>", "10 <... fsync resumed>) = 0",
                 "10 close(3) = 0"]
        report = check(lines, 1)
        self.assertEqual(report["fsyncs"], 1)
        self.assertEqual(report["faults"], [])


if __name__ == "__main__":
    unittest.main()
