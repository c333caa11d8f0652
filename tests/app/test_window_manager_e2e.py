#!/usr/bin/env python3
"""The program's windows under a real window manager (openbox, as LXQt and tint2 desktops
use it), on the harness of test_tray_e2e.py (Xvfb, trayer, xdotool, a logind stand-in).

The report and about windows are centred on the screen with the frame the window manager
draws around them, the options dialog in the work area openbox leaves above a bar of 40
pixels (its margin), and they carry the program's icon at its sizes; the about window and the shut-down question opened while the report
window stays on top come above it.
"""
import os
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "support")]
import test_tray_e2e as e2e  # noqa: E402
from desktop import wait_for  # noqa: E402

MENU_OPTIONS, MENU_SHUT_DOWN, MENU_ABOUT = 3, 5, 6
SCREEN = (1024, 768)
ICONS = os.path.join(HERE, "..", "..", "resources", "icons")
ICON_SIZES = sorted((int(n[8:-4]),) * 2 for n in os.listdir(ICONS)
                    if n.startswith("hakarin-") and n.endswith(".png"))


def centred(screen, outer):
    """The left or top of a window centred by its outer size: the difference in twips
    (15 a pixel), halved and truncated, back in pixels."""
    return round(int((screen - outer) * 15 / 2) / 15)


class WindowManagerTest(e2e.TrayProgramTest):
    def start_tray(self):
        # trayer first: docked by a window manager that is already there, it now and then
        # stays half off the screen.
        tray = super().start_tray()
        # A work area that leaves 40 pixels at the bottom to a task bar.
        self.desktop.start_openbox(margins=(0, 40, 0, 0))
        self.assertTrue(wait_for(self.x11.window_manager_running), "openbox did not come up")
        # openbox takes the panel that is already there into its care and may move it; the
        # icon's place is read after that.
        panel = self.x11.trayer_panel()
        self.assertTrue(wait_for(lambda: self.x11.managed_by_window_manager(panel.id)),
                        "openbox did not manage trayer's panel")
        return tray

    def managed(self, title):
        """The program's window `title`, as the window manager framed it."""
        return wait_for(lambda: next(iter(self.x11.program_windows(title)), None))

    def open_from_menu(self, icon, downs, title):
        """Opens the window `title` with a command of the icon's menu, and waits until the
        window manager has framed and focused it, and a little longer: a click on the tray
        while openbox is still busy with a new window now and then goes nowhere."""
        self.choose(icon, downs)
        window = self.managed(title)
        self.assertIsNotNone(window, f"no {title}")
        self.assertTrue(wait_for(lambda: self.x11.active_window() == window.id),
                        f"{title} was not focused")
        time.sleep(0.5)
        return window

    def outer(self, window):
        """The frame's rectangle (x, y, width, height) around a framed window."""
        extents = wait_for(lambda: self.x11.frame_extents(window.id))
        self.assertIsNotNone(extents, f"{window.name} has no frame")
        left, right, top, bottom = extents
        return (window.x - left, window.y - top, window.width + left + right,
                window.height + top + bottom)

    def question(self):
        """The shut-down question, while it is open (the icon's window has the same title)."""
        return next((w for w in self.x11.program_windows("HKR") if w.width > 150), None)

    def running_with_report(self):
        """The program with its icon in the tray and its report open by a double-click."""
        self.start_tray()
        p, icon = self.running_with_icon()
        self.x11.click(*icon.centre(), repeat=2)
        report = self.managed("時間情報表示")
        self.assertIsNotNone(report, "no report window after a double-click on the icon at %s "
                             "(now %s); the program said: %s"
                             % (icon, self.icon(), self.stderr_of(p)))
        return p, icon, report

    def test_windows_are_centred_with_their_frames(self):
        p, icon, _ = self.running_with_report()
        self.open_from_menu(icon, MENU_OPTIONS, "オプション")
        self.open_from_menu(icon, MENU_ABOUT, "ＨＫＲについて")
        work = self.x11.work_area()
        self.assertEqual(work, (0, 0, SCREEN[0], SCREEN[1] - 40))
        for title in ("時間情報表示", "オプション", "ＨＫＲについて"):
            with self.subTest(window=title):
                window = self.managed(title)
                self.assertIsNotNone(window, title)
                x, y, width, height = self.outer(window)
                self.assertGreater(height, window.height)  # it has a title bar
                # The options dialog, of this program's own size, in the work area; the
                # others, as first made, on the whole screen.
                area = work if title == "オプション" else (0, 0) + SCREEN
                self.assertEqual((x, y), (area[0] + centred(area[2], width),
                                          area[1] + centred(area[3], height)))
                # The program's icon at each of its sizes, the options dialog's too (it has
                # no owner to take one from); one size only.
                self.assertEqual(self.x11.icon_sizes(window.id), ICON_SIZES)
                size = (window.width, window.height)
                self.assertEqual(self.x11.size_hints(window.id), (size, size))
        self.choose(icon, 4)  # ＨＫＲの終了
        self.assertEqual(self.ended(p), 0)

    def test_about_and_the_shut_down_question_come_above_the_report(self):
        p, icon, report = self.running_with_report()
        about = self.open_from_menu(icon, MENU_ABOUT, "ＨＫＲについて")
        self.choose(icon, MENU_SHUT_DOWN)
        question = wait_for(self.question)
        self.assertIsNotNone(question, "no shut-down question")
        order = self.x11.stacking()  # bottom first
        self.assertLess(order.index(report.id), order.index(about.id))
        self.assertLess(order.index(about.id), order.index(question.id))
        self.xdotool("key", "Escape")  # Cancel: nothing happens
        self.assertTrue(wait_for(lambda: self.question() is None), "the question stayed")
        self.assertTrue(wait_for(lambda: self.x11.active_window() != question.id))
        self.assertEqual(self.power_off_calls(), [])
        self.choose(icon, 4)  # ＨＫＲの終了
        self.assertEqual(self.ended(p), 0)
        self.assertEqual(self.kinds(), [1, 2])


def load_tests(loader, tests, pattern):
    """Only the cases of this file; the harness's own cases run from their file."""
    names = sorted(n for n in vars(WindowManagerTest) if n.startswith("test_"))
    return unittest.TestSuite(WindowManagerTest(n) for n in names)


if __name__ == "__main__":
    unittest.main(verbosity=2)
