#!/usr/bin/env python3
"""The real hakarin on an X display (Xvfb) while a message box of its start-up is open:
every stop road still records END exactly once, and a start that can have no lock says
why in a box that a stop signal closes. Then the same with a box of the options dialog or
of the report window open (a box that the window's own handler waits in): every road that
ends the program (`--show quit`, which the menu's ＨＫＲの終了 runs too, a stop signal,
sleep followed by a stop signal, the display going away) ends it with status 0 and one END.

Each case of the start-up boxes has its own display, runtime directory and program
directory; the window boxes share one display and buses per road."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from desktop import WAIT, X11, Desktop, record_kinds, wait_for  # noqa: E402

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


class WindowBoxStopRoads(unittest.TestCase):
    """A box owned by a window of the program, open while the program is ended."""

    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)
        self.desktop.start_xvfb()
        self.x11 = X11(self.desktop)
        self.desktop.start_session_bus()  # where `--show` reaches the running program
        self.logind = self.desktop.start_logind()
        self.desktop.env["QT_QPA_PLATFORM"] = "xcb"
        self.exe = self.desktop.install_program(HAKARIN)
        self.dir = os.path.dirname(self.exe)
        self.log = os.path.join(self.dir, "HK%s.dat" % time.strftime("%Y%m"))

    def start_program(self, *args):
        return self.desktop.start_program(self.exe, *args)

    def box(self):
        return next(iter(self.x11.top_level("HKR")), None)

    def open_options_box(self):
        """The options dialog with the box that refuses the unit "abc"."""
        self.start_program("--show", "options")
        options = wait_for(lambda: self.x11.top_level("オプション"))
        self.assertTrue(options, "no options dialog")
        options = options[0]
        time.sleep(0.3)
        # The text part of the unit box (1080, 120, 495 x 300 twips), then OK (360, 3240,
        # 1455 x 375 twips): 15 twips a pixel.
        self.x11.click(options.x + 72 + 16, options.y + 8 + 10)
        self.x11.xdotool("key", "ctrl+a", "BackSpace")
        self.x11.xdotool("type", "abc")
        self.x11.click(options.x + 24 + 48, options.y + 216 + 12)

    def open_report_box(self):
        """The report window with the box about a log that cannot be read (a FIFO in its
        place while the window loads), the log put back once the box is open."""
        os.rename(self.log, self.log + ".keep")
        os.mkfifo(self.log)
        self.start_program("--show", "report")
        self.assertTrue(wait_for(self.box), "no box about the log")
        os.remove(self.log)
        os.rename(self.log + ".keep", self.log)

    def end(self, p, road):
        if road == "--show quit":
            self.assertEqual(self.desktop.ended(self.start_program("--show", "quit")), 0)
        elif road == "SIGTERM":
            p.send_signal(signal.SIGTERM)
        elif road == "sleep, then SIGTERM":
            import dbus
            self.logind.EmitSignal("org.freedesktop.login1.Manager", "PrepareForSleep", "b",
                                   [dbus.Boolean(True)], dbus_interface="org.freedesktop.DBus.Mock")
            self.assertTrue(wait_for(lambda: record_kinds(self.dir) == [1, 2]))
            p.send_signal(signal.SIGTERM)
        else:  # the display goes away, as at the end of the session
            self.desktop.stop(self.desktop.procs[0], signal.SIGKILL)

    def assert_ended_cleanly(self, p, road):
        status = self.desktop.ended(p)
        said = self.desktop.output(p)
        self.assertIsNotNone(status, "the program did not end")
        # Without its display Qt itself ends the program, with status 1; never a crash.
        self.assertEqual(status, 1 if road == "display gone" else 0, said)
        self.assertNotIn("Sanitizer", said)
        self.assertEqual(record_kinds(self.dir), [1, 2])

    def test_every_road_ends_cleanly_with_a_box_of_a_window_open(self):
        for window, open_box in (("options", self.open_options_box),
                                 ("report", self.open_report_box)):
            for road in ("--show quit", "SIGTERM", "sleep, then SIGTERM", "display gone"):
                if road == "display gone" and window == "options":
                    continue  # one display per test: the report's case takes it
                with self.subTest(window=window, road=road):
                    for name in os.listdir(self.dir):
                        if name.startswith("HK"):
                            os.remove(os.path.join(self.dir, name))
                    p = self.start_program()
                    self.assertTrue(wait_for(lambda: record_kinds(self.dir) == [1]),
                                    self.desktop.output(p))
                    open_box()
                    self.assertTrue(wait_for(self.box), "no box open")
                    self.end(p, road)
                    self.assert_ended_cleanly(p, road)

    def test_display_gone_with_the_options_box_open(self):
        p = self.start_program()
        self.assertTrue(wait_for(lambda: record_kinds(self.dir) == [1]))
        self.open_options_box()
        self.assertTrue(wait_for(self.box), "no box open")
        self.end(p, "display gone")
        self.assert_ended_cleanly(p, "display gone")


if __name__ == "__main__":
    unittest.main(verbosity=2)
