#!/usr/bin/env python3
"""The CSV that 日ごとの使用時間 saves, opened by a real spreadsheet program: LibreOffice
Calc (Debian's libreoffice-calc-nogui), headless, converting it to .xlsx as a user's
double-click would open it, with the character set of a Japanese locale (Shift_JIS) as its
default, which is what Excel in a Japanese locale takes for a CSV without a byte-order mark.

The file is made as the window makes it (the rows of `hakarin-report --all --format csv
--bom`, an empty line, the totals of `--days --format csv`; the window's tests check it
is byte for byte that). Read so, its cells hold the Japanese weekdays and the times.
(This LibreOffice also finds UTF-8 in a file without the mark; Excel does not, which is
why the file has it.)

The dates are written in full (2026-01-02), so that the spreadsheet reads each as a date of
its own year, not of the year it is opened in: the test reads them back as dates, with the
import filter's options and with LibreOffice's own defaults.
"""
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from deadlines import scaled  # noqa: E402

FIXTURE = os.path.join(HERE, "..", "tools", "report_fixtures", "sleep_and_recovered")
REPORT = os.environ["HAKARIN_REPORT_EXE"]
# Comma, double quote, Shift_JIS, from the first line.
SJIS_DEFAULT = "CSV:44,34,SJIS,1"


def cells(xlsx):
    """The cells of the first sheet: reference -> shown text (strings) or number."""
    with zipfile.ZipFile(xlsx) as z:
        shared = re.findall(r"<si>(.*?)</si>", z.read("xl/sharedStrings.xml").decode(), re.S)
        strings = ["".join(re.findall(r"<t[^>]*>([^<]*)</t>", s)) for s in shared]
        sheet = z.read("xl/worksheets/sheet1.xml").decode()
    out = {}
    for ref, attrs, value in re.findall(r'<c r="([A-Z]+[0-9]+)"([^>]*)><v>([^<]*)</v>', sheet):
        out[ref] = strings[int(value)] if 't="s"' in attrs else float(value)
    return out


@unittest.skipUnless(shutil.which("soffice"), "LibreOffice (libreoffice-calc-nogui) is not installed")
class SpreadsheetTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="hakarin-spreadsheet-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        data = os.path.join(self.dir, "data")
        os.mkdir(data)
        for name in ("HK202601.dat", "HK.ini"):
            if os.path.exists(os.path.join(FIXTURE, name)):
                shutil.copy(os.path.join(FIXTURE, name), data)

        def report(*args):
            return subprocess.run([REPORT, "--dir", data, *args, "202601"], check=True,
                                  stdout=subprocess.PIPE, timeout=scaled(60)).stdout

        self.saved = (report("--all", "--format", "csv", "--bom") + b"\r\n" +
                      report("--days", "--format", "csv"))

    def open_in_calc(self, name, data, options=SJIS_DEFAULT):
        path = os.path.join(self.dir, name + ".csv")
        with open(path, "wb") as f:
            f.write(data)
        out = os.path.join(self.dir, "out")
        env = dict(os.environ, HOME=self.dir)
        subprocess.run(["soffice", "--headless", "--norestore",
                        "-env:UserInstallation=file://" + os.path.join(self.dir, "profile"),
                        *(["--infilter=" + options] if options else []),
                        "--convert-to", "xlsx", "--outdir", out, path], check=True, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=scaled(120))
        return cells(os.path.join(out, name + ".xlsx"))

    def test_the_saved_csv_opens_with_its_japanese_texts_and_times(self):
        self.assertTrue(self.saved.startswith(b"\xef\xbb\xbf"))
        got = self.open_in_calc("saved", self.saved)
        # The mark is read, not shown: the first cell is the header's first name.
        self.assertEqual(got["A1"], "start_date")
        # 2026/01/02 was a Friday: 金, from 09:02 to 12:01.
        self.assertEqual(got["B2"], "金")
        self.assertAlmostEqual(got["C2"], (9 * 60 + 2) / 1440, places=6)
        self.assertAlmostEqual(got["F2"], (12 * 60 + 1) / 1440, places=6)
        weekdays = {v for k, v in got.items() if k.startswith("B") and k != "B1"}
        self.assertTrue({"月", "火", "水", "木", "金"} <= weekdays, weekdays)
        # The totals of the dates below the empty line, under their own header.
        header = next(k for k, v in got.items() if v == "date")
        row = int(header[1:])
        self.assertEqual([got.get(c + str(row)) for c in "ABCD"],
                         ["date", "weekday", "minutes", "total"])
        self.assertEqual(got["B" + str(row + 1)], "木")  # 2026/01/01

    def test_the_dates_read_as_dates_of_their_own_year(self):
        # A spreadsheet's date is a number of days from 1899-12-30; one opened in another
        # year than the log's (today's, on this machine) must not move it there.
        def serial(year, month, day):
            return float((datetime.date(year, month, day) - datetime.date(1899, 12, 30)).days)

        for options in (SJIS_DEFAULT, None):
            with self.subTest(filter_options=options):
                got = self.open_in_calc("dates" if options else "defaults", self.saved, options)
                self.assertEqual(got["A2"], serial(2026, 1, 2))  # start of the first row
                self.assertEqual(got["D2"], serial(2026, 1, 2))  # its end
                header = next(k for k, v in got.items() if v == "date")
                row = int(header[1:])
                self.assertEqual(got["A" + str(row + 1)], serial(2026, 1, 1))
                self.assertEqual(got["A" + str(row + 31)], serial(2026, 1, 31))


if __name__ == "__main__":
    unittest.main(verbosity=2)
