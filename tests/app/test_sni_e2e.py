#!/usr/bin/env python3
"""The real hakarin in the notification areas of Debian's Xfce and LXQt panels, which speak
StatusNotifierItem over the session bus: each panel runs on its own Xvfb display with its
own session bus and window manager, and is up before the program starts.

The icon registers with the panel's watcher and exports its menu (com.canonical.dbusmenu):
the five commands with their separators, in the menu's order. A right click on the icon
shows the panel's own menu built from it, and its first command opens the report; a left
click (the item's activation) opens the report too, as the double-click does where the
area reports one; ＨＫＲの終了 clicked in the exported menu records END once. A screenshot
of the Xfce panel's menu goes to HAKARIN_SCREENSHOT_DIR as sni-menu.png.
"""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from desktop import (X11, Desktop, StatusNotifierItems, record_kinds,  # noqa: E402
                     wait_for)

HAKARIN = os.environ["HAKARIN_EXE"]
SHOTS = os.environ.get("HAKARIN_SCREENSHOT_DIR")

# The exported menu's entries in order; None stands for a separator.
MENU = ["情報表示", "日ごとの使用時間", None, "オプション", None, "ＨＫＲの終了", None, "Windowsの終了", None,
        "ＨＫＲについて"]
ICON_RING = "#0000FF"  # the blue ring of the clock face, found where the panel draws it


def twips(v):
    return v // 15


class StatusNotifierHostTest(unittest.TestCase):
    def start(self, start_panel):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)
        self.desktop.start_xvfb()
        self.x11 = X11(self.desktop)
        self.bus = self.desktop.start_session_bus()
        # logind, as on the desktops people use: the program takes its sleep lock there.
        self.desktop.start_logind()
        self.items = StatusNotifierItems(self.bus)
        start_panel(self.desktop)
        self.assertTrue(wait_for(self.items.host_registered), "the panel's host did not register")
        self.exe = self.desktop.install_program(HAKARIN)
        self.dir = os.path.dirname(self.exe)
        self.program = self.desktop.start_program(self.exe)
        self.assertTrue(wait_for(lambda: record_kinds(self.dir) == [1]), "START was not recorded")
        item = wait_for(self.items.find)
        self.assertIsNotNone(item, "the icon did not register with the panel")
        return item

    def report(self):
        return self.x11.program_windows("時間情報表示")

    def close_report(self):
        report = self.report()[0]
        # 閉じる: 3960, 3960 twips, 1095 x 375, in the window's client area.
        self.x11.click(report.x + twips(3960 + 1095 // 2), report.y + twips(3960 + 375 // 2))
        self.assertTrue(wait_for(lambda: not self.report()), "閉じる did not close the report")

    def icon_centre(self):
        box = wait_for(lambda: self.x11.find_colour(ICON_RING))
        self.assertIsNotNone(box, "the panel does not show the icon")
        x, y, w, h = box
        return x + w // 2, y + h // 2

    def host_menu(self, icon, menu_class):
        """Right-clicks the icon and returns the menu the panel pops up for it."""
        def shown():
            return {w.id: w for w in self.x11.tree() if w.height > 60 and self.x11.mapped(w.id)}
        before = shown()
        self.x11.click(*icon, button=3)
        # The panel's menu window may exist unmapped before.
        menu = wait_for(lambda: next((w for i, w in shown().items()
                                      if i not in before and w.cls == menu_class), None))
        self.assertIsNotNone(menu, "the panel showed no menu")
        # The program pops no menu of its own: the host shows the exported one.
        self.assertEqual([w for i, w in shown().items() if i not in before and w.cls == "hakarin"],
                         [])
        return menu

    def check_host(self, start_panel, menu_class, screenshot=None):
        item = self.start(start_panel)
        self.assertNotEqual(str(item.properties()["Menu"]), "/NO_DBUSMENU")
        self.assertEqual([label for _, label in item.menu_entries()], MENU)
        icon = self.icon_centre()

        # The panel's own menu, from a right click: its first command opens the report.
        menu = self.host_menu(icon, menu_class)
        time.sleep(0.3)  # let it paint
        if screenshot and SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            left, right = min(menu.x, icon[0] - 40), max(menu.x + menu.width, icon[0] + 40)
            top, bottom = min(menu.y, icon[1] - 20), max(menu.y + menu.height, icon[1] + 20)
            self.x11.screenshot(os.path.join(SHOTS, screenshot),
                                crop=(right - left + 16, bottom - top + 16, left - 8, top - 8))
        self.x11.xdotool("key", "Down", "Return")
        self.assertTrue(wait_for(self.report), "情報表示 in the panel's menu opened no report")
        self.close_report()

        # A left click on the icon opens the report.
        self.x11.click(*icon)
        self.assertTrue(wait_for(self.report), "a left click opened no report")
        self.close_report()
        # So does the activation a host sends for it.
        item.activate()
        self.assertTrue(wait_for(self.report), "Activate opened no report")

        # The other commands of the exported menu, clicked as a host clicks them.
        item.click("ＨＫＲについて")
        self.assertTrue(wait_for(lambda: self.x11.program_windows("ＨＫＲについて")))
        item.click("オプション")
        self.assertTrue(wait_for(lambda: self.x11.program_windows("オプション")))
        self.assertEqual(record_kinds(self.dir), [1])

        # ＨＫＲの終了: END once, the program gone with its windows, the icon off the panel.
        item.click("ＨＫＲの終了")
        self.assertEqual(self.desktop.ended(self.program), 0, self.desktop.output(self.program))
        self.assertEqual(record_kinds(self.dir), [1, 2])
        self.assertTrue(wait_for(lambda: self.items.find() is None), "the icon stayed")
        self.assertEqual(self.desktop.output(self.program), "")

    def test_xfce_panel(self):
        # The notification area is a plugin that the panel runs in a process of its own.
        self.check_host(Desktop.start_xfce_panel, "wrapper-2.0", screenshot="sni-menu.png")

    def test_lxqt_panel(self):
        self.check_host(Desktop.start_lxqt_panel, "lxqt-panel")


if __name__ == "__main__":
    unittest.main(verbosity=2)
