#!/usr/bin/env python3
"""scripts/install.sh and scripts/uninstall.sh in a temporary home directory: what goes
where, that the installed program keeps its files beside itself, and that uninstalling
takes away the programs and entries but never the logs or settings."""
import glob
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

SOURCE = os.environ["HAKARIN_SOURCE_DIR"]
BUILD = os.environ["HAKARIN_BUILD_DIR"]
INSTALL = os.path.join(SOURCE, "scripts", "install.sh")
UNINSTALL = os.path.join(SOURCE, "scripts", "uninstall.sh")


def wait_for(pred, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if pred():
            return True
        time.sleep(0.02)
    return pred()


class InstallTest(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="hakarin home ")  # a space, as homes may have
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "DISPLAY",
                                 "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        self.env["HOME"] = self.home
        self.procs = []

    def tearDown(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
            p.communicate()
        shutil.rmtree(self.home, ignore_errors=True)

    def script(self, path, *args, expect=0):
        r = subprocess.run([path, *args], env=self.env, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(r.returncode, expect, r.stderr.decode())
        return r

    def install(self, *args, expect=0):
        return self.script(INSTALL, "--build-dir", BUILD, *args, expect=expect)

    def entries(self):
        return [os.path.join(self.home, ".local/share/applications/hakarin.desktop"),
                os.path.join(self.home, ".config/autostart/hakarin.desktop")]

    def read_entry(self, path):
        with open(path, encoding="utf-8") as f:
            return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)

    def run_installed(self, prefix):
        p = subprocess.Popen([os.path.join(prefix, "hakarin")], cwd="/", env=self.env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.procs.append(p)
        return p

    def kinds(self, prefix):
        out = []
        for name in sorted(glob.glob(os.path.join(prefix, "HK*.dat"))):
            with open(name, "rb") as f:
                out += [l[-1:] for l in f.read().split(b"\r\n")[1:] if l]
        return out

    def check_entries(self, prefix):
        for path in self.entries():
            entry = self.read_entry(path)
            self.assertEqual(entry["Exec"], f'"{prefix}/hakarin"')
            self.assertEqual(entry["Icon"], f"{prefix}/hakarin.png")
            self.assertTrue(os.path.isfile(entry["Icon"]))
            self.assertEqual(entry["Type"], "Application")
            if shutil.which("desktop-file-validate"):
                r = subprocess.run(["desktop-file-validate", path], stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
                self.assertEqual(r.returncode, 0, r.stdout.decode())
        self.assertEqual(self.read_entry(self.entries()[1]).get("X-GNOME-Autostart-enabled"),
                         "true")

    def test_default_directory_round_trip_keeps_the_logs(self):
        self.install()
        prefix = os.path.join(self.home, ".local/share/hakarin")
        for name in ("hakarin", "hakarin-report"):
            self.assertTrue(os.access(os.path.join(prefix, name), os.X_OK), name)
        self.check_entries(prefix)

        # Installed, the program writes beside itself.
        p = self.run_installed(prefix)
        self.assertTrue(wait_for(lambda: self.kinds(prefix) == [b"1"]))
        time.sleep(0.2)
        p.send_signal(signal.SIGTERM)
        p.communicate(timeout=10)
        self.assertEqual(self.kinds(prefix), [b"1", b"2"])
        with open(os.path.join(prefix, "HK.ini"), "w") as f:
            f.write("15\r\n")
        with open(os.path.join(prefix, ".forminitform.lock"), "w"):
            pass  # the lock file of an earlier version goes too

        self.script(UNINSTALL)
        for name in ("hakarin", "hakarin-report", "hakarin.png", ".forminitform.lock"):
            self.assertFalse(os.path.exists(os.path.join(prefix, name)), name)
        for path in self.entries():
            self.assertFalse(os.path.exists(path), path)
        left = sorted(os.listdir(prefix))  # the month's log and the settings, nothing else
        self.assertIn("HK.ini", left)
        self.assertTrue(all(n == "HK.ini" or (n.startswith("HK") and n.endswith(".dat"))
                            for n in left), left)
        self.assertGreater(len(left), 1, left)
        self.script(UNINSTALL)  # once more: nothing left to do, no error

    def test_chosen_directory_with_a_space(self):
        prefix = os.path.join(self.home, "my tools", "hakarin")
        self.install("--prefix", prefix)
        self.assertTrue(os.access(os.path.join(prefix, "hakarin"), os.X_OK))
        self.check_entries(prefix)
        self.script(UNINSTALL, "--prefix", prefix)
        self.assertFalse(os.path.exists(prefix))  # nothing was left in it
        for path in self.entries():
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
        self.assertTrue(wait_for(lambda: self.kinds(prefix) == [b"1"]))
        self.install("--prefix", prefix)  # the running program's file is replaced, not written
        r = self.script(UNINSTALL, "--prefix", prefix)
        self.assertIn("running".encode(), r.stderr)
        # It keeps running and keeps its lock on the directory, so no second start beside
        # it could record.
        self.assertIsNone(p.poll())
        self.assertEqual(subprocess.run(["flock", "-n", prefix, "true"]).returncode, 1)
        p.send_signal(signal.SIGTERM)
        p.communicate(timeout=10)
        self.assertEqual(self.kinds(prefix), [b"1", b"2"])

    def test_directory_that_an_entry_cannot_name_is_refused(self):
        r = self.install("--prefix", os.path.join(self.home, "$HOME"), expect=2)
        self.assertIn(b"may not contain", r.stderr)
        for path in self.entries():
            self.assertFalse(os.path.exists(path))


if __name__ == "__main__":
    unittest.main(verbosity=2)
