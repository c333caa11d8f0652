#!/usr/bin/env python3
"""The real hakarin without a display, at a clock the test sets (faketime), while the screen
is locked and unlocked, with away_after_minutes=30 in hakarin.ini:

  logind        stands in on a private system bus (python3-dbusmock's logind template, a
                session "c1" that XDG_SESSION_ID names): SetLockedHint(true) and (false).
  screen saver  org.freedesktop.ScreenSaver stands in on a private session bus: its
                ActiveChanged(true) and (false), which count only while the session's
                LockedHint has never changed.

A lock of 30 minutes or more gives END (kind 2) at the lock and START at the unlock; a
shorter one gives nothing; a stop during a long lock ends the period at the lock. A clock
set back during a lock or before it still gives the lock's length by the clock that runs on
through sleep, and no END before its START.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from desktop import Desktop, debian_python, wait_for  # noqa: E402
from test_periods import Program, line, note_of  # noqa: E402

MOCK = "org.freedesktop.DBus.Mock"
SESSION = "org.freedesktop.login1.Session"
SAVER = "org.freedesktop.ScreenSaver"


class Locks(unittest.TestCase):
    def setUp(self):
        import dbus
        self.dbus = dbus
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)
        session_bus = self.desktop.start_session_bus()
        logind = self.desktop.start_logind()
        logind.AddSession("c1", "seat0", dbus.UInt32(os.getuid()), "user", True,
                          dbus_interface=MOCK)
        system_bus = dbus.bus.BusConnection(self.desktop.env["DBUS_SYSTEM_BUS_ADDRESS"])
        self.session = system_bus.get_object("org.freedesktop.login1",
                                             "/org/freedesktop/login1/session/c1")
        self.desktop.start([debian_python(), "-m", "dbusmock", SAVER, "/org/freedesktop/ScreenSaver",
                            SAVER], env=self.desktop.env)
        self.assertTrue(wait_for(lambda: session_bus.name_has_owner(SAVER)))
        self.saver = session_bus.get_object(SAVER, "/org/freedesktop/ScreenSaver")
        self.prog = Program(self, dict(self.desktop.env, XDG_SESSION_ID="c1"))
        with open(os.path.join(self.prog.dir, "hakarin.ini"), "wb") as f:
            f.write(b"away_after_minutes=30\r\n")

    def hint(self, locked):
        self.session.SetLockedHint(self.dbus.Boolean(locked), dbus_interface=SESSION)

    def active(self, on):
        self.saver.EmitSignal(SAVER, "ActiveChanged", "b", [self.dbus.Boolean(on)],
                              dbus_interface=MOCK)

    def start(self, stamp="2026-01-20 09:00:00"):
        self.prog.set_clock(stamp)
        p = self.prog.start()
        self.assertTrue(wait_for(lambda: self.prog.note() is not None), self.prog.stderr(p))
        return p

    def lock(self, p, stamp, how, start="2026-01-20 09:00:00"):
        """Locks at `stamp` in the period that began at `start`; the alive note showing the
        lock's moment says it was seen."""
        self.prog.set_clock(stamp)
        want = note_of(start, stamp)

        # The program follows the lock a moment after its START is on the disk, once its
        # watch has subscribed to the signals (later still under a sanitizer): the lock is
        # told again until the note shows it was seen. A lock told twice is one lock.
        def seen():
            if self.prog.note() == want:
                return True
            how(True)
            return False
        self.assertTrue(wait_for(seen, interval=0.3), (self.prog.note(), self.prog.stderr(p)))

    def test_long_lock_through_logind_ends_at_the_lock_and_starts_at_the_unlock(self):
        p = self.start()
        self.lock(p, "2026-01-20 12:00:00", self.hint)
        self.prog.set_clock("2026-01-20 13:00:00")
        self.hint(False)
        self.assertTrue(wait_for(lambda: len(self.prog.log("202601")) == 3), self.prog.stderr(p))
        self.prog.set_clock("2026-01-20 18:00:00")
        self.prog.stop(p)
        self.assertEqual(self.prog.log("202601"), [
            line("2026-01-20 09:00:00", 1), line("2026-01-20 12:00:00", 2),
            line("2026-01-20 13:00:00", 1), line("2026-01-20 18:00:00", 2)])
        self.assertNotIn("画面のロック", self.prog.stderr(p))

    def test_short_lock_records_nothing(self):
        p = self.start()
        self.lock(p, "2026-01-20 12:00:00", self.hint)
        self.prog.set_clock("2026-01-20 12:05:00")
        self.hint(False)
        # The note goes on from the unlock.
        self.assertTrue(wait_for(lambda: self.prog.note() == note_of("2026-01-20 09:00:00",
                                                                 "2026-01-20 12:05:00")),
                        self.prog.stderr(p))
        self.prog.set_clock("2026-01-20 18:00:00")
        self.prog.stop(p)
        self.assertEqual(self.prog.log("202601"), [line("2026-01-20 09:00:00", 1),
                                                   line("2026-01-20 18:00:00", 2)])

    def test_stop_during_a_long_lock_ends_at_the_lock(self):
        p = self.start()
        self.lock(p, "2026-01-20 12:00:00", self.hint)
        self.prog.set_clock("2026-01-20 12:45:00")
        self.prog.stop(p)
        self.assertEqual(self.prog.log("202601"), [line("2026-01-20 09:00:00", 1),
                                                   line("2026-01-20 12:00:00", 2)])
        self.assertIsNone(self.prog.note())

    def test_screen_saver_counts_where_logind_says_nothing(self):
        p = self.start()
        self.lock(p, "2026-01-20 12:00:00", self.active)
        self.prog.set_clock("2026-01-20 13:00:00")
        self.active(False)
        self.assertTrue(wait_for(lambda: len(self.prog.log("202601")) == 3), self.prog.stderr(p))
        self.prog.set_clock("2026-01-20 18:00:00")
        self.prog.stop(p)
        self.assertEqual(self.prog.log("202601"), [
            line("2026-01-20 09:00:00", 1), line("2026-01-20 12:00:00", 2),
            line("2026-01-20 13:00:00", 1), line("2026-01-20 18:00:00", 2)])

    def test_a_lock_seen_through_both_counts_once_and_then_logind_alone(self):
        p = self.start()

        def both(on):
            self.hint(on)
            self.active(on)

        self.lock(p, "2026-01-20 12:00:00", both)
        self.prog.set_clock("2026-01-20 13:00:00")
        both(False)
        self.assertTrue(wait_for(lambda: len(self.prog.log("202601")) == 3), self.prog.stderr(p))
        # LockedHint has changed: the screen saver alone (a blanked screen) is no lock now.
        self.prog.set_clock("2026-01-20 14:00:00")
        self.active(True)
        self.prog.set_clock("2026-01-20 15:00:00")
        self.active(False)
        # Seen once the note moves on at the next lock through logind.
        self.lock(p, "2026-01-20 16:00:00", self.hint, start="2026-01-20 13:00:00")
        self.prog.set_clock("2026-01-20 16:10:00")
        self.hint(False)
        self.assertTrue(wait_for(lambda: self.prog.note() == note_of("2026-01-20 13:00:00",
                                                                 "2026-01-20 16:10:00")))
        self.prog.set_clock("2026-01-20 18:00:00")
        self.prog.stop(p)
        self.assertEqual(self.prog.log("202601"), [
            line("2026-01-20 09:00:00", 1), line("2026-01-20 12:00:00", 2),
            line("2026-01-20 13:00:00", 1), line("2026-01-20 18:00:00", 2)])

    def test_clock_set_back_during_a_long_lock(self):
        # Locked at 12:00; the clock is set back two hours; the unlock at 10:45 comes 45
        # minutes after the lock by the clock that runs on through sleep: away, the period
        # ended at the lock, and the next starts at the unlock.
        self.prog.set_running_clock("2026-01-20 09:00:00")
        p = self.start()
        self.prog.set_running_clock("2026-01-20 12:00:00")
        self.lock(p, "2026-01-20 12:00:00", self.hint)
        self.prog.set_running_clock("2026-01-20 12:45:00")
        self.prog.set_clock("2026-01-20 10:45:00")
        self.hint(False)
        self.assertTrue(wait_for(lambda: len(self.prog.log("202601")) == 3), self.prog.stderr(p))
        self.prog.set_running_clock("2026-01-20 13:45:00")
        self.prog.set_clock("2026-01-20 11:45:00")
        self.prog.stop(p)
        self.assertEqual(self.prog.log("202601"), [
            line("2026-01-20 09:00:00", 1), line("2026-01-20 12:00:00", 2),
            line("2026-01-20 10:45:00", 1), line("2026-01-20 11:45:00", 2)])
        self.assertIn("画面のロック中に時計が 2026/01/20 12:45:00 から 2026/01/20 10:45:00 に変わりました",
                      self.prog.stderr(p))

    def test_clock_set_back_before_a_long_lock(self):
        # START 09:00; at 09:40 the clock goes back to 08:00; locked from 08:10 to 08:50; the
        # stop at 10:00. No END at 08:10 before its START: the period is split at the step.
        self.prog.set_running_clock("2026-01-20 09:00:00")
        p = self.start()
        self.prog.set_running_clock("2026-01-20 09:50:00")
        self.lock(p, "2026-01-20 08:10:00", self.hint, start="2026-01-20 08:10:00")
        self.prog.set_running_clock("2026-01-20 10:30:00")
        self.prog.set_clock("2026-01-20 08:50:00")
        self.hint(False)
        self.assertTrue(wait_for(lambda: len(self.prog.log("202601")) == 5), self.prog.stderr(p))
        self.prog.set_running_clock("2026-01-20 11:40:00")
        self.prog.set_clock("2026-01-20 10:00:00")
        self.prog.stop(p)
        self.assertEqual(self.prog.log("202601"), [
            line("2026-01-20 09:00:00", 1), line("2026-01-20 09:50:00", 2),
            line("2026-01-20 08:10:00", 1), line("2026-01-20 08:10:00", 2),
            line("2026-01-20 08:50:00", 1), line("2026-01-20 10:00:00", 2)])

    def test_switched_off_a_long_lock_changes_nothing(self):
        os.remove(os.path.join(self.prog.dir, "hakarin.ini"))
        p = self.start()
        self.prog.set_clock("2026-01-20 12:00:00")
        self.hint(True)
        self.prog.set_clock("2026-01-20 13:00:00")
        self.hint(False)
        # Nothing comes of them: given a moment to arrive, they add no record.
        self.assertFalse(wait_for(lambda: len(self.prog.log("202601")) > 1, timeout=1))
        self.prog.set_clock("2026-01-20 18:00:00")
        self.prog.stop(p)
        self.assertEqual(self.prog.log("202601"), [line("2026-01-20 09:00:00", 1),
                                                   line("2026-01-20 18:00:00", 2)])


class Unseen(unittest.TestCase):
    def test_without_either_source_it_is_told_once(self):
        desktop = Desktop()
        self.addCleanup(desktop.close)
        prog = Program(self, desktop.env)  # neither a session bus nor a system bus
        with open(os.path.join(prog.dir, "hakarin.ini"), "wb") as f:
            f.write(b"away_after_minutes=30\r\n")
        prog.set_clock("2026-01-20 09:00:00")
        p = prog.start()
        self.assertTrue(wait_for(lambda: "画面のロックを知ることができない" in prog.stderr(p)),
                        prog.stderr(p))
        prog.stop(p)
        self.assertEqual(prog.stderr(p).count("画面のロックを知ることができない"), 1, prog.stderr(p))


if __name__ == "__main__":
    unittest.main(verbosity=2)
