#!/usr/bin/env python3
"""The real hakarin without a display, at a clock the test sets (faketime), around the two
things that cut a period of use short of its records:

  Sleep        logind stands in on a private system bus (python3-dbusmock, with the
               template tests/support/logind_sleep.py): the program holds a delay lock for
               sleep from its start; PrepareForSleep(true) gives END, on the disk before
               the lock is let go; PrepareForSleep(false) gives START and a new lock.
               Ended while asleep with no wake seen: no END besides the sleep's. A
               restarted logind is asked for a new lock at once.
               With --no-sleep-records there is no lock and neither record.
  Unclean end  a run killed with SIGKILL; the clock moved on; the next start records END
               (kind 3) at the last moment the run was seen alive, then its own START; a
               run that ended cleanly leaves no note, and the next start no extra END;
               across a month end the recovered END goes into the earlier month's log.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from desktop import Desktop, wait_for  # noqa: E402

HAKARIN = os.environ["HAKARIN_EXE"]
FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
TEMPLATE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support",
                        "logind_sleep.py")
NOTE = ".hakarin-alive"
MANAGER = "org.freedesktop.login1.Manager"
MOCK = "org.freedesktop.DBus.Mock"


def line(stamp, kind):
    """A record line as the program writes it, for "yyyy-mm-dd hh:mm:ss"."""
    import datetime
    t = datetime.datetime.strptime(stamp, "%Y-%m-%d %H:%M:%S")
    return b'"%s",%d,"%s",%d' % (t.strftime("%Y/%m/%d").encode(), t.isoweekday() % 7 + 1,
                                 t.strftime("%H:%M:%S").encode(), kind)


class Program:
    """A copy of hakarin in a directory of its own and the clock it reads."""

    def __init__(self, test, env=None):
        self.test = test
        self.dir = tempfile.mkdtemp(prefix="hakarin-periods-")
        test.addCleanup(shutil.rmtree, self.dir, True)
        self.exe = os.path.join(self.dir, "hakarin")
        shutil.copy2(HAKARIN, self.exe)
        self.clock = os.path.join(self.dir, "clock")
        self.env = {k: v for k, v in (env or os.environ).items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        self.env.update(TZ="UTC", LD_PRELOAD=FAKETIME_LIB, FAKETIME_TIMESTAMP_FILE=self.clock,
                        FAKETIME_DONT_FAKE_MONOTONIC="1", FAKETIME_NO_CACHE="1")
        if env is None:
            self.env["DBUS_SYSTEM_BUS_ADDRESS"] = "disabled:"

    def set_clock(self, stamp):
        with open(self.clock + ".new", "w") as f:
            f.write(stamp)
        os.replace(self.clock + ".new", self.clock)

    def start(self, *args):
        err = tempfile.TemporaryFile()
        p = subprocess.Popen([self.exe, *args], cwd="/", env=self.env,
                             stdout=subprocess.DEVNULL, stderr=err, start_new_session=True)
        p.err = err
        self.test.addCleanup(err.close)
        self.test.addCleanup(lambda: p.poll() is None and (p.kill(), p.wait()))
        return p

    @staticmethod
    def stderr(p):
        p.err.seek(0)
        return p.err.read().decode(errors="replace")

    def stop(self, p):
        p.send_signal(signal.SIGTERM)
        self.test.assertEqual(p.wait(timeout=30), 0, self.stderr(p))

    def log(self, month):
        try:
            with open(os.path.join(self.dir, "HK%s.dat" % month), "rb") as f:
                return [l for l in f.read().split(b"\r\n")[1:] if l]
        except FileNotFoundError:
            return []

    def note(self):
        try:
            with open(os.path.join(self.dir, NOTE), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None


class UncleanEnd(unittest.TestCase):
    def run_killed(self, prog, start, seen):
        """A run from `start`, seen alive at `seen` (the note rewritten every second), then
        killed with SIGKILL."""
        prog.set_clock(start)
        p = prog.start("--alive-interval", "1")
        self.assertTrue(wait_for(lambda: prog.note() is not None), prog.stderr(p))
        prog.set_clock(seen)
        want = seen.replace("-", "/").encode() + b"\n"
        self.assertTrue(wait_for(lambda: prog.note() == want), (prog.note(), prog.stderr(p)))
        p.kill()
        p.wait()

    def test_killed_run_gets_its_end_at_the_last_moment_seen(self):
        prog = Program(self)
        self.run_killed(prog, "2026-01-20 09:00:00", "2026-01-20 10:30:05")
        prog.set_clock("2026-01-20 11:00:00")
        p = prog.start()
        self.assertTrue(wait_for(lambda: len(prog.log("202601")) == 3), prog.stderr(p))
        prog.stop(p)
        self.assertEqual(prog.log("202601"), [
            line("2026-01-20 09:00:00", 1), line("2026-01-20 10:30:05", 3),
            line("2026-01-20 11:00:00", 1), line("2026-01-20 11:00:00", 2)])
        self.assertIn("2026/01/20 10:30:05 を終了として記録しました", prog.stderr(p))
        # The clean end left no note: the next start records no END of its own before START.
        self.assertIsNone(prog.note())
        prog.set_clock("2026-01-20 12:00:00")
        p = prog.start()
        self.assertTrue(wait_for(lambda: len(prog.log("202601")) == 5))
        prog.stop(p)
        self.assertEqual(prog.log("202601")[4:], [line("2026-01-20 12:00:00", 1),
                                                   line("2026-01-20 12:00:00", 2)])
        self.assertNotIn("終了として記録しました", prog.stderr(p))

    def test_recovered_end_lands_in_the_month_of_the_moment_seen(self):
        prog = Program(self)
        self.run_killed(prog, "2026-01-31 23:50:00", "2026-01-31 23:58:30")
        prog.set_clock("2026-02-01 07:30:00")
        p = prog.start()
        self.assertTrue(wait_for(lambda: len(prog.log("202602")) == 1), prog.stderr(p))
        prog.stop(p)
        self.assertEqual(prog.log("202601"), [line("2026-01-31 23:50:00", 1),
                                              line("2026-01-31 23:58:30", 3)])
        self.assertEqual(prog.log("202602"), [line("2026-02-01 07:30:00", 1),
                                              line("2026-02-01 07:30:00", 2)])


class Sleep(unittest.TestCase):
    def setUp(self):
        import dbus
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)
        self.prog = Program(self, self.desktop.env)
        self.logind = self.desktop.start_logind(TEMPLATE, {"dir": self.prog.dir})
        self.prog.env["DBUS_SYSTEM_BUS_ADDRESS"] = self.desktop.env["DBUS_SYSTEM_BUS_ADDRESS"]
        self.dbus = dbus

    def inhibitors(self):
        return [tuple(str(v) for v in i[:4])
                for i in self.logind.ListInhibitors(dbus_interface=MANAGER)]

    def releases(self):
        return [str(r) for r in self.logind.GetReleases(dbus_interface=MOCK)]

    def prepare_for_sleep(self, start):
        self.logind.EmitSignal(MANAGER, "PrepareForSleep", "b", [self.dbus.Boolean(start)],
                               dbus_interface=MOCK)

    def test_end_before_the_lock_goes_and_start_after_the_wake(self):
        prog = self.prog
        prog.set_clock("2026-01-20 09:00:00")
        p = prog.start()
        lock = ("sleep", "Hakarin", "スリープの前に使用の終了を記録します", "delay")
        self.assertTrue(wait_for(lambda: self.inhibitors() == [lock]), prog.stderr(p))
        self.assertEqual(prog.log("202601"), [line("2026-01-20 09:00:00", 1)])

        prog.set_clock("2026-01-20 12:10:00")
        self.prepare_for_sleep(True)
        self.assertTrue(wait_for(lambda: self.inhibitors() == []), prog.stderr(p))
        # What the disk held when the lock went: END, and no note any more.
        self.assertEqual(self.releases(), [
            "HK202601.dat\n2\r\n%s\r\n%s\r\n\nnote: no" % (
                line("2026-01-20 09:00:00", 1).decode(), line("2026-01-20 12:10:00", 2).decode())])

        prog.set_clock("2026-01-20 13:05:00")
        self.prepare_for_sleep(False)
        self.assertTrue(wait_for(lambda: len(prog.log("202601")) == 3), prog.stderr(p))
        self.assertTrue(wait_for(lambda: self.inhibitors() == [lock]))
        self.assertTrue(wait_for(lambda: prog.note() == b"2026/01/20 13:05:00\n"), prog.note())

        prog.set_clock("2026-01-20 18:00:00")
        prog.stop(p)
        self.assertEqual(prog.log("202601"), [
            line("2026-01-20 09:00:00", 1), line("2026-01-20 12:10:00", 2),
            line("2026-01-20 13:05:00", 1), line("2026-01-20 18:00:00", 2)])
        self.assertIsNone(prog.note())

    def test_stopped_asleep_without_a_wake_records_no_second_end(self):
        # The wake never comes (logind restarted, the signal lost); then the program is
        # ended from outside or with ＨＫＲの終了: the sleep's END is the period's only one.
        prog = self.prog
        self.desktop.start_session_bus()  # where `--show quit` reaches the program
        prog.env["DBUS_SESSION_BUS_ADDRESS"] = self.desktop.env["DBUS_SESSION_BUS_ADDRESS"]
        for road in ("SIGTERM", "--show quit"):
            with self.subTest(road=road):
                for name in os.listdir(prog.dir):
                    if name.startswith("HK"):
                        os.remove(os.path.join(prog.dir, name))
                prog.set_clock("2026-01-20 09:00:00")
                p = prog.start()
                self.assertTrue(wait_for(lambda: len(self.inhibitors()) == 1), prog.stderr(p))
                prog.set_clock("2026-01-20 12:10:00")
                self.prepare_for_sleep(True)
                self.assertTrue(wait_for(lambda: len(prog.log("202601")) == 2),
                                prog.stderr(p))
                prog.set_clock("2026-01-20 18:00:00")
                if road == "SIGTERM":
                    prog.stop(p)
                else:
                    q = prog.start("--show", "quit")
                    self.assertEqual(q.wait(timeout=30), 0, prog.stderr(q))
                    self.assertEqual(p.wait(timeout=30), 0, prog.stderr(p))
                self.assertEqual(prog.log("202601"), [line("2026-01-20 09:00:00", 1),
                                                      line("2026-01-20 12:10:00", 2)])
                self.assertIsNone(prog.note())
                self.assertTrue(wait_for(lambda: self.inhibitors() == []))

    def test_lock_taken_again_at_once_from_a_restarted_logind(self):
        prog = self.prog
        prog.set_clock("2026-01-20 09:00:00")
        p = prog.start()
        lock = ("sleep", "Hakarin", "スリープの前に使用の終了を記録します", "delay")
        self.assertTrue(wait_for(lambda: self.inhibitors() == [lock]), prog.stderr(p))
        self.logind = self.desktop.restart_logind()
        self.assertTrue(wait_for(lambda: self.inhibitors() == [lock]), prog.stderr(p))
        # The new logind's sleep is held back and recorded as before.
        prog.set_clock("2026-01-20 12:10:00")
        self.prepare_for_sleep(True)
        self.assertTrue(wait_for(lambda: len(self.releases()) == 1), prog.stderr(p))
        self.assertIn(line("2026-01-20 12:10:00", 2).decode(), self.releases()[0])
        prog.set_clock("2026-01-20 13:05:00")
        self.prepare_for_sleep(False)
        self.assertTrue(wait_for(lambda: len(prog.log("202601")) == 3), prog.stderr(p))
        self.assertTrue(wait_for(lambda: self.inhibitors() == [lock]))
        prog.stop(p)
        self.assertEqual([l[-1:] for l in prog.log("202601")], [b"1", b"2", b"1", b"2"])

    def test_switched_off_takes_no_lock_and_records_neither(self):
        prog = self.prog
        prog.set_clock("2026-01-20 09:00:00")
        p = prog.start("--no-sleep-records")
        self.assertTrue(wait_for(lambda: len(prog.log("202601")) == 1), prog.stderr(p))
        # A second program on the same bus, with sleep records on: once it holds its lock
        # and has recorded the sleep, the first has had every signal too.
        other = Program(self, self.desktop.env)
        other.env["DBUS_SYSTEM_BUS_ADDRESS"] = prog.env["DBUS_SYSTEM_BUS_ADDRESS"]
        other.set_clock("2026-01-20 09:00:00")
        q = other.start()
        self.assertTrue(wait_for(lambda: len(self.inhibitors()) == 1), other.stderr(q))
        prog.set_clock("2026-01-20 12:10:00")
        other.set_clock("2026-01-20 12:10:00")
        self.prepare_for_sleep(True)
        self.assertTrue(wait_for(lambda: len(other.log("202601")) == 2), other.stderr(q))
        self.prepare_for_sleep(False)
        self.assertTrue(wait_for(lambda: len(other.log("202601")) == 3), other.stderr(q))
        self.assertTrue(wait_for(lambda: len(self.inhibitors()) == 1))
        other.stop(q)
        self.assertEqual(prog.log("202601"), [line("2026-01-20 09:00:00", 1)])
        prog.set_clock("2026-01-20 18:00:00")
        prog.stop(p)
        self.assertEqual(prog.log("202601"), [line("2026-01-20 09:00:00", 1),
                                              line("2026-01-20 18:00:00", 2)])


if __name__ == "__main__":
    unittest.main(verbosity=2)
