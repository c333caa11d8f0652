#!/usr/bin/env python3
"""Crash safety: the recorder is killed with SIGKILL at random moments, over and over.

After every kill the month's log must read back completely in the exact format, its count
line must equal its record lines, and every record that was on disk before the kill must
still be there, in order, followed only by the records of the killed run. Temporary files
that a kill leaves beside the log are counted; they must never take the log's place.

DriverCrash runs record_driver (RecordUsageEvent in a loop); ProgramCrash runs the real
hakarin, headless, killed during start-up, while idle, and while it records END; some of
its rounds kill it exactly between its alive note and its START (strace), some set its
clock back while it runs, before the kill (a step its running clock follows, which it cannot
see), and some step its clock back or forward during the period, apart from the clock that
runs on through sleep (a file of the harness), and then stop it cleanly: the period is split
at the step, every END at or after its START, and the periods add up to the time that clock
ran. After every round every START but the running one's has exactly one END; at the end
every START has one END at or after it, no recovered END lies after the clock of the start
that wrote it, and the report counts no period below zero. HAKARIN_CRASH_KILLS sets the
number of kills of each (default 2000 and 1000)."""
import datetime
import json
import os
import random
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

LOG_NAME = "HK202603.dat"


def stamp_text(t):
    return t.strftime("%Y-%m-%d %H:%M:%S")


def write_clock(path, t):
    """Sets a clock that a file holds (the fake wall clock, or the running clock)."""
    with open(path + ".new", "w") as f:
        f.write(stamp_text(t))
    os.replace(path + ".new", path)


def periods(records):
    """The (START, END) moments of the records, each START with the record after it."""
    return [(harness.moment_of(records[i]), harness.moment_of(records[i + 1]))
            for i in range(0, len(records) - 1) if records[i][26:27] == b"1"
            and records[i + 1][26:27] != b"1"]


class CrashLoop:
    """The log as the harness last saw it, and the checks made after each kill."""

    def __init__(self, test, directory):
        self.test = test
        self.dir = directory
        self.on_disk = []
        self.strays_seen = set()
        self.kills = 0

    def records_now(self):
        data = harness.read_bytes(os.path.join(self.dir, LOG_NAME))
        return 0 if data is None else len(harness.parse_log(data))

    def check_after_kill(self, expected_new):
        """Reads the log back; returns the records the killed run added. `expected_new`
        lists the records the run may have written, in the order it writes them."""
        data = harness.read_bytes(os.path.join(self.dir, LOG_NAME))
        if data is None:
            self.test.assertEqual(self.on_disk, [], "the log disappeared")
            records = []
        else:
            try:
                records = harness.parse_log(data)
            except harness.LogFormatError as e:
                self.test.fail("after kill %d the log does not read back: %s" % (self.kills, e))
        self.test.assertEqual(records[:len(self.on_disk)], self.on_disk,
                              "after kill %d a record on disk before was lost" % self.kills)
        new = records[len(self.on_disk):]
        self.test.assertEqual(new, expected_new[:len(new)],
                              "after kill %d unexpected records were added" % self.kills)
        self.on_disk = records
        self.strays_seen.update(harness.stray_files(self.dir))
        return new


class DriverCrash(harness.ProcessCase):
    def test_kills_during_record_usage_event(self):
        kills = int(os.environ.get("HAKARIN_CRASH_KILLS", "2000"))
        rng = random.Random(os.environ.get("HAKARIN_CRASH_SEED", "driver"))
        tmp = harness.ProgramDir()  # only its directory is used
        self.addCleanup(tmp.remove)
        loop = CrashLoop(self, tmp.path)
        started = time.monotonic()
        unacknowledged = 0
        for loop.kills in range(1, kills + 1):
            first = len(loop.on_disk)
            p = harness.start([os.environ["RECORD_DRIVER"], tmp.path, str(first), "0"],
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)
            # Up to a few events' time, so kills land at start-up, inside a rewrite and
            # between rewrites alike.
            time.sleep(rng.uniform(0, 0.006))
            p.kill()
            out, err = p.communicate()
            self.assertEqual(p.returncode, -signal.SIGKILL, err.decode(errors="replace"))
            acked = [int(line.split()[0]) for line in out.decode().splitlines()]
            self.assertEqual(acked, list(range(first, first + len(acked))))
            new = loop.check_after_kill([harness.driver_record(k)
                                         for k in range(first, first + len(acked) + 1)])
            # Every acknowledged record is on disk; at most the one in flight is extra.
            self.assertIn(len(new) - len(acked), (0, 1),
                          "kill %d: %d acknowledged, %d on disk" % (loop.kills, len(acked), len(new)))
            unacknowledged += len(new) - len(acked)
        print("driver: %d kills in %.0f s, %d records on disk, %d saved but not yet "
              "acknowledged when killed, %d stray temporary files"
              % (kills, time.monotonic() - started, len(loop.on_disk), unacknowledged,
                 len(loop.strays_seen)))
        self.assertGreater(len(loop.on_disk), kills // 10, "the kills came too early to test much")


class ProgramCrash(harness.ProcessCase):
    def test_kills_of_the_headless_program(self):
        kills = int(os.environ.get("HAKARIN_CRASH_KILLS", "1000"))
        rng = random.Random(os.environ.get("HAKARIN_CRASH_SEED", "program"))
        prog = harness.ProgramDir()
        self.addCleanup(prog.remove)
        loop = CrashLoop(self, prog.path)
        started = time.monotonic()
        phases = {"start-up": 0, "running": 0, "stopping": 0}
        recoveries = 0
        windows = {"note before START": 0, "clock set back": 0, "clock stepped": 0}
        # The clock of the start that wrote each recovered END.
        recovered_by = []
        renames = "rename,renameat,renameat2"
        for loop.kills in range(1, kills + 1):
            # Each run's clock is frozen at its own second, so its records are its own.
            stamp = harness.MARCH_2026 + datetime.timedelta(seconds=loop.kills)
            start_rec, end_rec = harness.record_line(stamp, 1), harness.record_line(stamp, 2)
            # A run killed after its START leaves its alive note: this run first records
            # that run's END.
            recovered = harness.recovered_end(prog.path, loop.on_disk)
            recovered_by += [(r, stamp) for r in recovered]
            before = len(loop.on_disk)
            window = rng.random()
            if window < 0.02:
                # Killed at the rename that would save its START: the one after its note's,
                # and after the recovered END's.
                windows["note before START"] += 1
                when = 2 + len(recovered)
                p = prog.start(stamp, wrap=[
                    "strace", "-qq", "-f", "-o", "/dev/null", "-e", "trace=" + renames,
                    "-e", "inject=%s:signal=KILL:error=EIO:when=%d" % (renames, when)])
                p.wait(timeout=30)
                self.assertEqual(p.returncode, -signal.SIGKILL)
                new = loop.check_after_kill(recovered)
                self.assertEqual(new, recovered, "kill %d: the START was saved" % loop.kills)
                note = harness.read_bytes(prog.file(".hakarin-alive")) or b""
                self.assertTrue(note.startswith(stamp.strftime("%Y/%m/%d %H:%M:%S").encode()),
                                "kill %d: no note of the START before it: %r" % (loop.kills, note))
                harness.assert_every_start_ended(self, loop.on_disk, True, "kill %d" % loop.kills)
                continue
            if window < 0.04:
                # The clock goes back an hour while the run is up: its note's last moment
                # lies before its START, and the next start still ends it (at its START).
                windows["clock set back"] += 1
                # The running clock follows the wall clock back: no step to be seen.
                p = prog.start(stamp, args=["--alive-interval", "1"],
                               env=dict(prog.clock_env(stamp),
                                        HAKARIN_TEST_RUNNING_CLOCK=prog.file("clock")))
                self.assertTrue(harness.wait_for(
                    lambda: loop.records_now() > before + len(recovered)),
                    "run %d wrote no START" % loop.kills)
                prog.set_clock(stamp - datetime.timedelta(hours=1))
                back = (stamp - datetime.timedelta(hours=1)).strftime("%Y/%m/%d %H:%M:%S")
                self.assertTrue(harness.wait_for(
                    lambda: (harness.read_bytes(prog.file(".hakarin-alive")) or b"")
                    .endswith(back.encode() + b"\n")),
                    "run %d: the note was not rewritten" % loop.kills)
                p.kill()
                p.wait()
                new = loop.check_after_kill(recovered + [start_rec])
                self.assertEqual(new, recovered + [start_rec])
                harness.assert_every_start_ended(self, loop.on_disk, True, "kill %d" % loop.kills)
                continue
            if window < 0.08:
                # The wall clock stepped back or forward during the period, apart from the
                # running clock; seen by the alive timer or at the stop. These runs keep to
                # hours of their own (05:00 to 07:20), clear of the other runs' seconds.
                windows["clock stepped"] += 1
                base = stamp + datetime.timedelta(hours=6)
                recovered_by[len(recovered_by) - len(recovered):] = [(r, base) for r in recovered]
                step = datetime.timedelta(seconds=rng.choice([-3600, -1200, -61, 61, 1200, 3600]))
                # Time passing before and after the step, by less than a step each (the two
                # clocks are set one after the other while the timer may read them).
                ran = [datetime.timedelta(seconds=rng.randint(0, 50)) for _ in range(2)]
                ticking = rng.random() < 0.5
                running = prog.file("running-clock")
                write_clock(running, base)
                p = prog.start(base, args=["--alive-interval", "1"] if ticking else [],
                               env=dict(prog.clock_env(base), HAKARIN_TEST_RUNNING_CLOCK=running))
                self.assertTrue(harness.wait_for(
                    lambda: loop.records_now() > before + len(recovered)),
                    "run %d wrote no START" % loop.kills)
                note = prog.file(".hakarin-alive")

                def noted(start, seen):
                    text = "%s %s\n" % (stamp_text(start), stamp_text(seen))
                    return lambda: harness.read_bytes(note) == text.replace("-", "/").encode()

                write_clock(running, base + ran[0])
                prog.set_clock(base + ran[0])
                after = base + ran[0] + step
                if ticking:
                    # Read by the timer with both clocks moved on, then stepped.
                    self.assertTrue(harness.wait_for(noted(base, base + ran[0])),
                                    "run %d: the timer did not run" % loop.kills)
                    prog.set_clock(after)
                    self.assertTrue(harness.wait_for(noted(after, after)),
                                    "run %d: the timer did not split the period" % loop.kills)
                    split = [base, base + ran[0], after, after + ran[1]]
                else:
                    prog.set_clock(after)
                    # Seen at the stop: the old clock's moment then, and the new one's.
                    split = [base, base + ran[0] + ran[1], after + ran[1], after + ran[1]]
                write_clock(running, base + ran[0] + ran[1])
                prog.set_clock(after + ran[1])
                p.send_signal(signal.SIGTERM)
                self.assertEqual(p.wait(timeout=30), 0, "run %d" % loop.kills)
                split = [harness.record_line(t, k) for t, k in zip(split, (1, 2, 1, 2))]
                new = loop.check_after_kill(recovered + split)
                self.assertEqual(new, recovered + split, "run %d" % loop.kills)
                self.assertEqual(sum((e - s for s, e in periods(split)), datetime.timedelta()),
                                 ran[0] + ran[1])
                harness.assert_every_start_ended(self, loop.on_disk, True, "kill %d" % loop.kills)
                continue
            p = prog.start(stamp)
            stopping = rng.random() < 0.5
            if not stopping:
                time.sleep(rng.uniform(0, 0.025))
            else:
                ok = harness.wait_for(lambda: loop.records_now() > before + len(recovered),
                                      step=0.001)
                self.assertTrue(ok, "run %d wrote no START" % loop.kills)
                time.sleep(rng.uniform(0, 0.02))
                self.assertIsNone(p.poll(), "run %d ended by itself" % loop.kills)
                p.send_signal(signal.SIGTERM)
                time.sleep(rng.uniform(0, 0.015))
            # A program that ended before the kill without being asked would mean that the
            # lock of a killed run refused it.
            self.assertTrue(stopping or p.poll() is None, "run %d ended by itself" % loop.kills)
            p.kill()
            p.wait()
            self.assertIn(p.returncode, (0, -signal.SIGKILL) if stopping else (-signal.SIGKILL,))
            new = loop.check_after_kill(recovered + [start_rec, end_rec])
            recoveries += len(new) > 0 and bool(recovered)
            if stopping:
                self.assertGreaterEqual(len(new), 1 + len(recovered))
            phases["stopping" if stopping else ("running" if new else "start-up")] += 1
            harness.assert_every_start_ended(self, loop.on_disk, True, "kill %d" % loop.kills)
        # The last run's END, if it needs one, from one more start; then every START has
        # its one END.
        recovered = harness.recovered_end(prog.path, loop.on_disk)
        stamp = harness.MARCH_2026 + datetime.timedelta(seconds=kills + 1)
        p = prog.start(stamp)
        self.assertTrue(harness.wait_for(
            lambda: loop.records_now() == len(loop.on_disk) + len(recovered) + 1))
        p.send_signal(signal.SIGTERM)
        self.assertEqual(p.wait(timeout=30), 0)
        loop.check_after_kill(recovered + [harness.record_line(stamp, 1),
                                           harness.record_line(stamp, 2)])
        harness.assert_every_start_ended(self, loop.on_disk, False, "at the end")
        for start, end in periods(loop.on_disk):
            self.assertGreaterEqual(end, start, "an END before its START")
        for record, clock in recovered_by:
            self.assertLessEqual(harness.moment_of(record), clock,
                                 "a recovered END after the clock of the start that wrote it")
        # The report counts every period at zero or more, and the month adds them up.
        report = subprocess.run([os.environ["HAKARIN_REPORT_EXE"], "--dir", prog.path, "--all",
                                 "--format", "json", "202603"], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=60, check=True)
        doc = json.loads(report.stdout)
        minutes = [m for page in doc["pages"] for m in page["elapsedMinutes"] if m is not None]
        self.assertEqual(len(minutes), len(periods(loop.on_disk)))
        self.assertTrue(all(m >= 0 for m in minutes), minutes)
        self.assertEqual(doc["totalMinutes"], sum(minutes))
        print("hakarin: %d kills in %.0f s (%s; killed between note and START %d, clock "
              "set back %d; clock stepped and stopped %d), %d records on disk, %d ends "
              "recovered, %d stray temporary files"
              % (kills, time.monotonic() - started,
                 ", ".join("%s %d" % kv for kv in phases.items()),
                 windows["note before START"], windows["clock set back"],
                 windows["clock stepped"], len(loop.on_disk), recoveries,
                 len(loop.strays_seen)))
        self.assertGreater(recoveries, 0, "no run was killed late enough to leave its note")


if __name__ == "__main__":
    unittest.main(verbosity=2)
