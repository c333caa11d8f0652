#!/usr/bin/env python3
"""The real hakarin on a real X display: Xvfb as the display server, trayer as the
notification area (XEmbed), xdotool as the user's mouse and keyboard, a logind stand-in
(python3-dbusmock) on a private bus as the system's power-off service.

Each case starts its own desktop (tests/support/desktop.py): display, tray, buses and
program directory; it polls for what it waits on with a time limit, and leaves
screenshots of the menu, the about window and the shut-down question in
HAKARIN_SCREENSHOT_DIR.
"""
import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from desktop import WAIT, X11, Desktop, file_bytes, record_kinds, wait_for  # noqa: E402

HAKARIN = os.environ["HAKARIN_EXE"]
SHOTS = os.environ.get("HAKARIN_SCREENSHOT_DIR")


class TrayProgramTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)
        self.xvfb = self.desktop.start_xvfb()
        self.x11 = X11(self.desktop)
        # No desktop session bus: the icon goes the X11 way, into trayer.
        self.env = self.desktop.env
        self.env["QT_QPA_PLATFORM"] = "xcb"
        # The system bus, with logind standing in: the program never reaches a real one.
        self.logind = self.desktop.start_logind()
        self.exe = self.desktop.install_program(HAKARIN)
        self.dir = os.path.dirname(self.exe)

    def power_off_calls(self):
        calls = self.logind.GetMethodCalls("PowerOff", dbus_interface="org.freedesktop.DBus.Mock")
        return [bool(args[0]) for _, args in calls]

    # --- Processes ---

    def start_tray(self):
        return self.desktop.start_trayer(self.x11)

    def start_program(self, *args):
        return self.desktop.start_program(self.exe, *args)

    def stderr_of(self, p):
        return self.desktop.output(p)

    def ended(self, p, timeout=WAIT):
        rc = self.desktop.ended(p, timeout)
        if rc is None:
            self.fail("the program did not end")
        return rc

    def stop_records_end(self, p, before=()):
        """Stops the program from outside (SIGTERM): it ends with status 0, its END after
        its START at the end of the log."""
        p.send_signal(signal.SIGTERM)
        self.assertEqual(self.ended(p), 0)
        self.assertEqual(self.kinds(), list(before) + [1, 2])

    # --- The log ---

    def kinds(self):
        return record_kinds(self.dir)

    def log_bytes(self):
        return file_bytes(self.dir)

    # --- The X display ---

    def mapped(self, wid):
        return self.x11.mapped(wid)

    def panel(self):
        return self.x11.trayer_panel()

    def icon(self):
        """The program's icon embedded in trayer's panel, if it is there."""
        return self.x11.trayer_icon()

    def top_level(self, name=None):
        return self.x11.top_level(name)

    def windows_named(self, name):
        return self.x11.named(name)

    def xdotool(self, *args):
        self.x11.xdotool(*args)

    def right_click_menu(self, icon):
        before = {w.id for w in self.top_level()}
        menu = None
        # A click that reaches a just-embedded icon before the tray host passes events on
        # is lost (seen under ASan on a loaded machine); click again rather than fail.
        for attempt in range(3):
            self.xdotool("mousemove", *map(str, icon.centre()), "click", "3")
            menu = self.x11.new_top_level(before, timeout=WAIT / 3)
            if menu:
                break
        self.assertIsNotNone(menu, "no menu popped up")
        time.sleep(0.1)  # the menu takes the keyboard as it maps
        return menu

    def choose(self, icon, downs):
        menu = self.right_click_menu(icon)
        self.xdotool("key", *(["Down"] * downs), "Return")
        self.assertTrue(wait_for(lambda: not self.mapped(menu.id)), "the menu stayed open")

    def screenshot(self, name, window=None, crop=None):
        if not SHOTS:
            return
        os.makedirs(SHOTS, exist_ok=True)
        self.x11.screenshot(os.path.join(SHOTS, name), window, crop)

    def running_with_icon(self, *args):
        p = self.start_program(*args)
        self.assertTrue(wait_for(lambda: self.kinds() == [1]), "START was not recorded")
        icon = self.x11.settled(self.icon)
        self.assertIsNotNone(icon, "the icon did not appear in the notification area")
        return p, icon

    # --- The cases ---

    def test_icon_and_menu_end_records_start_and_end(self):
        self.start_tray()
        p, icon = self.running_with_icon()
        # Exactly one window titled "forminitform", never shown.
        hidden = self.windows_named("forminitform")
        self.assertEqual(len(hidden), 1)
        self.assertFalse(self.mapped(hidden[0].id))

        before = {w.id for w in self.top_level()}
        menu = self.right_click_menu(icon)
        time.sleep(0.3)  # a second menu (Qt's own and the program's) would be up by now
        self.assertEqual([w.id for w in self.top_level() if w.id not in before], [menu.id])
        panel = self.panel()
        left = min(menu.x, panel.x) - 8
        right = max(menu.x + menu.width, panel.x + panel.width) + 8
        bottom = max(menu.y + menu.height, panel.y + panel.height) + 8
        self.screenshot("menu.png", crop=(right - left, bottom, left, 0))
        self.xdotool("key", "Down", "Down", "Down", "Down", "Return")  # ＨＫＲの終了
        self.assertEqual(self.ended(p), 0)
        self.assertEqual(self.kinds(), [1, 2])
        self.assertTrue(wait_for(lambda: self.icon() is None), "the icon stayed")

    def test_double_click_report_and_about_window(self):
        self.start_tray()
        p, icon = self.running_with_icon()
        before = {w.id for w in self.top_level()}
        self.xdotool("mousemove", *map(str, icon.centre()), "click", "--repeat", "2",
                     "--delay", "80", "1")
        report = wait_for(lambda: [w for w in self.top_level() if w.id not in before])
        self.assertTrue(report, "no report window")
        self.assertEqual(len(report), 1, [w.name for w in report])

        self.choose(icon, 6)  # ＨＫＲについて
        about = wait_for(lambda: self.top_level("ＨＫＲについて"))
        self.assertTrue(about, "no about window")
        about = about[0]
        # 5160 x 3120 twips, centred on a 1024 x 768 screen (no window manager, no frame).
        self.assertEqual((about.width, about.height), (344, 208))
        self.assertEqual((about.x, about.y), (340, 280))
        time.sleep(0.2)  # let it paint
        self.screenshot("about.png", window=about.id)

        # About again while it is open: the same window, where it was.
        self.choose(icon, 6)
        again = self.windows_named("ＨＫＲについて")
        self.assertEqual([(w.id, w.x, w.y) for w in again], [(about.id, 340, 280)])

        # OK (1800, 2520 twips: 120, 168 pixels; 97 x 25) unloads it; the program runs on.
        self.xdotool("mousemove", str(about.x + 120 + 48), str(about.y + 168 + 12), "click", "1")
        self.assertTrue(wait_for(lambda: not self.windows_named("ＨＫＲについて")),
                        "OK did not close the about window")
        self.assertIsNone(p.poll())
        self.assertEqual(self.kinds(), [1])

        self.stop_records_end(p)

    def test_second_start_is_refused(self):
        self.start_tray()
        first, _ = self.running_with_icon()
        before = self.log_bytes()
        second = self.start_program()
        self.assertEqual(self.ended(second), 0)
        self.assertEqual(self.log_bytes(), before)
        self.assertEqual(len(self.windows_named("forminitform")), 1)
        # Given a command, a second start without a session bus cannot hand it over: it
        # says so, fails and touches nothing either.
        second = self.start_program("--show", "report")
        self.assertEqual(self.ended(second), 1)
        self.assertIn("セッションバス", self.stderr_of(second))
        self.assertEqual(self.log_bytes(), before)
        self.assertIsNone(first.poll())
        self.stop_records_end(first)

    def test_stop_signals_record_end_once(self):
        self.start_tray()
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                before = self.kinds()
                p = self.start_program()
                self.assertTrue(wait_for(lambda: self.kinds() == before + [1]))
                self.assertTrue(wait_for(self.icon))  # the event loop runs
                p.send_signal(sig)
                self.assertEqual(self.ended(p), 0)
                self.assertEqual(self.kinds(), before + [1, 2])

    def test_display_server_killed_records_end_once(self):
        self.start_tray()
        p, _ = self.running_with_icon()
        self.xvfb.kill()
        self.ended(p)  # Qt ends the process itself when the display connection breaks
        self.assertIn("X11 connection broke", self.stderr_of(p))
        self.assertEqual(self.kinds(), [1, 2])

    def test_icon_appears_when_a_tray_starts_later(self):
        p = self.start_program()
        self.assertTrue(wait_for(lambda: self.kinds() == [1]))
        self.assertTrue(wait_for(lambda: "通知領域がない" in self.stderr_of(p)),
                        self.stderr_of(p))
        self.start_tray()
        icon = self.x11.settled(self.icon)
        self.assertIsNotNone(icon, "the icon did not come when the tray did")
        self.choose(icon, 4)  # ＨＫＲの終了
        self.assertEqual(self.ended(p), 0)
        self.assertEqual(self.kinds(), [1, 2])

    def question(self):
        """The shut-down question, while it is open."""
        return next((w for w in self.top_level("HKR") if w.width > 150), None)

    def test_stop_signal_while_the_menu_or_the_question_is_open(self):
        self.start_tray()
        for opened in ("menu", "question"):
            with self.subTest(opened=opened):
                before = self.kinds()
                p = self.start_program()
                try:
                    self.assertTrue(wait_for(lambda: self.kinds() == before + [1]))
                    icon = self.x11.settled(self.icon)
                    self.assertIsNotNone(icon)
                    if opened == "menu":
                        self.right_click_menu(icon)
                    else:
                        self.choose(icon, 5)  # Windowsの終了
                        self.assertIsNotNone(wait_for(self.question))
                finally:
                    # Stopped also when a step above failed, so the next case starts alone.
                    p.send_signal(signal.SIGTERM)
                    try:
                        p.wait(timeout=WAIT)
                    except subprocess.TimeoutExpired:
                        pass
                self.assertEqual(self.ended(p), 0)
                self.assertEqual(self.kinds(), before + [1, 2])
                self.assertEqual(self.power_off_calls(), [])

    def test_shut_down_asks_then_powers_off_through_logind(self):
        self.start_tray()
        p, icon = self.running_with_icon()
        question = self.question

        # Enter (on the default button, Cancel), Esc and No: nothing happens.
        for i, key in enumerate(("Return", "Escape", "n")):
            with self.subTest(key=key):
                self.choose(icon, 5)  # Windowsの終了
                box = wait_for(question)
                self.assertIsNotNone(box, "no question")
                time.sleep(0.2)
                if i == 0:
                    self.screenshot("shutdown-question.png", window=box.id)
                self.xdotool("key", key)
                self.assertTrue(wait_for(lambda: question() is None), "the question stayed")
                self.assertIsNone(p.poll())
                self.assertEqual(self.power_off_calls(), [])
                self.assertEqual(self.kinds(), [1])

        # Yes: END, one PowerOff call (not interactive), and the program is gone.
        self.choose(icon, 5)
        self.assertIsNotNone(wait_for(question))
        time.sleep(0.2)
        self.xdotool("key", "y")
        self.assertEqual(self.ended(p), 0)
        self.assertEqual(self.power_off_calls(), [False])
        self.assertEqual(self.kinds(), [1, 2])


if __name__ == "__main__":
    unittest.main(verbosity=2)
