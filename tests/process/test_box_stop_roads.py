#!/usr/bin/env python3
"""The real hakarin on an X display (Xvfb) while a message box of its start-up is open:
every stop road still records END exactly once, and a start that can have no lock says
why in a box that a stop signal closes.

Each case has its own display, runtime directory and program directory."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from desktop import WAIT, Desktop, wait_for  # noqa: E402

HAKARIN = os.environ["HAKARIN_EXE"]
NOBODY = 65534


class BoxStopRoads(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="hakarin-box-")
        self.exe = os.path.join(self.dir, "hakarin")
        shutil.copy2(HAKARIN, self.exe)
        self.runtime = tempfile.mkdtemp(prefix="hakarin-xdg-")
        self.log = os.path.join(self.dir, "HK%s.dat" % time.strftime("%Y%m"))
        self.procs = []
        self.desktop = Desktop()
        self.xvfb = self.desktop.start_xvfb()
        self.env = dict(self.desktop.env, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=self.runtime)
        self.env.pop("SESSION_MANAGER", None)

    def tearDown(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.kill()
            p.wait(timeout=WAIT)
        self.desktop.close()
        for path in (self.dir, self.runtime):
            os.chmod(path, 0o755)
            shutil.rmtree(path, ignore_errors=True)

    def start(self, preexec_fn=None):
        p = subprocess.Popen([self.exe], cwd="/", env=self.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, preexec_fn=preexec_fn)
        self.procs.append(p)
        return p

    def box_open(self):
        """Whether a window titled HKR, a message box of the program, is mapped."""
        r = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env, timeout=WAIT,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        return b'"HKR"' in r.stdout

    def kinds(self):
        if not os.path.exists(self.log) or not os.path.isfile(self.log):
            return []
        with open(self.log, "rb") as f:
            lines = [l for l in f.read().split(b"\r\n")[1:] if l]
        return [int(l.rsplit(b",", 1)[1]) for l in lines]

    def start_with_failed_start_box(self):
        """The program with the box about its failed START open: the log is a FIFO."""
        os.mkfifo(self.log)
        p = self.start()
        self.assertTrue(wait_for(self.box_open), "no box about the failed START")
        self.assertIsNone(p.poll())
        os.remove(self.log)  # END can be saved now
        return p

    def test_stop_signal_while_the_start_up_box_is_open_records_end_once(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                p = self.start_with_failed_start_box()
                p.send_signal(sig)
                _, err = p.communicate(timeout=WAIT)
                self.assertEqual(p.returncode, 0)
                self.assertIn("使用記録を保存できませんでした".encode(), err)
                self.assertEqual(self.kinds(), [2])
                os.remove(self.log)

    def test_display_lost_while_the_start_up_box_is_open_records_end_once(self):
        p = self.start_with_failed_start_box()
        self.xvfb.kill()
        try:
            p.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end when its display went away")
        self.assertEqual(self.kinds(), [2])

    def test_no_lock_says_why_in_a_box_that_a_stop_signal_closes(self):
        # A directory that can be written but not read cannot be locked; run as an
        # ordinary user, since root reads through permission bits.
        as_user = None
        if os.geteuid() == 0:
            for path in (self.dir, self.exe, self.runtime):
                os.chown(path, NOBODY, NOBODY)
            as_user = lambda: (os.setgid(NOBODY), os.setuid(NOBODY))  # noqa: E731
        os.chmod(self.runtime, 0o700)
        os.chmod(self.dir, 0o300)
        p = self.start(as_user)
        self.assertTrue(wait_for(lambda: self.box_open() or p.poll() is not None))
        if not self.box_open():
            _, err = p.communicate(timeout=WAIT)
            self.fail("no box about the lock; the program ended with %s: %s"
                      % (p.returncode, err.decode(errors="replace")))
        p.send_signal(signal.SIGTERM)
        _, err = p.communicate(timeout=WAIT)
        self.assertEqual(p.returncode, 2)
        self.assertIn("ロック".encode(), err)
        os.chmod(self.dir, 0o755)
        self.assertEqual([n for n in os.listdir(self.dir) if n.startswith("HK")], [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
