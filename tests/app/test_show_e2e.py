#!/usr/bin/env python3
"""`hakarin --show report|days|options|about|quit` on a real X display with a session bus, on
the harness of test_tray_e2e.py (Xvfb, trayer, xdotool, a logind stand-in).

A later start given a command hands it to the instance running from the same directory
and ends; with no instance running it starts as usual and then runs the command (quit
ends at once), also when the instance it found is just ending. A plain second start still
ends at once and touches nothing, and every directory of logs has its own instance. A
window opened on a display without a window manager leaves the program idle at once.
"""
import os
import signal
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "support")]
import test_tray_e2e as e2e  # noqa: E402
from desktop import WAIT, file_bytes, record_kinds, wait_for  # noqa: E402

WINDOWS = (("report", "時間情報表示"), ("days", "日ごとの使用時間"), ("options", "オプション"),
           ("about", "ＨＫＲについて"))

# The wake-ups of an idle program's main thread that a window shown a moment before may
# still cause over IDLE_SECONDS (its first paints, the tray host's answers): a handful. A
# watch that polled would wake it every few tens of milliseconds.
IDLE_SECONDS = 3
IDLE_WAKE_UPS = 5


def wake_ups(pid):
    """The times the process's main thread has given up the processor and been woken."""
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1]) for line in f
                    if line.startswith("voluntary_ctxt_switches:"))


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

    def test_a_window_shown_without_a_window_manager_leaves_the_program_idle(self):
        # No window manager: nobody ever tells the windows' frames.
        self.start_tray()
        first, _ = self.running_with_icon()
        # Every window is centred by the same code; these two hold no text field, whose
        # cursor blinks twice a second while it has the focus.
        for word, title in (WINDOWS[0], WINDOWS[3]):
            with self.subTest(word=word):
                later = self.start_program("--show", word)
                self.assertEqual(self.ended(later), 0)
                self.assertTrue(wait_for(lambda: self.top_level(title)), f"no {title}")
                before = wake_ups(first.pid)
                time.sleep(IDLE_SECONDS)  # a span to count over, nothing waited for
                woken = wake_ups(first.pid) - before
                self.assertLessEqual(woken, IDLE_WAKE_UPS,
                                     f"woken {woken} times in {IDLE_SECONDS} s after {title}")
        self.stop_records_end(first)

    def test_a_command_right_after_a_stop_starts_a_new_instance(self):
        self.start_tray()
        for round_ in range(3):
            with self.subTest(round=round_):
                earlier = [1, 2] * (2 * round_)  # two runs a round
                first = self.start_program()
                self.assertTrue(wait_for(lambda: self.kinds() == earlier + [1]),
                                "START was not recorded")
                self.assertIsNotNone(self.x11.settled(self.icon), "no icon")
                # The stop arrives while the instance cannot run, and the later start's
                # command comes before it has ended; then it runs on.
                first.send_signal(signal.SIGSTOP)
                first.send_signal(signal.SIGTERM)
                later = self.start_program("--show", "report")
                time.sleep(WAIT / 60)  # time for the command to reach the instance
                first.send_signal(signal.SIGCONT)
                # Opened by a new instance once the old one has gone, within a bound that
                # a start with nothing running keeps, not lost with the ending instance.
                report = wait_for(lambda: self.top_level("時間情報表示"), timeout=WAIT / 4)
                self.assertTrue(report, "no report")
                self.assertEqual(self.ended(first), 0)
                self.assertIsNone(later.poll())
                self.assertEqual(self.kinds(), earlier + [1, 2, 1])
                # The new instance takes the commands of later starts.
                quit_ = self.start_program("--show", "quit")
                self.assertEqual(self.ended(quit_), 0)
                self.assertEqual(self.stderr_of(quit_), "")  # taken, not found ending
                self.assertEqual(self.ended(later), 0)
                self.assertEqual(self.kinds(), earlier + [1, 2, 1, 2])
                self.assertTrue(wait_for(lambda: not self.top_level("時間情報表示")))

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
