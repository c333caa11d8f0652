#!/usr/bin/env python3
"""The report window and the options dialog of the real hakarin on a real X display.

Built on the harness of test_tray_e2e.py (Xvfb, trayer, xdotool, a logind stand-in): a
double-click on the icon opens "時間情報表示" with the current month's page, the menu
opens "オプション", both stay open beside each other and beside the about window, and
the End command takes them all along. Screenshots of both windows go to
HAKARIN_SCREENSHOT_DIR as report.png and options.png.
"""
import datetime
import os
import signal
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "support")]
import test_tray_e2e as e2e  # noqa: E402
from desktop import wait_for  # noqa: E402

# Positions of the pop-up menu's commands, counted as the harness's choose() counts them.
MENU_DAYS = 2
MENU_OPTIONS = 3
MENU_END = 4
MENU_ABOUT = 6


def twips(v):
    """Twips to pixels for this window's values, all whole pixels."""
    assert v % 15 == 0, v
    return v // 15


def centred(screen, outer):
    """The left or top of a window centred by its outer size, in pixels (15 twips each)."""
    return round(int((screen - outer) * 15 / 2) / 15)


class ReportAndOptionsTest(e2e.TrayProgramTest):
    def settings_file(self):
        path = os.path.join(self.dir, "HK.ini")
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def seed_current_month(self, days=6):
        """A log of the current month holding `days` earlier periods of use, as the recorder
        writes it; the program then appends its START."""
        today = datetime.date.today()
        lines = []
        for day in range(1, days + 1):
            d = today.replace(day=day)
            weekday = (d.isoweekday() % 7) + 1  # 1 = Sunday ... 7 = Saturday
            for hhmm, kind in ((f"08:{day * 7 % 60:02d}", 1), (f"17:{day * 11 % 60:02d}", 2)):
                lines.append(f'"{d:%Y/%m/%d}",{weekday},"{hhmm}:00",{kind}')
        path = os.path.join(self.dir, f"HK{today:%Y%m}.dat")
        with open(path, "wb") as f:
            f.write((f"{len(lines)}\r\n" + "".join(l + "\r\n" for l in lines)).encode())
        return [1, 2] * days

    def double_click(self, icon):
        self.xdotool("mousemove", *map(str, icon.centre()), "click", "--repeat", "2",
                     "--delay", "80", "1")

    def click_in(self, window, left, top, width, height):
        """Clicks the middle of a control given in twips relative to `window`."""
        self.xdotool("mousemove", str(window.x + twips(left) + twips(width) // 2),
                     str(window.y + twips(top) + twips(height) // 2), "click", "1")

    def no_data_box(self):
        return next((w for w in self.top_level("HKR")), None)

    def test_double_click_opens_the_report_of_the_current_month(self):
        seeded = self.seed_current_month()
        self.start_tray()
        p = self.start_program()
        self.assertTrue(wait_for(lambda: self.kinds() == seeded + [1]), "START was not recorded")
        icon = self.x11.settled(self.icon)
        self.assertIsNotNone(icon, "the icon did not appear in the notification area")
        self.assertIsNone(self.settings_file())  # nothing has read the settings yet

        self.double_click(icon)
        report = wait_for(lambda: self.top_level("時間情報表示"))
        self.assertTrue(report, "no report window")
        report = report[0]
        # 5310 x 4575 twips, centred on the 1024 x 768 screen (no window manager, no frame).
        self.assertEqual((report.width, report.height), (354, 305))
        self.assertEqual((report.x, report.y), (centred(1024, 354), centred(768, 305)))
        # The current month's log was found and its first page built: no box, and the page
        # build loaded (here: created) the settings, which it does only after the log opened.
        self.assertTrue(wait_for(lambda: self.settings_file() == b"15,1,1,1\r\n"),
                        self.settings_file())
        time.sleep(0.3)
        self.assertIsNone(self.no_data_box())
        self.screenshot("report.png", window=report.id)

        # A double-click while it is open: the same window, where it was.
        self.double_click(icon)
        time.sleep(0.3)
        self.assertEqual([(w.id, w.x, w.y) for w in self.windows_named("時間情報表示")],
                         [(report.id, report.x, report.y)])

        # 閉じる unloads it; the program runs on and records nothing.
        self.click_in(report, 3960, 3960, 1095, 375)
        self.assertTrue(wait_for(lambda: not self.windows_named("時間情報表示")),
                        "閉じる did not close the report window")
        self.assertIsNone(p.poll())
        self.assertEqual(self.kinds(), seeded + [1])
        self.stop_records_end(p, seeded)

    def test_options_open_from_the_menu_and_ok_saves(self):
        self.start_tray()
        p, icon = self.running_with_icon()
        self.choose(icon, MENU_OPTIONS)
        options = wait_for(lambda: self.top_level("オプション"))
        self.assertTrue(options, "no options dialog")
        options = options[0]
        self.assertEqual((options.width, options.height), (383, 400))  # 5745 x 6000 twips
        # Opening it created the settings file with the defaults.
        self.assertEqual(self.settings_file(), b"15,1,1,1\r\n")
        time.sleep(0.3)
        self.screenshot("options.png", window=options.id)

        # 30 minutes, round up at the start, to the nearer at the end, first and last only.
        self.click_in(options, 1080, 120, 495, 300)  # the text part of combTani
        self.xdotool("key", "ctrl+a", "BackSpace")
        self.xdotool("type", "30")
        self.click_in(options, 1800 + 1320, 600 + 240, 1095, 255)  # optnStaAge
        self.click_in(options, 1800 + 2400, 1200 + 240, 1215, 255)  # optnEndTikai
        self.click_in(options, 1800 + 240, 1800 + 720, 3135, 255)  # optnItibu
        # Locks of 45 minutes count as away: the check box enables the minutes.
        self.click_in(options, 120, 4200, 1005, 255)  # on the caption of chekAway
        self.click_in(options, 3000, 4560, 615, 300)  # the text part of combAway
        self.xdotool("key", "ctrl+a", "BackSpace")
        self.xdotool("type", "45")
        # A target of 7:30 on Monday to Thursday.
        self.click_in(options, 120, 5100, 1335, 255)  # on the caption of chekTarget
        self.click_in(options, 1560, 4980, 615, 300)  # the text part of combTarget
        self.xdotool("key", "ctrl+a", "BackSpace")
        self.xdotool("type", "7:30")
        self.click_in(options, 3780, 5520, 555, 255)  # chekKinmu5, Friday
        self.click_in(options, 360, 3240, 1455, 375)  # OK
        self.assertTrue(wait_for(lambda: not self.windows_named("オプション")),
                        "OK did not close the options dialog")
        self.assertEqual(self.settings_file(), b"30,2,3,2\r\n")
        with open(os.path.join(self.dir, "hakarin.ini"), "rb") as f:
            self.assertEqual(f.read(), b"away_after_minutes=45\r\nsleep_records=1\r\n"
                             b"target_minutes=450\r\nwork_days=1234\r\n")
        self.assertIsNone(p.poll())
        self.assertEqual(self.kinds(), [1])
        self.stop_records_end(p)

    def test_report_options_and_about_open_together_and_end_takes_them_along(self):
        self.start_tray()
        p, icon = self.running_with_icon()
        self.double_click(icon)
        self.assertTrue(wait_for(lambda: self.top_level("時間情報表示")), "no report window")
        self.choose(icon, MENU_OPTIONS)
        self.assertTrue(wait_for(lambda: self.top_level("オプション")), "no options dialog")
        time.sleep(0.5)  # the new dialog takes the keyboard focus as it maps
        self.choose(icon, MENU_ABOUT)
        self.assertTrue(wait_for(lambda: self.top_level("ＨＫＲについて")), "no about window")
        time.sleep(0.5)
        # All three at once: none of them holds the others back.
        for title in ("時間情報表示", "オプション", "ＨＫＲについて"):
            self.assertEqual(len(self.top_level(title)), 1, title)

        self.choose(icon, MENU_END)
        self.assertEqual(self.ended(p), 0)
        self.assertEqual(self.kinds(), [1, 2])
        for title in ("時間情報表示", "オプション", "ＨＫＲについて"):
            self.assertEqual(self.windows_named(title), [], title)


def load_tests(loader, tests, pattern):
    """Only the cases of this file; the harness's own cases run from their file."""
    names = sorted(n for n in vars(ReportAndOptionsTest) if n.startswith("test_"))
    return unittest.TestSuite(ReportAndOptionsTest(n) for n in names)


if __name__ == "__main__":
    unittest.main(verbosity=2)
