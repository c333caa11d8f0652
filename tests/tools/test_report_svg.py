#!/usr/bin/env python3
"""hakarin-report --format svg on every month kept in report_fixtures/: the picture is
valid XML, has one bar for every row with a start and an end on a date of the month (a
period across midnight goes on along the next date's line, one rectangle per date), marks
exactly the rows whose end was recovered, and shows the total of each date and of the
month as --days and the pages give them."""
import json
import os
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

REPORT = os.environ["HAKARIN_REPORT_EXE"]
FIXTURES = os.path.join(os.environ["HAKARIN_SOURCE_DIR"], "tests", "tools", "report_fixtures")
SVG = "{http://www.w3.org/2000/svg}"
MINUTES_PER_DAY = 24 * 60
# The picture's axis: 0 h at x 84, 30 pixels an hour; the first date's line at y 56, 20
# pixels a line.
AXIS_X, HOUR, TOP, LINE = 84, 30, 56, 20


def total_text(minutes):
    sign = "-" if minutes < 0 else ""
    return "%s%02d:%02d" % (sign, abs(minutes) // 60, abs(minutes) % 60)


def day_of(cell):
    """The day of January 2026 a date cell names, or None."""
    if len(cell) == 5 and cell[2] == "/" and cell[:2] == "01" and cell[3:].isdigit():
        day = int(cell[3:])
        return day if 1 <= day <= 31 else None
    return None


def minute_of(cell):
    if len(cell) == 5 and cell[2] == ":" and cell[:2].isdigit() and cell[3:].isdigit():
        hour, minute = int(cell[:2]), int(cell[3:])
        if minute <= 59 and hour * 60 + minute <= MINUTES_PER_DAY:
            return hour * 60 + minute
    return None


class Svg(unittest.TestCase):
    def run_report(self, directory, *args):
        run = subprocess.run([REPORT, "--dir", directory, *args, "202601"], timeout=30,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(run.returncode, 0, run.stderr.decode(errors="replace"))
        return run.stdout

    def test_every_fixture(self):
        fixtures = sorted(os.listdir(FIXTURES))
        self.assertGreater(len(fixtures), 20)
        crossing = recovered_seen = 0
        for name in fixtures:
            with self.subTest(fixture=name), tempfile.TemporaryDirectory() as d:
                for f in ("HK202601.dat", "HK.ini"):
                    if os.path.exists(os.path.join(FIXTURES, name, f)):
                        shutil.copy(os.path.join(FIXTURES, name, f), d)
                root = ET.fromstring(self.run_report(d, "--format", "svg"))
                pages = json.loads(self.run_report(d, "--all", "--format", "json"))
                days = json.loads(self.run_report(d, "--days", "--format", "json"))
                self.assertEqual(root.tag, SVG + "svg")

                expected = []  # (start day, first minute, last minute, recovered) per bar
                for page in pages["pages"]:
                    for cells, recovered in zip(page["rows"], page["endRecovered"]):
                        if cells[2] == " " or cells[5] == " ":
                            continue
                        start, at, end = day_of(cells[0]), minute_of(cells[2]), minute_of(cells[5])
                        if start is None or at is None or end is None:
                            continue
                        first = (start - 1) * MINUTES_PER_DAY + at
                        end_day = day_of(cells[3])
                        last = first if end_day is None else \
                            max(first, (end_day - 1) * MINUTES_PER_DAY + end)
                        expected.append((start, first, last, recovered))
                periods = [g for g in root.iter(SVG + "g")
                           if g.get("class", "").split()[:1] == ["period"]]
                self.assertEqual(len(periods), len(expected))
                for g, (start, first, last, recovered) in zip(periods, expected):
                    self.assertEqual("recovered" in g.get("class").split(), recovered)
                    self.assertEqual(g.find(SVG + "path") is not None, recovered)
                    recovered_seen += recovered
                    rects = g.findall(SVG + "rect")
                    last_day = (last - 1) // MINUTES_PER_DAY + 1 if last > first else start
                    self.assertEqual(len(rects), last_day - start + 1)
                    crossing += len(rects) > 1
                    for k, rect in enumerate(rects):
                        line = int((float(rect.get("y")) - TOP) // LINE) + 1
                        self.assertEqual(line, start + k)
                        x, width = float(rect.get("x")), float(rect.get("width"))
                        self.assertGreaterEqual(x, AXIS_X)
                        self.assertLessEqual(x + width, AXIS_X + 24 * HOUR + 1.5)

                shown = {float(t.get("y")): t.text for t in root.iter(SVG + "text")
                         if t.get("class") == "day-total" and t.text != "合計"}
                month_days = [d for d in days["days"] if day_of(d["date"]) is not None]
                self.assertEqual(len(month_days), 31)
                self.assertEqual([shown[y] for y in sorted(shown)],
                                 [total_text(d["minutes"]) for d in month_days])
                month_total = [t.text for t in root.iter(SVG + "text")
                               if t.get("class") == "month-total"]
                self.assertEqual(month_total, ["合計 " + total_text(pages["totalMinutes"])])
                self.assertEqual(days["totalMinutes"], pages["totalMinutes"])
        # The fixtures hold periods across midnight and recovered ends.
        self.assertGreater(crossing, 0)
        self.assertGreater(recovered_seen, 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
