#!/usr/bin/env python3
"""`hakarin --show report|days|options|about|quit` on a real X display with a session bus, on
the harness of test_tray_e2e.py (Xvfb, trayer, xdotool, a logind stand-in).

A later start given a command hands it to the instance running from the same directory
and ends; with no instance running it starts as usual and then runs the command (quit
ends at once). A plain second start still ends at once and touches nothing, and every
directory of logs has its own instance.
"""
import os
import signal
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "support")]
import test_tray_e2e as e2e  # noqa: E402
from desktop import file_bytes, record_kinds, wait_for  # noqa: E402

WINDOWS = (("report", "時間情報表示"), ("days", "日ごとの使用時間"), ("options", "オプション"),
           ("about", "ＨＫＲについて"))


class ShowCommandTest(e2e.TrayProgramTest):
    def setUp(self):
        super().setUp()
        self.desktop.start_session_bus()

    def logs(self):
        return file_bytes(self.dir, "HK*.dat")

    def test_commands_go_to_the_running_instance(self):
        self.start_tray()
        first, _ = self.running_with_icon()
        logs = self.logs()
        for word, title in WINDOWS:
            with self.subTest(word=word):
                later = self.start_program("--show", word)
                self.assertEqual(self.ended(later), 0)
                self.assertEqual(self.stderr_of(later), "")
                self.assertTrue(wait_for(lambda: self.top_level(title)), f"no {title}")
        for word, title in WINDOWS:  # each window once
            self.assertEqual(len(self.windows_named(title)), 1, title)
        # A plain second start ends at once and touches nothing.
        plain = self.start_program()
        self.assertEqual(self.ended(plain), 0)
        self.assertEqual(self.logs(), logs)
        self.assertIsNone(first.poll())

        quit_ = self.start_program("--show", "quit")
        self.assertEqual(self.ended(quit_), 0)
        self.assertEqual(self.ended(first), 0)
        self.assertEqual(self.kinds(), [1, 2])
        for _, title in WINDOWS:
            self.assertEqual(self.windows_named(title), [], title)

    def test_without_a_running_instance_it_starts_and_runs_the_command(self):
        self.start_tray()
        quit_ = self.start_program("--show", "quit")  # nothing to end: nothing written
        self.assertEqual(self.ended(quit_), 0)
        self.assertIn("起動中のＨＫＲはありません", self.stderr_of(quit_))
        self.assertEqual(self.logs(), {})

        p = self.start_program("--show", "report")
        self.assertTrue(wait_for(lambda: self.kinds() == [1]), "START was not recorded")
        self.assertTrue(wait_for(lambda: self.top_level("時間情報表示")), "no report")
        self.assertIsNotNone(wait_for(self.icon), "no icon")
        self.stop_records_end(p)

    def test_every_directory_has_its_own_instance(self):
        self.start_tray()
        first, _ = self.running_with_icon()
        other_exe = self.desktop.install_program(e2e.HAKARIN, name="other")
        other_dir = os.path.dirname(other_exe)
        other = self.desktop.start_program(other_exe)
        self.assertTrue(wait_for(lambda: record_kinds(other_dir) == [1]))

        quit_ = self.desktop.start_program(other_exe, "--show", "quit")
        self.assertEqual(self.ended(quit_), 0)
        self.assertEqual(self.ended(other), 0)
        self.assertEqual(record_kinds(other_dir), [1, 2])
        self.assertIsNone(first.poll())
        self.assertEqual(self.kinds(), [1])
        first.send_signal(signal.SIGTERM)
        self.assertEqual(self.ended(first), 0)

    def test_arguments_it_does_not_know_are_refused_before_anything_is_touched(self):
        for args, says in ((["--show"], "--show の後に"), (["--show", "bogus"], "bogus"),
                           (["--verbose"], "--verbose")):
            with self.subTest(args=args):
                p = self.start_program(*args)
                self.assertEqual(self.ended(p), 2)
                self.assertIn(says, self.stderr_of(p))
        help_ = self.start_program("--help")
        self.assertEqual(self.ended(help_), 0)
        self.assertEqual(self.logs(), {})


def load_tests(loader, tests, pattern):
    """Only the cases of this file; the harness's own cases run from their file."""
    names = sorted(n for n in vars(ShowCommandTest) if n.startswith("test_"))
    return unittest.TestSuite(ShowCommandTest(n) for n in names)


if __name__ == "__main__":
    unittest.main(verbosity=2)
