#!/usr/bin/env python3
"""Start-up races of the real hakarin, headless: two instances started together, 100 times.
Each time exactly one of them runs and exactly one START is written. Every other round
the survivor is killed with SIGKILL, so the next round starts beside the lock file of a
killed instance, which must never stand in its way, and its alive note, from which exactly
one END is recovered."""
import datetime
import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

ROUNDS = int(os.environ.get("HAKARIN_RACE_ROUNDS", "100"))


class StartUpRace(harness.ProcessCase):
    def setUp(self):
        super().setUp()
        self.prog = harness.ProgramDir()
        self.addCleanup(self.prog.remove)
        self.log = self.prog.file("HK202603.dat")

    def records(self):
        data = harness.read_bytes(self.log)
        return [] if data is None else harness.parse_log(data)

    def test_two_starts_together_make_one_instance_and_one_start(self):
        started = time.monotonic()
        for r in range(1, ROUNDS + 1):
            self.race_round(r, kill=r % 2 == 0)
        print("%d rounds in %.1f s" % (ROUNDS, time.monotonic() - started))

    def race_round(self, r, kill):
        stamp = harness.MARCH_2026 + datetime.timedelta(seconds=r)
        before = self.records()
        # A survivor killed the round before left its alive note: the END recovered from it
        # comes before this round's START.
        expected = harness.recovered_end(self.prog.path, before) + [harness.record_line(stamp, 1)]
        pair = [self.prog.start(stamp), self.prog.start(stamp)]
        try:
            # The refused one ends at once, having written nothing.
            self.assertTrue(harness.wait_for(lambda: any(p.poll() is not None for p in pair)),
                            "round %d: neither instance ended, both run" % r)
            ended = [p for p in pair if p.poll() is not None]
            self.assertEqual(len(ended), 1, "round %d: both instances ended" % r)
            self.assertEqual(ended[0].returncode, 0, "round %d" % r)
            survivor = next(p for p in pair if p is not ended[0])
            self.assertTrue(
                harness.wait_for(lambda: len(self.records()) >= len(before) + len(expected)),
                "round %d: no START was written" % r)
            self.assertIsNone(survivor.poll(), "round %d: the running instance ended" % r)
            survivor.send_signal(signal.SIGKILL if kill else signal.SIGTERM)
            survivor.wait(timeout=10)
        finally:
            for p in pair:
                if p.poll() is None:
                    p.kill()
                    p.wait()
        after = self.records()
        self.assertEqual(after[:len(before)], before, "round %d" % r)
        if not kill:
            expected.append(harness.record_line(stamp, 2))
        self.assertEqual(after[len(before):], expected, "round %d" % r)


if __name__ == "__main__":
    unittest.main(verbosity=2)
