#!/usr/bin/env python3
"""日ごとの使用時間 in the real program on a real X display (the harness of
test_tray_e2e.py: Xvfb, trayer, xdotool), read as a screen reader reads it (AT-SPI on the
program's session bus).

The menu item and `hakarin --show days` open the window; its labels show each date's
total and the month's total as `hakarin-report --days` computes them; CSVで保存 writes the
rows as `hakarin-report --all --format csv --bom` writes them, an empty line, then the
totals of `--days --format csv`. The save dialog is the desktop's, asked through the XDG
desktop portal: a stand-in of the portal on the session bus (tests/support/portal_stand_in.py)
gets the request and answers it; the file is saved where it says, in the folder it was
offered (the documents folder, or the home folder while there is none), and nothing when it
answers that the user cancelled.
"""
import datetime
import json
import os
import stat
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "support")]
import test_report_options_e2e as report_e2e  # noqa: E402
import test_tray_e2e as e2e  # noqa: E402
from deadlines import scaled  # noqa: E402
from desktop import debian_python, wait_for  # noqa: E402

TITLE = "日ごとの使用時間"
BOX = "HKR"  # the title of the program's message boxes
PORTAL = os.path.join(HERE, "..", "support", "portal_stand_in.py")
REPORT = os.path.join(os.path.dirname(e2e.HAKARIN), "hakarin-report")

# The labels of the window `sys.argv[2]` of the application `sys.argv[1]`, with their
# places, and its push buttons; with `sys.argv[3]`, that button pressed.
LABELS = r"""
import json, sys
import pyatspi
out = {"labels": [], "buttons": []}
def walk(node):
    for child in node:
        if child is None:
            continue
        role = child.getRoleName()
        if role == "label":
            e = child.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            out["labels"].append([child.name, e.x, e.y])
        elif role == "push button":
            out["buttons"].append(child.name)
            if len(sys.argv) > 3 and child.name == sys.argv[3]:
                child.queryAction().doAction(0)
        walk(child)
for app in pyatspi.Registry.getDesktop(0):
    if app is None or app.name != sys.argv[1]:
        continue
    for window in app:
        if window is not None and window.name == sys.argv[2]:
            walk(window)
print(json.dumps(out))
"""


def total_text(minutes):
    sign = "-" if minutes < 0 else ""
    hours, rest = divmod(abs(minutes), 60)
    return f"{sign}{hours:02d}:{rest:02d}"


class DaysWindowTest(e2e.TrayProgramTest):
    seed_current_month = report_e2e.ReportAndOptionsTest.seed_current_month

    def setUp(self):
        super().setUp()
        self.desktop.start_session_bus()
        self.desktop.start_accessibility()
        self.saved = os.path.join(self.desktop.mkdir("out"), "month.csv")
        self.requests = os.path.join(self.desktop.root, "portal-requests")
        self.answer = os.path.join(self.desktop.root, "portal-answer")
        self.answer_portal(self.saved)
        self.desktop.start([debian_python(), PORTAL, self.requests, self.answer])
        self.assertTrue(wait_for(lambda: self.desktop.session_bus.name_has_owner(
            "org.freedesktop.portal.Desktop")), "the portal stand-in did not come up")

    def answer_portal(self, answer):
        with open(self.answer, "w", encoding="utf-8") as f:
            f.write(answer)

    def portal_requests(self):
        if not os.path.exists(self.requests):
            return []
        with open(self.requests, encoding="utf-8") as f:
            return [json.loads(line) for line in f]

    def start_program(self, *args):
        return self.desktop.start_program(self.exe, *args, env=self.desktop.accessible_env())

    def read_window(self, press=None):
        return self.read_window_named(TITLE, press)

    def read_window_named(self, title, press=None):
        args = [debian_python(), "-c", LABELS, "HKR", title] + ([press] if press else [])
        r = subprocess.run(self.desktop.command(args), env=self.desktop.env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=scaled(60))
        self.assertEqual(r.returncode, 0, r.stderr.decode(errors="replace"))
        return json.loads(r.stdout)

    def rows(self, labels):
        """The labels by line, each line's texts from left to right."""
        lines = {}
        for text, x, y in labels:
            lines.setdefault(y, []).append((x, text))
        return [[t for _, t in sorted(line)] for _, line in sorted(lines.items())]

    def report(self, *args):
        month = f"{datetime.date.today():%Y%m}"
        r = subprocess.run([REPORT, "--dir", self.dir, *args, month], stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=scaled(60))
        self.assertEqual(r.returncode, 0, r.stderr.decode(errors="replace"))
        return r.stdout

    def test_menu_and_show_open_it_its_labels_hold_the_totals_and_it_saves_the_csv(self):
        seeded = self.seed_current_month(days=5)
        self.start_tray()
        p = self.start_program()
        self.assertTrue(wait_for(lambda: self.kinds() == seeded + [1]), "START was not recorded")
        icon = self.x11.settled(self.icon)
        self.assertIsNotNone(icon, "the icon did not appear in the notification area")

        self.choose(icon, report_e2e.MENU_DAYS)
        window = wait_for(lambda: self.top_level(TITLE))
        self.assertTrue(window, "the menu item opened no window")
        self.assertEqual((window[0].width, window[0].height), (844, 619))  # 12660 x 9285 twips

        expected = json.loads(self.report("--days", "--format", "json"))
        want = [[d["date"], d["weekday"], total_text(d["minutes"])] for d in expected["days"]]
        got = []
        for _ in range(50):  # the window's labels reach AT-SPI a moment after it maps
            rows = self.rows(self.read_window()["labels"])
            got = [r for r in rows if len(r) == 3 and r[0][2:3] == "/"]
            if got == want:
                break
        self.assertEqual(got, want)
        total = next((r for r in self.rows(self.read_window()["labels"]) if r[:1] == ["合計"]), None)
        self.assertEqual(total, ["合計", total_text(expected["totalMinutes"])])
        self.screenshot("days.png", window=window[0].id)

        # CSVで保存 asks the portal, for this window, with the proposed name and the home
        # folder (there is no documents folder yet); the file goes where it answers.
        self.assertIn("CSVで保存", self.read_window(press="CSVで保存")["buttons"])
        self.assertTrue(wait_for(lambda: os.path.exists(self.saved)), "nothing was saved")
        with open(self.saved, "rb") as f:
            saved = f.read()
        self.assertTrue(saved.startswith(b"\xef\xbb\xbf"))
        self.assertEqual(saved, self.report("--all", "--format", "csv", "--bom") + b"\r\n" +
                         self.report("--days", "--format", "csv"))
        requests = self.portal_requests()
        self.assertEqual(len(requests), 1, requests)
        month = f"{datetime.date.today():%Y%m}"
        self.assertEqual(requests[0]["title"], "CSVで保存")
        self.assertEqual(requests[0]["parent"], f"x11:{int(window[0].id, 16):x}")
        self.assertEqual(requests[0]["options"]["current_name"], f"hakarin-{month}.csv")
        self.assertEqual(requests[0]["options"]["current_folder"], self.desktop.home)
        self.assertTrue(requests[0]["options"]["modal"])
        # With a documents folder it is offered that; a cancel saves nothing, and no dialog
        # of Qt's own comes up instead.
        documents = os.path.join(self.desktop.home, "Documents")
        os.mkdir(documents)
        os.remove(self.saved)
        self.answer_portal("cancel")
        self.read_window(press="CSVで保存")
        self.assertTrue(wait_for(lambda: len(self.portal_requests()) == 2), "no second request")
        self.assertEqual(self.portal_requests()[1]["options"]["current_folder"], documents)
        self.assertFalse(wait_for(lambda: os.path.exists(self.saved) or
                                  self.windows_named("CSVで保存"), timeout=2))

        # Over a read-only file, or a FIFO, the save is refused with a box that says so, and
        # what stands there stays as it was.
        self.answer_portal(self.saved)
        with open(self.saved, "wb") as f:
            f.write(saved)

        def read_only():
            os.chmod(self.saved, 0o444)
            return ("file", saved), "読み取り専用のファイルです"

        def fifo():
            os.remove(self.saved)
            os.mkfifo(self.saved)
            return ("fifo", None), "名前付きパイプです"

        for make in (read_only, fifo):
            with self.subTest(target=make.__name__):
                look, told = make()
                self.read_window(press="CSVで保存")
                box = wait_for(lambda: [t for t, _, _ in self.read_window_named(BOX)["labels"]
                                        if "CSVファイルを保存できませんでした" in t])
                self.assertTrue(box, "no box told that the CSV was not saved")
                self.assertIn(self.saved + " は" + told, box[0])
                self.read_window_named(BOX, press="OK")
                self.assertTrue(wait_for(lambda: not self.read_window_named(BOX)["labels"]),
                                "the box stayed")
                if look[0] == "file":
                    with open(self.saved, "rb") as f:
                        self.assertEqual(f.read(), look[1])
                    self.assertEqual(os.stat(self.saved).st_mode & 0o777, 0o444)
                else:
                    self.assertTrue(stat.S_ISFIFO(os.lstat(self.saved).st_mode))
                self.assertEqual(os.listdir(os.path.dirname(self.saved)), ["month.csv"])
        self.assertIsNone(p.poll())

        # 閉じる, then a later start's --show days opens it again, once.
        self.read_window(press="閉じる")
        self.assertTrue(wait_for(lambda: not self.windows_named(TITLE)), "閉じる did not close it")
        later = self.start_program("--show", "days")
        self.assertEqual(self.ended(later), 0)
        self.assertTrue(wait_for(lambda: self.top_level(TITLE)), "--show days opened nothing")
        self.assertEqual(len(self.windows_named(TITLE)), 1)
        # Made again after the program gave back what the closed one used: the same totals.
        again = []
        for _ in range(50):
            again = [r for r in self.rows(self.read_window()["labels"])
                     if len(r) == 3 and r[0][2:3] == "/"]
            if again == want:
                break
        self.assertEqual(again, want)
        self.stop_records_end(p, seeded)

        # With a target and the Cabinet Office's holiday file (Shift_JIS) beside the logs, the
        # window is made with a column of each date's difference and the month's line, as
        # `--days --format json` gives them.
        today = datetime.date.today()
        with open(os.path.join(self.dir, "hakarin.ini"), "wb") as f:
            f.write(b"target_minutes=480\r\n")
        with open(os.path.join(self.dir, "holidays.csv"), "wb") as f:
            f.write(f"国民の祝日・休日月日,国民の祝日・休日名称\r\n{today.year}/1/1,元日\r\n"
                    f"{today.year}/{today.month}/2,休み\r\n".encode("cp932"))
        p = self.start_program("--show", "days")
        self.assertTrue(wait_for(lambda: self.kinds() == seeded + [1, 2, 1]),
                        "START was not recorded")
        window = wait_for(lambda: self.top_level(TITLE))
        self.assertTrue(window, "--show days opened nothing")
        self.assertEqual((window[0].width, window[0].height), (916, 619))  # 13740 x 9285 twips
        expected = json.loads(self.report("--days", "--format", "json"))

        def difference(d):
            m = d["differenceMinutes"]
            if m is None:
                return ""
            return ("+" if m >= 0 else "") + total_text(m) + (" 途中" if d["soFar"] else "")

        want = [[d["date"], d["weekday"], total_text(d["minutes"]), difference(d)]
                for d in expected["days"]]
        got = []
        for _ in range(50):
            rows = self.rows(self.read_window()["labels"])
            got = [[t.strip() for t in r] for r in rows if len(r) == 4 and r[0][2:3] == "/"]
            if got == want:
                break
        self.assertEqual(got, want)
        line = (f"目標 {total_text(expected['targetMinutes'])}（今日まで）"
                f"　超過 {total_text(expected['overMinutes'])}"
                f"　不足 {total_text(expected['underMinutes'])}")
        texts = [t for t, _, _ in self.read_window()["labels"]]
        self.assertIn(line, texts)
        self.stop_records_end(p, seeded + [1, 2])


# The harness's own cases are its suite's; this suite runs only its own.
for _name in dir(e2e.TrayProgramTest):
    if _name.startswith("test_") and _name not in DaysWindowTest.__dict__:
        setattr(DaysWindowTest, _name, None)

if __name__ == "__main__":
    unittest.main(verbosity=2)
