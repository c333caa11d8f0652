#!/usr/bin/env python3
"""The harnesses' own promise: no process they start outlives its test. A test that leaves
a process running fails and the process is killed, whether the harness started it itself
or it runs from one of the test's program directories; and a harness that is itself killed
(as CTest kills one at its timeout) takes its processes with it."""
import os
import shutil
import signal
import subprocess
import sys
import textwrap
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

SLEEP = shutil.which("sleep")


def alive(pid):
    """Whether `pid` runs (a zombie, ended but not yet collected, does not)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


class LeftProcesses(unittest.TestCase):
    def run_case(self, body):
        """Runs `body(case)` as the test of a ProcessCase; returns the result."""

        class Case(harness.ProcessCase):
            def test(self):
                body(self)

        result = unittest.TestResult()
        Case("test").run(result)
        return result

    def test_a_process_left_running_fails_the_test_and_is_killed(self):
        started = []

        def leave_one_started(case):
            started.append(harness.start([SLEEP, "60"]))

        def leave_one_in_a_program_dir(case):
            prog = harness.ProgramDir()
            case.addCleanup(prog.remove)
            exe = prog.file("sleeper")
            shutil.copy2(SLEEP, exe)
            # Not through start(): found by where its executable lies.
            p = subprocess.Popen([exe, "60"], start_new_session=True)
            started.append(p)

        for body in (leave_one_started, leave_one_in_a_program_dir):
            with self.subTest(body.__name__):
                started.clear()
                result = self.run_case(body)
                self.assertEqual(len(result.failures), 1, result.errors)
                self.assertIn("still running at the end of the test", result.failures[0][1])
                self.assertTrue(harness.wait_for(lambda: not alive(started[0].pid), timeout=5))
                started[0].wait(timeout=5)

    def test_processes_that_ended_pass(self):
        def end_what_it_starts(case):
            p = harness.start([SLEEP, "60"])
            p.send_signal(signal.SIGTERM)
            p.wait(timeout=5)

        result = self.run_case(end_what_it_starts)
        self.assertTrue(result.wasSuccessful(), result.failures + result.errors)

    def test_a_killed_harness_takes_its_processes_with_it(self):
        script = textwrap.dedent("""
            import sys, time
            sys.path.insert(0, %r)
            import harness
            print(harness.start([%r, "60"]).pid, flush=True)
            time.sleep(60)
        """ % (os.path.dirname(os.path.abspath(__file__)), SLEEP))
        outer = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE)
        try:
            child = int(outer.stdout.readline())
            self.addCleanup(lambda: alive(child) and os.kill(child, signal.SIGKILL))
            self.assertTrue(alive(child))
        finally:
            outer.kill()
            outer.wait()
        self.assertTrue(harness.wait_for(lambda: not alive(child), timeout=5),
                        "pid %d outlived the harness that started it" % child)


if __name__ == "__main__":
    unittest.main(verbosity=2)
