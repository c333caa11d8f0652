#!/usr/bin/env python3
"""Time without input on X11: the real program on Xvfb with idle_after_minutes=2 counted in
seconds (--idle-in-seconds), input from xdotool.

Two seconds without input end the period at the last input (END) and the next input starts
one (START), told by the X server's IDLETIME alarms. While the user types the program is not
woken by the input: its wake-ups during ten seconds of continuous input are counted
(voluntary context switches of all its threads, /proc/PID/task/*/status) against the
number of inputs, with the alive note rewritten every second as the only timer.
"""
import glob
import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from deadlines import scaled  # noqa: E402
from desktop import WAIT, Desktop, X11, note_seen, record_kinds, wait_for  # noqa: E402

IDLE_SECONDS = 2
ALIVE_INTERVAL = 1  # seconds: the program's one timer
TYPING_SECONDS = 10
KEYS_A_SECOND = 20


def records(directory):
    """Every record of the logs as (kind, seconds since the epoch, local time)."""
    out = []
    for name in sorted(glob.glob(os.path.join(directory, "HK*.dat"))):
        with open(name, "rb") as f:
            for line in f.read().decode().split("\r\n")[1:]:
                if not line:
                    continue
                date, _, clock, kind = line.replace('"', "").split(",")
                at = time.mktime(time.strptime(date + " " + clock, "%Y/%m/%d %H:%M:%S"))
                out.append((int(kind), at))
    return out


def wake_ups(pid):
    """The voluntary context switches of every thread of the process so far."""
    total = 0
    for status in glob.glob(f"/proc/{pid}/task/*/status"):
        try:
            with open(status) as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        total += int(line.split()[1])
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return total


class IdleOnX11(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)
        self.desktop.start_xvfb()
        self.desktop.start_session_bus()
        self.desktop.start_logind()
        self.x11 = X11(self.desktop)
        exe = self.desktop.install_program(os.environ["HAKARIN_EXE"])
        self.dir = os.path.dirname(exe)
        with open(os.path.join(self.dir, "hakarin.ini"), "wb") as f:
            f.write(f"idle_after_minutes={IDLE_SECONDS}\r\n".encode())
        self.p = self.desktop.start_program(exe, "--idle-in-seconds",
                                            f"--alive-interval={ALIVE_INTERVAL}")
        self.assertTrue(wait_for(lambda: record_kinds(self.dir) == [1]),
                        self.desktop.output(self.p))

    def note_seen(self):
        return note_seen(self.dir)

    def input_then_away(self, kinds_before):
        """One input, then none: the note stops at its second once the idle time is told
        (the once-a-second note would go on otherwise). Returns the input's moment."""
        self.x11.xdotool("mousemove", 100 + len(kinds_before), 100)
        last = time.time()
        # Told after two seconds; the note holds the last input from then on.
        self.assertTrue(
            wait_for(lambda: self.note_seen() is not None
                     and abs(self.note_seen() - int(last)) <= 1
                     and time.time() - last > IDLE_SECONDS + ALIVE_INTERVAL + 0.5,
                     timeout=scaled(IDLE_SECONDS + 10)),
            (self.note_seen(), last, self.desktop.output(self.p)))
        self.assertEqual(record_kinds(self.dir), kinds_before)
        return last

    def come_back(self, last, kinds_after):
        back = time.time()
        self.x11.xdotool("key", "a")
        self.assertTrue(wait_for(lambda: record_kinds(self.dir) == kinds_after),
                        (record_kinds(self.dir), self.desktop.output(self.p)))
        end, start = records(self.dir)[-2:]
        # END at the second of the last input, START at the return's (each within the
        # second the clock turned in).
        self.assertLessEqual(abs(end[1] - int(last)), 1, (end, last))
        self.assertLessEqual(abs(start[1] - int(back)), 1, (start, back))

    def test_away_at_the_last_input_back_at_the_next_and_no_wake_up_per_input(self):
        last = self.input_then_away([1])
        self.come_back(last, [1, 2, 1])

        # Ten seconds of continuous input: one key every 50 ms, no pause of two seconds. A
        # letter: a modifier key (shift) wakes Qt's own tracking of the keyboard's state on
        # every press and release, idle time followed or not.
        keys = TYPING_SECONDS * KEYS_A_SECOND
        before = wake_ups(self.p.pid)
        self.x11.xdotool("key", "--repeat", keys, "--delay", 1000 // KEYS_A_SECOND, "a")
        during = wake_ups(self.p.pid) - before
        self.assertEqual(record_kinds(self.dir), [1, 2, 1], self.desktop.output(self.p))
        # The alive note's timer wakes it about once a second; an input that woke it would
        # add one each. Room for a few more of the note's and the bus's.
        ticks = TYPING_SECONDS // ALIVE_INTERVAL
        self.assertLess(during, keys // 4, f"{during} wake-ups for {keys} keys")
        self.assertLessEqual(during, 4 * (ticks + 1), f"{during} wake-ups, {ticks} alive ticks")
        print(f"wake-ups during {TYPING_SECONDS} s of input ({keys} keys): {during};"
              f" alive ticks: {ticks}", file=sys.stderr)

        # The alarms are set again after the return: a second away ends and starts alike.
        last = self.input_then_away([1, 2, 1])
        self.come_back(last, [1, 2, 1, 2, 1])

        self.assertEqual(self.desktop.stop(self.p, signal.SIGTERM), 0)
        self.assertEqual(record_kinds(self.dir), [1, 2, 1, 2, 1, 2])
        self.assertNotIn("操作のない時間を知ることができない", self.desktop.output(self.p))


class IdleWithoutX11(unittest.TestCase):
    """Where idle time cannot be told yet, stderr says so once, and the program records as
    before: without a display, and in a Wayland session (WAYLAND_DISPLAY set: the X server
    beside it would not see the input of Wayland's own windows)."""

    def test_no_source_says_so_once(self):
        for case, wayland, why in (("no display", False, "表示環境がありません"),
                                   ("wayland", True, "Wayland")):
            with self.subTest(case):
                desktop = Desktop()
                self.addCleanup(desktop.close)
                if wayland:
                    desktop.start_xvfb()
                    desktop.env["WAYLAND_DISPLAY"] = "no-such-wayland-display"
                exe = desktop.install_program(os.environ["HAKARIN_EXE"])
                directory = os.path.dirname(exe)
                with open(os.path.join(directory, "hakarin.ini"), "wb") as f:
                    f.write(b"idle_after_minutes=5\r\n")
                p = desktop.start_program(exe)
                told = "操作のない時間を知ることができない"
                self.assertTrue(wait_for(lambda: told in desktop.output(p)), desktop.output(p))
                self.assertTrue(wait_for(lambda: record_kinds(directory) == [1]))
                self.assertEqual(desktop.stop(p), 0)
                self.assertEqual(desktop.output(p).count(told), 1, desktop.output(p))
                self.assertIn(why, desktop.output(p))
                self.assertEqual(record_kinds(directory), [1, 2])


if __name__ == "__main__":
    unittest.main()
