#!/usr/bin/env python3
"""scripts/install.sh and scripts/uninstall.sh in a temporary home directory: what goes
where, that the installed program keeps its files beside itself, and that uninstalling
takes away the programs, entries and icons but never the logs or settings."""
import configparser
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE = os.environ["HAKARIN_SOURCE_DIR"]
BUILD = os.environ["HAKARIN_BUILD_DIR"]
INSTALL = os.path.join(SOURCE, "scripts", "install.sh")
UNINSTALL = os.path.join(SOURCE, "scripts", "uninstall.sh")
ICON_SIZES = (16, 22, 24, 32, 48, 64)

sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))
from deadlines import scaled  # noqa: E402
from desktop import end_all, record_kinds, wait_for  # noqa: E402


class InstallTest(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="hakarin home ")  # a space, as homes may have
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "DISPLAY",
                                 "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        self.env["HOME"] = self.home
        self.procs = []

    def tearDown(self):
        end_all(self.procs)
        shutil.rmtree(self.home, ignore_errors=True)

    def script(self, path, *args, expect=0):
        r = subprocess.run([path, *args], env=self.env, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=scaled(60))
        self.assertEqual(r.returncode, expect, r.stderr.decode())
        return r

    def install(self, *args, expect=0):
        return self.script(INSTALL, "--build-dir", BUILD, *args, expect=expect)

    def entries(self):
        return [os.path.join(self.home, ".local/share/applications/hakarin.desktop"),
                os.path.join(self.home, ".config/autostart/hakarin.desktop")]

    def read_entry(self, path):
        """The groups of a desktop entry: "Desktop Entry" and its "Desktop Action"s."""
        entry = configparser.ConfigParser(interpolation=None, delimiters=("=",))
        entry.optionxform = str
        with open(path, encoding="utf-8") as f:
            entry.read_file(f)
        return {name: dict(entry[name]) for name in entry.sections()}

    def icons(self):
        return [os.path.join(self.home, f".local/share/icons/hicolor/{n}x{n}/apps/hakarin.png")
                for n in ICON_SIZES]

    def run_installed(self, prefix):
        p = subprocess.Popen([os.path.join(prefix, "hakarin")], cwd="/", env=self.env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.procs.append(p)
        return p

    def check_entries(self, prefix):
        for path in self.entries():
            entry = self.read_entry(path)["Desktop Entry"]
            self.assertEqual(entry["Exec"], f'"{prefix}/hakarin"')
            self.assertEqual(entry["Icon"], "hakarin")
            self.assertEqual(entry["Type"], "Application")
            if shutil.which("desktop-file-validate"):
                r = subprocess.run(["desktop-file-validate", path], stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
                self.assertEqual(r.returncode, 0, r.stdout.decode())
        # The menu entry's actions: each window and the end, handed to the running program.
        menu = self.read_entry(self.entries()[0])
        self.assertEqual(menu["Desktop Entry"]["Actions"], "report;days;options;about;quit;")
        for action, name in (("report", "情報表示"), ("days", "日ごとの使用時間"),
                             ("options", "オプション"),
                             ("about", "ＨＫＲについて"), ("quit", "ＨＫＲの終了")):
            self.assertEqual(menu[f"Desktop Action {action}"],
                             {"Name": name, "Exec": f'"{prefix}/hakarin" --show {action}'})
        # The autostart entry is the menu entry's [Desktop Entry] alone, as in the Debian
        # package: one group, one Exec= line, no actions.
        autostart = self.read_entry(self.entries()[1])
        self.assertEqual(list(autostart), ["Desktop Entry"])
        self.assertEqual(autostart["Desktop Entry"],
                         {k: v for k, v in menu["Desktop Entry"].items() if k != "Actions"})
        with open(self.entries()[1], encoding="utf-8") as f:
            self.assertEqual(sum(line.startswith("Exec=") for line in f), 1)
        # The icon at every size, each drawn for its size.
        for n, path in zip(ICON_SIZES, self.icons()):
            with open(path, "rb") as f:
                png = f.read()
            self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n", path)
            self.assertEqual((int.from_bytes(png[16:20], "big"), int.from_bytes(png[20:24], "big")),
                             (n, n), path)

    def test_default_directory_round_trip_keeps_the_logs(self):
        self.install()
        prefix = os.path.join(self.home, ".local/share/hakarin")
        for name in ("hakarin", "hakarin-report"):
            self.assertTrue(os.access(os.path.join(prefix, name), os.X_OK), name)
        self.check_entries(prefix)

        # Installed, the program writes beside itself.
        p = self.run_installed(prefix)
        self.assertTrue(wait_for(lambda: record_kinds(prefix) == [1]))
        time.sleep(0.2)
        p.send_signal(signal.SIGTERM)
        p.communicate(timeout=scaled(10))
        self.assertEqual(record_kinds(prefix), [1, 2])
        with open(os.path.join(prefix, "HK.ini"), "w") as f:
            f.write("15\r\n")
        with open(os.path.join(prefix, ".forminitform.lock"), "w"):
            pass  # the lock file of an earlier version goes too

        self.script(UNINSTALL)
        for name in ("hakarin", "hakarin-report", ".forminitform.lock"):
            self.assertFalse(os.path.exists(os.path.join(prefix, name)), name)
        for path in self.entries() + self.icons():
            self.assertFalse(os.path.exists(path), path)
        left = sorted(os.listdir(prefix))  # the month's log and the settings, nothing else
        self.assertIn("HK.ini", left)
        self.assertTrue(all(n == "HK.ini" or (n.startswith("HK") and n.endswith(".dat"))
                            for n in left), left)
        self.assertGreater(len(left), 1, left)
        self.script(UNINSTALL)  # once more: nothing left to do, no error

    def test_chosen_directory_with_a_space_and_an_ampersand(self):
        # "&" would stand for the matched text in a bash replacement that is not quoted.
        prefix = os.path.join(self.home, "my tools & co", "hakarin")
        self.install("--prefix", prefix)
        self.assertTrue(os.access(os.path.join(prefix, "hakarin"), os.X_OK))
        self.check_entries(prefix)
        self.script(UNINSTALL, "--prefix", prefix)
        self.assertFalse(os.path.exists(prefix))  # nothing was left in it
        for path in self.entries() + self.icons():
            self.assertFalse(os.path.exists(path), path)

    def test_uninstalling_another_directory_leaves_this_ones_entries(self):
        prefix = os.path.join(self.home, "a")
        self.install("--prefix", prefix)
        other = os.path.join(self.home, "b")
        os.mkdir(other)
        r = self.script(UNINSTALL, "--prefix", other)
        self.assertIn(b"another directory", r.stderr)
        self.check_entries(prefix)

    def test_reinstall_and_uninstall_while_running(self):
        prefix = os.path.join(self.home, "run")
        self.install("--prefix", prefix)
        p = self.run_installed(prefix)
        self.assertTrue(wait_for(lambda: record_kinds(prefix) == [1]))
        self.install("--prefix", prefix)  # the running program's file is replaced, not written
        r = self.script(UNINSTALL, "--prefix", prefix)
        self.assertIn("running".encode(), r.stderr)
        # It keeps running and keeps its lock on the directory, so no second start beside
        # it could record.
        self.assertIsNone(p.poll())
        self.assertEqual(subprocess.run(["flock", "-n", prefix, "true"]).returncode, 1)
        p.send_signal(signal.SIGTERM)
        p.communicate(timeout=scaled(10))
        self.assertEqual(record_kinds(prefix), [1, 2])

    def test_directory_that_an_entry_cannot_name_is_refused(self):
        r = self.install("--prefix", os.path.join(self.home, "$HOME"), expect=2)
        self.assertIn(b"may not contain", r.stderr)
        for path in self.entries():
            self.assertFalse(os.path.exists(path))


if __name__ == "__main__":
    unittest.main(verbosity=2)
