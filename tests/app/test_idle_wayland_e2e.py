#!/usr/bin/env python3
"""Time without input through ext-idle-notify-v1, which no host of these tests offers: the
real program (Qt offscreen, WAYLAND_DISPLAY naming the compositor) against a compositor of
the tests' own (tests/support/idle_compositor.cpp) that offers both ext-idle-notify-v1 and
KDE's org_kde_kwin_idle, as KWin 5.27 does, and tells on stdout what its clients ask for.

The program takes ext-idle-notify-v1, watching for the time asked for (idle_after_minutes=2
counted in seconds); its idled ends the period at the last input (END), the resumed of the
next input starts one (START), and the watch tells the next time alike.
"""
import os
import queue
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from deadlines import scaled  # noqa: E402
from desktop import WAIT, Desktop, record_kinds, wait_for  # noqa: E402
from test_idle_x11_e2e import records  # noqa: E402

IDLE_SECONDS = 2


class Compositor:
    """The tests' compositor: its lines read as they come, its input written on demand."""

    def __init__(self, desktop):
        self.p = desktop.start([os.environ["HAKARIN_IDLE_COMPOSITOR"]], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, log="compositor")
        self.lines = queue.Queue()
        threading.Thread(target=self.read, daemon=True).start()
        socket = self.next_line()
        if not socket.startswith("socket "):
            raise RuntimeError(f"the compositor made no socket: {socket}")
        desktop.env["WAYLAND_DISPLAY"] = socket.split()[1]

    def read(self):
        for line in self.p.stdout:
            self.lines.put(line.decode().strip())

    def next_line(self, timeout=WAIT):
        try:
            return self.lines.get(timeout=scaled(timeout))
        except queue.Empty:
            return None

    def input(self):
        self.p.stdin.write(b"input\n")
        self.p.stdin.flush()


class IdleThroughExtIdleNotify(unittest.TestCase):
    def test_ext_idle_notify_preferred_away_at_the_last_input_back_at_the_next(self):
        desktop = Desktop()
        self.addCleanup(desktop.close)
        compositor = Compositor(desktop)
        exe = desktop.install_program(os.environ["HAKARIN_EXE"])
        directory = os.path.dirname(exe)
        with open(os.path.join(directory, "hakarin.ini"), "wb") as f:
            f.write(f"idle_after_minutes={IDLE_SECONDS}\r\n".encode())
        p = desktop.start_program(exe, "--idle-in-seconds",
                                  env=dict(desktop.env, QT_QPA_PLATFORM="offscreen"))
        self.assertTrue(wait_for(lambda: record_kinds(directory) == [1]), desktop.output(p))

        # One watch, of the newer protocol, at the time asked for; armed now, as if the last
        # input were now.
        self.assertEqual(compositor.next_line(), f"watch ext-idle-notify-v1 {IDLE_SECONDS * 1000}",
                         desktop.output(p))
        last = time.time()
        kinds = [1]
        for _ in range(2):
            self.assertEqual(compositor.next_line(IDLE_SECONDS + 10), "idled ext-idle-notify-v1")
            time.sleep(1)  # away for a while: END is not the return's moment
            self.assertEqual(record_kinds(directory), kinds)  # told at the return
            back = time.time()
            compositor.input()
            self.assertEqual(compositor.next_line(), "resumed ext-idle-notify-v1")
            kinds += [2, 1]
            self.assertTrue(wait_for(lambda: record_kinds(directory) == kinds),
                            (record_kinds(directory), desktop.output(p)))
            end, start = records(directory)[-2:]
            self.assertLessEqual(abs(end[1] - int(last)), 1, (end, last))
            self.assertLessEqual(abs(start[1] - int(back)), 1, (start, back))
            last = back  # the return is the next time's last input
        self.assertEqual(desktop.stop(p), 0)
        self.assertEqual(record_kinds(directory), kinds + [2])
        self.assertNotIn("操作のない時間を知ることができない", desktop.output(p))
        # No other watch was ever asked for (the one kept across both returns), and the
        # program's end let it go.
        self.assertEqual(compositor.next_line(), "dropped ext-idle-notify-v1")


if __name__ == "__main__":
    unittest.main()
