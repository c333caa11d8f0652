#!/usr/bin/env python3
"""The program's windows under the window managers of KDE Plasma and GNOME on X11: KWin
(kwin_x11 with its Breeze frames) and mutter, each on its own Xvfb display with a session
bus and a logind stand-in; the windows are opened with `hakarin --show`.

KWin sets _NET_FRAME_EXTENTS only once a window is mapped and answers no request for it;
mutter answers the request from the window's Motif decorations alone. On both the report,
options and about windows end up centred with their frames. Every window carries the
program's icon at each of its sizes, keeps one size (no maximising), and the about window,
which has no close box, cannot be closed from its frame.

Each window manager starts once for its cases; each case runs its own program.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from deadlines import scaled  # noqa: E402
from desktop import X11, Desktop, record_kinds, wait_for  # noqa: E402

HAKARIN = os.environ["HAKARIN_EXE"]
SHOTS = os.environ.get("HAKARIN_SCREENSHOT_DIR")
SCREEN = (1024, 768)
ICONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "icons")
ICON_SIZES = sorted((int(n[8:-4]),) * 2 for n in os.listdir(ICONS)
                    if n.startswith("hakarin-") and n.endswith(".png"))
# The windows, the command that opens each, and whether it has a close box.
WINDOWS = [("report", "時間情報表示", True), ("options", "オプション", True),
           ("about", "ＨＫＲについて", False)]


def centred(screen, outer):
    """The left or top of a window centred by its outer size: the difference in twips
    (15 a pixel), halved and truncated, back in pixels."""
    return round(int((screen - outer) * 15 / 2) / 15)


class WindowManagerCases:
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()
        try:
            cls.desktop.start_xvfb(*SCREEN)
            cls.x11 = X11(cls.desktop)
            cls.desktop.env["QT_QPA_PLATFORM"] = "xcb"
            cls.desktop.start_session_bus()
            cls.desktop.start_logind()
            # On a loaded machine a window manager now and then never takes the display;
            # one that did not come up says nothing of the program, so it is tried again.
            for _ in range(3):
                cls.wm = cls.start_window_manager(cls.desktop)
                if wait_for(lambda: cls.x11.window_manager_running() or
                            cls.wm.poll() is not None, timeout=scaled(20)) and \
                        cls.x11.window_manager_running():
                    break
                said = cls.desktop.output(cls.wm)
                cls.wm.kill()
                cls.wm.wait()
            else:
                raise RuntimeError("the window manager did not come up: " + said)
        except BaseException:
            cls.desktop.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    def setUp(self):
        self.exe = self.desktop.install_program(HAKARIN, name=self.id().rsplit(".", 1)[-1])
        self.dir = os.path.dirname(self.exe)

    def show(self, word):
        return self.desktop.start_program(self.exe, "--show", word)

    def framed(self, title):
        """The program's window `title` once KWin has framed it and it stays in one place."""
        def found():
            w = next(iter(self.x11.program_windows(title)), None)
            return w if w is not None and self.x11.frame_extents(w.id) else None
        return self.x11.settled(found)

    def test_windows_are_centred_with_their_frames_and_carry_the_icon(self):
        first = self.show("report")
        self.assertTrue(wait_for(lambda: record_kinds(self.dir) == [1]), "START was not recorded")
        for word, title, close_box in WINDOWS:
            with self.subTest(window=title):
                if word != "report":
                    later = self.show(word)
                    self.assertEqual(self.desktop.ended(later), 0, self.desktop.output(later))
                window = self.framed(title)
                self.assertIsNotNone(window, f"no {title}: {self.desktop.output(first)}")
                left, right, top, bottom = self.x11.frame_extents(window.id)
                self.assertGreater(top, 0)  # a title bar
                outer = (window.width + left + right, window.height + top + bottom)
                self.assertEqual((window.x - left, window.y - top),
                                 (centred(SCREEN[0], outer[0]), centred(SCREEN[1], outer[1])))

                self.assertEqual(self.x11.icon_sizes(window.id), ICON_SIZES)
                size = (window.width, window.height)
                self.assertEqual(self.x11.size_hints(window.id), (size, size))
                actions = self.x11.allowed_actions(window.id)
                self.assertIn("MOVE", actions)  # read from KWin, not empty
                self.assertFalse({"MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE"} & actions, actions)
                self.assertEqual("CLOSE" in actions, close_box, actions)
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            self.x11.screenshot(os.path.join(SHOTS, f"{self.name}-windows.png"))

        quit_ = self.show("quit")
        self.assertEqual(self.desktop.ended(quit_), 0)
        self.assertEqual(self.desktop.ended(first), 0)
        self.assertEqual(record_kinds(self.dir), [1, 2])



class KWinTest(WindowManagerCases, unittest.TestCase):
    name = "kwin"
    start_window_manager = staticmethod(Desktop.start_kwin)


class MutterTest(WindowManagerCases, unittest.TestCase):
    name = "mutter"
    start_window_manager = staticmethod(Desktop.start_mutter)


if __name__ == "__main__":
    unittest.main(verbosity=2)
