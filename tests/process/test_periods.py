#!/usr/bin/env python3
"""The real hakarin without a display, at a clock the test sets (faketime), around the two
things that cut a period of use short of its records:

  Sleep        logind stands in on a private system bus (python3-dbusmock, with the
               template tests/support/logind_sleep.py): the program holds a delay lock for
               sleep from its start; PrepareForSleep(true) gives END, on the disk before
               the lock is let go; PrepareForSleep(false) gives START and a new lock.
               Ended while asleep with no wake seen: no END besides the sleep's. A
               restarted logind is asked for a new lock at once; one restarted while the
               computer sleeps means it is awake: START.
               With --no-sleep-records there is no lock and neither record. A folder
               moved away while the program runs keeps that run's records through the
               sleeps, and a new copy in its place records its own.
  Unclean end  a run killed with SIGKILL; the clock moved on; the next start records END
               (kind 3) at the last moment the run was seen alive, then its own START; a
               run that ended cleanly leaves no note, and the next start no extra END;
               across a month end the recovered END goes into the earlier month's log.
               The note names its period by its START: a run killed between its note and
               its START, a clock set back during the run or before the next start, a
               clean END after midnight whose note stayed, a note of moments no run had,
               and whatever is not a regular file in the note's place.
  Clock set    the wall clock set back or forward during a period, seen at the stop or by
               the alive timer against the clock that runs on through sleep (a file of the
               test's, HAKARIN_TEST_RUNNING_CLOCK): the period ends at the old clock's
               moment and the next starts at the new clock's.
"""
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from deadlines import scaled  # noqa: E402
from desktop import Desktop, wait_for  # noqa: E402
from fake_clock import fake_clock_env  # noqa: E402

HAKARIN = os.environ["HAKARIN_EXE"]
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


def note_of(start, seen):
    """The alive note of a period that began at `start` and was last seen at `seen`."""
    return ("%s %s\n" % (start, seen)).replace("-", "/").encode()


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
        self.env.update(TZ="UTC", **fake_clock_env(clock_file=self.clock))
        if env is None:
            self.env["DBUS_SYSTEM_BUS_ADDRESS"] = "disabled:"

    def set_running_clock(self, stamp):
        """From now on the program's clock that runs on through sleep reads `stamp` (and
        whatever is set next) apart from the wall clock, which set_clock moves."""
        running = os.path.join(self.dir, "running-clock")
        with open(running + ".new", "w") as f:
            f.write(stamp)
        os.replace(running + ".new", running)
        self.env["HAKARIN_TEST_RUNNING_CLOCK"] = running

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
        self.test.assertEqual(p.wait(timeout=scaled(30)), 0, self.stderr(p))

    def log(self, month):
        try:
            with open(os.path.join(self.dir, "HK%s.dat" % month), "rb") as f:
                return [l for l in f.read().split(b"\r\n")[1:] if l]
        except FileNotFoundError:
            return []

    def note(self):
        """The alive note's bytes; None while there is no regular file of that name (a
        FIFO there would block the reading)."""
        path = os.path.join(self.dir, NOTE)
        try:
            if not stat.S_ISREG(os.lstat(path).st_mode):
                return None
            with open(path, "rb") as f:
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
        want = note_of(start, seen)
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


    def next_start(self, prog, at, records, month="202601"):
        """Starts the program at `at`, waits for `records` records in `month` (its START
        the last), stops it; returns what it said."""
        prog.set_clock(at)
        p = prog.start()
        self.assertTrue(wait_for(lambda: len(prog.log(month)) == records), prog.stderr(p))
        prog.stop(p)
        return prog.stderr(p)

    def test_clock_set_back(self):
        # During the run: the last moment seen lies before the START; the END is the START.
        prog = Program(self)
        self.run_killed(prog, "2026-01-20 09:00:00", "2026-01-20 08:10:00")
        said = self.next_start(prog, "2026-01-20 10:00:00", 3)
        self.assertEqual(prog.log("202601"), [
            line("2026-01-20 09:00:00", 1), line("2026-01-20 09:00:00", 3),
            line("2026-01-20 10:00:00", 1), line("2026-01-20 10:00:00", 2)])
        self.assertIn("時計が戻されました", said)
        # After the run: the note's moments lie after the next start's clock. The END is
        # never before its START, nor later than the clock allows.
        prog = Program(self)
        self.run_killed(prog, "2026-01-20 09:00:00", "2026-01-20 10:30:00")
        said = self.next_start(prog, "2026-01-20 08:00:00", 3)
        self.assertEqual(prog.log("202601"), [
            line("2026-01-20 09:00:00", 1), line("2026-01-20 09:00:00", 3),
            line("2026-01-20 08:00:00", 1), line("2026-01-20 08:00:00", 2)])
        self.assertIn("2026/01/20 10:30:00 が現在の時刻より後のため", said)

    def test_last_moment_seen_after_the_clock(self):
        # A clock set forward during the run, then back before the next start: far (no log
        # of that year is made) or near (no END after the next START). The END is at the
        # clock of the start that recovers it.
        for seen in ("2099/12/31 23:59:59", "2026/02/04 03:00:00"):
            with self.subTest(seen=seen):
                prog = Program(self)
                with open(os.path.join(prog.dir, "HK202602.dat"), "wb") as f:
                    f.write(b"1\r\n" + line("2026-02-03 09:00:00", 1) + b"\r\n")
                with open(os.path.join(prog.dir, NOTE), "wb") as f:
                    f.write(("2026/02/03 09:00:00 %s\n" % seen).encode())
                said = self.next_start(prog, "2026-02-03 18:03:00", 3, "202602")
                self.assertEqual(prog.log("202602"), [
                    line("2026-02-03 09:00:00", 1), line("2026-02-03 18:03:00", 3),
                    line("2026-02-03 18:03:00", 1), line("2026-02-03 18:03:00", 2)])
                self.assertEqual(sorted(n for n in os.listdir(prog.dir) if n.startswith("HK")),
                                 ["HK202602.dat"])
                self.assertIn(seen + " が現在の時刻より後のため", said)

    def test_period_whose_log_cannot_be_read_gets_its_end_once_it_can(self):
        # January's log is a folder at the next start: the START is not held back, the
        # note of the January period goes on under its second name until a start that can
        # read January's log records its END.
        prog = Program(self)
        self.run_killed(prog, "2026-01-31 22:00:00", "2026-01-31 23:55:00")
        january = os.path.join(prog.dir, "HK202601.dat")
        os.rename(january, january + ".away")
        os.mkdir(january)
        kept = os.path.join(prog.dir, ".hakarin-alive-kept")
        said = self.next_start(prog, "2026-02-03 09:00:00", 1, "202602")
        self.assertIn("HK202601.dat", said)
        self.assertIn(".hakarin-alive-kept に残しました", said)
        with open(kept, "rb") as f:
            self.assertEqual(f.read(), note_of("2026-01-31 22:00:00", "2026-01-31 23:55:00"))
        os.rmdir(january)
        os.rename(january + ".away", january)
        said = self.next_start(prog, "2026-02-03 10:00:00", 3, "202602")
        self.assertEqual(prog.log("202601"), [line("2026-01-31 22:00:00", 1),
                                              line("2026-01-31 23:55:00", 3)])
        self.assertIn("2026/01/31 23:55:00 を終了として記録しました", said)
        self.assertFalse(os.path.exists(kept))
        self.assertIsNone(prog.note())

    def test_killed_between_its_note_and_its_start(self):
        # The note is renamed into place first, the log second: the kill lands between.
        prog = Program(self)
        prog.set_clock("2026-01-20 09:00:00")
        renames = "rename,renameat,renameat2"
        p = subprocess.Popen(["strace", "-qq", "-f", "-o", "/dev/null",
                              "-e", "trace=" + renames,
                              "-e", "inject=%s:signal=KILL:error=EIO:when=2" % renames, prog.exe],
                             cwd="/", env=prog.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        p.wait(timeout=scaled(30))
        self.assertEqual(prog.note(), note_of("2026-01-20 09:00:00", "2026-01-20 09:00:00"))
        self.assertEqual(prog.log("202601"), [])
        said = self.next_start(prog, "2026-01-20 10:00:00", 1)
        self.assertEqual(prog.log("202601"), [line("2026-01-20 10:00:00", 1),
                                              line("2026-01-20 10:00:00", 2)])
        self.assertIn("記録がないため", said)

    def test_clean_end_after_midnight_with_the_note_left_behind(self):
        prog = Program(self)
        prog.set_clock("2026-01-31 23:50:00")
        p = prog.start("--alive-interval", "1")
        self.assertTrue(wait_for(lambda: prog.note() is not None), prog.stderr(p))
        prog.set_clock("2026-02-01 00:00:30")
        left = note_of("2026-01-31 23:50:00", "2026-02-01 00:00:30")
        self.assertTrue(wait_for(lambda: prog.note() == left), prog.note())
        prog.set_clock("2026-02-01 00:01:00")
        prog.stop(p)
        # Stopped (a power loss) after its END was saved, before the note was removed.
        with open(os.path.join(prog.dir, NOTE), "wb") as f:
            f.write(left)
        said = self.next_start(prog, "2026-02-01 08:00:00", 2, "202602")
        self.assertEqual(prog.log("202601"), [line("2026-01-31 23:50:00", 1)])
        self.assertEqual(prog.log("202602"), [
            line("2026-02-01 00:01:00", 2), line("2026-02-01 08:00:00", 1),
            line("2026-02-01 08:00:00", 2)])
        self.assertNotIn("終了として記録しました", said)

    def test_note_of_moments_no_run_had(self):
        # Both forms of the note: the one-moment form the version before left, too.
        for start in ("0001/01/01 00:00:00", "1990/01/01 00:00:00"):
            for text in ("%s %s\n" % (start, start), "%s\n" % start):
                with self.subTest(note=text):
                    self.start_with_note_of_no_run(text)

    def start_with_note_of_no_run(self, text):
        prog = Program(self)
        with open(os.path.join(prog.dir, NOTE), "wb") as f:
            f.write(text.encode())
        said = self.next_start(prog, "2026-01-20 10:00:00", 1)
        self.assertEqual(sorted(n for n in os.listdir(prog.dir) if n.startswith("HK")),
                         ["HK202601.dat"])
        self.assertIn("記録がないため", said)
        self.assertIsNone(prog.note())

    def test_what_is_not_a_regular_file_in_the_notes_place(self):
        cases = {
            "link_to_a_users_file": lambda note: os.symlink("letter.txt", note),
            "link_to_another_installs_note": lambda note: os.symlink("other/" + NOTE, note),
            "fifo": lambda note: os.mkfifo(note),
            "mode_000": None,
        }
        umask = os.umask(0)
        os.umask(umask)
        for name, make in cases.items():
            with self.subTest(name):
                prog = Program(self)
                note = os.path.join(prog.dir, NOTE)
                os.mkdir(os.path.join(prog.dir, "other"))
                others = note_of("2026-01-20 08:00:00", "2026-01-20 09:00:00")
                with open(os.path.join(prog.dir, "other", NOTE), "wb") as f:
                    f.write(others)
                with open(os.path.join(prog.dir, "HK202601.dat"), "wb") as f:
                    f.write(b"1\r\n" + line("2026-01-20 08:00:00", 1) + b"\r\n")
                with open(os.path.join(prog.dir, "letter.txt"), "wb") as f:
                    f.write(b"a user's file\n")
                if make is None:
                    self.run_killed(prog, "2026-01-20 09:00:00", "2026-01-20 09:30:00")
                    os.chmod(note, 0)
                else:
                    make(note)
                prog.set_clock("2026-01-20 10:00:00")
                p = prog.start()
                self.assertTrue(wait_for(lambda: prog.note() == note_of(
                    "2026-01-20 10:00:00", "2026-01-20 10:00:00")), prog.stderr(p))
                st = os.lstat(note)
                self.assertTrue(stat.S_ISREG(st.st_mode))
                self.assertEqual(stat.S_IMODE(st.st_mode), 0o666 & ~umask)
                prog.stop(p)
                with open(os.path.join(prog.dir, "letter.txt"), "rb") as f:
                    self.assertEqual(f.read(), b"a user's file\n")
                with open(os.path.join(prog.dir, "other", NOTE), "rb") as f:
                    self.assertEqual(f.read(), others)
                if make is None:
                    # Whether that period is ended depends on who may read a file of mode
                    # 000 (root may); the new note is right either way.
                    continue
                self.assertIn("削除しました", prog.stderr(p))
                # Nothing was taken from what the link led to.
                self.assertEqual(prog.log("202601"), [
                    line("2026-01-20 08:00:00", 1), line("2026-01-20 10:00:00", 1),
                    line("2026-01-20 10:00:00", 2)])


class ClockSet(unittest.TestCase):
    """The wall clock set forward or back while a period runs (a daylight-saving change,
    the network, a dual-boot PC's other system): the clock that runs on through sleep shows
    the step, and the period is split there."""

    def test_set_back_or_forward_then_a_stop(self):
        # START at 09:00; 30 minutes on the clock shows `now`; then the stop.
        for now, records in (
                ("2026-01-20 08:40:00", [("09:00:00", 1), ("09:30:00", 2), ("08:40:00", 1),
                                         ("08:40:00", 2)]),
                ("2026-01-20 11:30:00", [("09:00:00", 1), ("09:30:00", 2), ("11:30:00", 1),
                                         ("11:30:00", 2)])):
            with self.subTest(now=now):
                prog = Program(self)
                prog.set_clock("2026-01-20 09:00:00")
                prog.set_running_clock("2026-01-20 09:00:00")
                p = prog.start()
                self.assertTrue(wait_for(lambda: prog.note() is not None), prog.stderr(p))
                prog.set_running_clock("2026-01-20 09:30:00")
                prog.set_clock(now)
                prog.stop(p)
                self.assertEqual(prog.log("202601"),
                                 [line("2026-01-20 " + t, k) for t, k in records])
                self.assertIn("時計が 2026/01/20 09:30:00 から %s に変わったため"
                              % now.replace("-", "/"), prog.stderr(p))
                self.assertIsNone(prog.note())

    def test_set_back_seen_by_the_alive_timer(self):
        prog = Program(self)
        prog.set_clock("2026-01-20 09:00:00")
        prog.set_running_clock("2026-01-20 09:00:00")
        p = prog.start("--alive-interval", "1")
        self.assertTrue(wait_for(lambda: prog.note() is not None), prog.stderr(p))
        prog.set_clock("2026-01-20 08:00:00")
        # The timer splits the period while it runs: its note is the new period's (written
        # before the new START, which follows it on disk).
        want = note_of("2026-01-20 08:00:00", "2026-01-20 08:00:00")
        split = [line("2026-01-20 09:00:00", 1), line("2026-01-20 09:00:00", 2),
                 line("2026-01-20 08:00:00", 1)]
        self.assertTrue(wait_for(lambda: prog.note() == want and prog.log("202601") == split),
                        (prog.note(), prog.log("202601"), prog.stderr(p)))
        # Both clocks on by 50 seconds, each less than a step away from the other meanwhile.
        prog.set_running_clock("2026-01-20 09:00:50")
        prog.set_clock("2026-01-20 08:00:50")
        prog.stop(p)
        self.assertEqual(prog.log("202601")[3:], [line("2026-01-20 08:00:50", 2)])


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
        self.assertTrue(wait_for(lambda: prog.note() == note_of(
            "2026-01-20 13:05:00", "2026-01-20 13:05:00")), prog.note())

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
                    self.assertEqual(q.wait(timeout=scaled(30)), 0, prog.stderr(q))
                    self.assertEqual(p.wait(timeout=scaled(30)), 0, prog.stderr(p))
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

    def test_logind_restarted_while_asleep_means_the_computer_runs(self):
        # The wake is never told (logind crashed or was updated during the sleep): the
        # logind that comes back runs on a computer that is awake, and its coming is the
        # START; the period then ends as any other.
        prog = self.prog
        prog.set_clock("2026-01-20 09:00:00")
        p = prog.start()
        self.assertTrue(wait_for(lambda: len(self.inhibitors()) == 1), prog.stderr(p))
        prog.set_clock("2026-01-20 12:00:00")
        self.prepare_for_sleep(True)
        self.assertTrue(wait_for(lambda: self.inhibitors() == []), prog.stderr(p))
        prog.set_clock("2026-01-20 13:30:00")
        self.logind = self.desktop.restart_logind()
        self.assertTrue(wait_for(lambda: len(prog.log("202601")) == 3), prog.stderr(p))
        self.assertTrue(wait_for(lambda: len(self.inhibitors()) == 1), prog.stderr(p))
        self.assertTrue(wait_for(lambda: prog.note() == note_of(
            "2026-01-20 13:30:00", "2026-01-20 13:30:00")), prog.note())
        prog.set_clock("2026-01-20 18:00:00")
        prog.stop(p)
        self.assertEqual(prog.log("202601"), [
            line("2026-01-20 09:00:00", 1), line("2026-01-20 12:00:00", 2),
            line("2026-01-20 13:30:00", 1), line("2026-01-20 18:00:00", 2)])
        self.assertIsNone(prog.note())

    def test_directory_moved_away_while_running_keeps_each_runs_records(self):
        # A portable copy updated by moving the old folder away and putting a new one in
        # its place while the program runs: the old run keeps its lock and every record in
        # the folder it locked, and the new copy is an instance of its own.
        prog = self.prog
        prog.set_clock("2026-01-20 09:00:00")
        p = prog.start()
        self.assertTrue(wait_for(lambda: len(self.inhibitors()) == 1), prog.stderr(p))
        old = prog.dir + ".old"
        os.rename(prog.dir, old)
        self.addCleanup(shutil.rmtree, old, True)
        os.mkdir(prog.dir)
        shutil.copy2(HAKARIN, prog.exe)
        prog.set_clock("2026-01-20 09:30:00")  # the clock file moved with the folder
        q = prog.start()
        self.assertTrue(wait_for(lambda: len(self.inhibitors()) == 2), prog.stderr(q))
        self.assertEqual(prog.log("202601"), [line("2026-01-20 09:30:00", 1)])
        for sleep, wake in (("12:00:00", "13:00:00"), ("15:00:00", "16:00:00")):
            records = len(prog.log("202601"))
            prog.set_clock("2026-01-20 " + sleep)
            self.prepare_for_sleep(True)
            self.assertTrue(wait_for(lambda: self.inhibitors() == []),
                            prog.stderr(p) + prog.stderr(q))
            prog.set_clock("2026-01-20 " + wake)
            self.prepare_for_sleep(False)
            self.assertTrue(wait_for(lambda: len(self.inhibitors()) == 2),
                            prog.stderr(p) + prog.stderr(q))
            self.assertTrue(wait_for(lambda: len(prog.log("202601")) == records + 2))
        prog.set_clock("2026-01-20 18:00:00")
        prog.stop(p)
        prog.stop(q)
        periods = [line("2026-01-20 12:00:00", 2), line("2026-01-20 13:00:00", 1),
                   line("2026-01-20 15:00:00", 2), line("2026-01-20 16:00:00", 1),
                   line("2026-01-20 18:00:00", 2)]
        with open(os.path.join(old, "HK202601.dat"), "rb") as f:
            self.assertEqual([l for l in f.read().split(b"\r\n")[1:] if l],
                             [line("2026-01-20 09:00:00", 1)] + periods)
        self.assertEqual(prog.log("202601"), [line("2026-01-20 09:30:00", 1)] + periods)
        for d in (old, prog.dir):
            self.assertFalse(os.path.lexists(os.path.join(d, NOTE)), d)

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
