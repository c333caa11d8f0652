#!/usr/bin/env python3
"""The real hakarin, headless, where its records cannot be saved: its directory on a small
tmpfs that is full, and its directory mounted read-only. Each time the program keeps
running, says on stderr that the record was not saved and why, and leaves the old log
byte for byte as it was, with nothing beside it.

The mounts are made in a private mount namespace (unshare -m), which needs root; where
that cannot be had the test is skipped (exit code 77)."""
import datetime
import os
import select
import shutil
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

SKIP = 77
INSIDE = "HAKARIN_FULL_DISK_INSIDE"
NOT_SAVED = "保存できませんでした".encode()
STAMP = harness.MARCH_2026 + datetime.timedelta(days=9, hours=8, minutes=30)
LOG_NAME = "HK202603.dat"


def run(*cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def read_until(stream, needle, timeout=10.0):
    """Reads `stream` until `needle` has appeared or the time is up."""
    data = b""
    deadline = time.monotonic() + timeout
    while data.count(needle) < 1 and time.monotonic() < deadline:
        ready, _, _ = select.select([stream], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            break
        chunk = os.read(stream.fileno(), 4096)
        if not chunk:
            break
        data += chunk
    return data


class UnsavedRecords(harness.ProcessCase):
    def setUp(self):
        super().setUp()
        self.mnt = os.path.join("/tmp", "hakarin-full-disk-%d" % os.getpid())
        os.makedirs(self.mnt, exist_ok=True)
        self.addCleanup(lambda: shutil.rmtree(self.mnt, ignore_errors=True))
        self.addCleanup(subprocess.run, ["umount", "-R", self.mnt], stderr=subprocess.DEVNULL)

    def place_program(self, fs_size=None):
        """The program directory: a copy of hakarin, on a tmpfs of `fs_size` bytes when
        given (else on a plain tmpfs), with one period of use already in its log."""
        exe_size = os.path.getsize(os.environ["HAKARIN_EXE"])
        size = fs_size if fs_size is not None else exe_size + (4 << 20)
        run("mount", "-t", "tmpfs", "-o", "size=%d,mode=0755" % size, "hakarin-test", self.mnt)
        prog = harness.ProgramDir(parent=self.mnt)
        p = prog.start(STAMP - datetime.timedelta(hours=1))
        self.assertTrue(harness.wait_for(lambda: os.path.exists(prog.file(LOG_NAME))))
        p.send_signal(signal.SIGTERM)
        self.assertEqual(p.wait(timeout=10), 0)
        self.assertEqual(len(harness.parse_log(harness.read_bytes(prog.file(LOG_NAME)))), 2)
        return prog

    def snapshot(self, prog):
        return {n: harness.read_bytes(prog.file(n)) for n in sorted(os.listdir(prog.path))
                if n != "hakarin"}

    def expect_unsaved_run(self, prog, reason):
        """Starts and stops hakarin; both records must be reported as unsaved, with
        `reason`, and no file in the directory may change."""
        before = self.snapshot(prog)
        p = prog.start(STAMP, stderr=subprocess.PIPE)
        try:
            err = read_until(p.stderr, NOT_SAVED)
            self.assertIn(NOT_SAVED, err, "START: no report on stderr: %r" % err)
            self.assertIn(reason, err)
            time.sleep(0.3)
            self.assertIsNone(p.poll(), "hakarin ended after the failed START")
            self.assertEqual(self.snapshot(prog), before)
            p.send_signal(signal.SIGTERM)
            _, rest = p.communicate(timeout=10)
        finally:
            if p.poll() is None:
                p.kill()
                p.communicate()
        self.assertEqual(p.returncode, 0)
        err += rest
        self.assertEqual(err.count(NOT_SAVED), 2, "END was not reported as unsaved: %r" % err)
        self.assertEqual(self.snapshot(prog), before)
        self.assertEqual(harness.stray_files(prog.path), [])
        return err

    def fill(self, directory):
        """Writes a file until the file system is full."""
        with open(os.path.join(directory, "filler"), "wb", buffering=0) as f:
            chunk = 1 << 16
            while chunk:
                try:
                    f.write(b"\0" * chunk)
                except OSError:
                    chunk //= 2

    def test_full_disk(self):
        prog = self.place_program(fs_size=os.path.getsize(os.environ["HAKARIN_EXE"]) + (1 << 20))
        self.fill(self.mnt)
        self.expect_unsaved_run(prog, b"No space left on device")
        # No log for the month yet: none is created on the full disk.
        os.rename(prog.file(LOG_NAME), prog.file("HK202602.dat"))
        self.expect_unsaved_run(prog, b"No space left on device")
        self.assertFalse(os.path.exists(prog.file(LOG_NAME)))

    def test_read_only_directory(self):
        prog = self.place_program()
        run("mount", "--bind", prog.path, prog.path)
        run("mount", "-o", "remount,bind,ro", prog.path)
        with self.assertRaises(OSError):
            open(prog.file("probe"), "wb")
        self.expect_unsaved_run(prog, b"Read-only file system")
        # The lock file left by the first run still keeps a second instance away.
        first = prog.start(STAMP)
        try:
            time.sleep(0.3)
            second = prog.start(STAMP)
            self.assertEqual(second.wait(timeout=10), 0)
            self.assertIsNone(first.poll())
        finally:
            first.kill()
            first.wait()


def main():
    if os.environ.get(INSIDE):
        unittest.main(verbosity=2)
    if os.geteuid() != 0:
        print("SKIPPED: mounting a small tmpfs and a read-only bind mount needs root "
              "(unshare -m); run as root to test a full disk and a read-only directory")
        sys.exit(SKIP)
    probe = subprocess.run(["unshare", "-m", "--propagation", "private", "true"],
                           stderr=subprocess.PIPE)
    if probe.returncode != 0:
        print("SKIPPED: no private mount namespace can be made here (unshare -m: %s)"
              % probe.stderr.decode(errors="replace").strip())
        sys.exit(SKIP)
    env = dict(os.environ, **{INSIDE: "1"})
    sys.exit(subprocess.run(["unshare", "-m", "--propagation", "private", sys.executable,
                             os.path.abspath(__file__)] + sys.argv[1:], env=env).returncode)


if __name__ == "__main__":
    main()
