"""The clock a test gives the real programs: libfaketime, preloaded.

Every test that runs a program at a time of its own takes its variables from
`fake_clock_env`, so that they are the same everywhere. File times stay real
(NO_FAKE_STAT=1): with faked times in stat(), every program started under the fake clock
would find the machine's font caches older than the font directories they describe,
rewrite them on its way out (seconds, and megabytes in /var/cache/fontconfig as root), and
the next program at the real time would find them stale again."""
import datetime
import os
import sysconfig

# Debian's faketime package, for the machine's own architecture.
LIBRARY = "/usr/lib/%s/faketime/libfaketime.so.1" % (
    sysconfig.get_config_var("MULTIARCH") or "x86_64-linux-gnu")


def preloads():
    """What LD_PRELOAD holds to put a program under the fake clock: libfaketime, after the
    build's guard (tests/support/fake_clock_guard.cpp), which keeps libfaketime from leaving
    a semaphore and a shared memory object in /dev/shm for every program a test kills; a
    later program given the same PID would otherwise end with status 1 before it starts."""
    guard = os.environ.get("HAKARIN_FAKE_CLOCK_GUARD")
    if not guard or not os.path.isfile(guard):
        raise RuntimeError("HAKARIN_FAKE_CLOCK_GUARD does not name the built fake_clock_guard "
                           "library (%r); run the tests through ctest" % guard)
    return [guard, LIBRARY]


def fake_clock_env(at=None, clock_file=None, preload=()):
    """The variables that run a program at a clock of the test's: standing still at `at`
    (a datetime or "yyyy-mm-dd hh:mm:ss"), or reading `clock_file` afresh at every call
    (the test moves the clock by rewriting the file). `preload` are libraries to load
    before libfaketime. Timers and timeouts keep the real monotonic clock. The program's
    clock that runs on through sleep follows `clock_file` too (HAKARIN_TEST_RUNNING_CLOCK),
    so that a move of the test's clock is time passing, never a clock set forward or back;
    a test that steps the clock gives that variable a file of its own."""
    if (at is None) == (clock_file is None):
        raise ValueError("give the clock either a moment or a file")
    env = {"LD_PRELOAD": " ".join([*preload, *preloads()]),
           "FAKETIME_DONT_FAKE_MONOTONIC": "1",
           "FAKETIME_NO_CACHE": "1",
           "NO_FAKE_STAT": "1"}
    if at is not None:
        if isinstance(at, datetime.datetime):
            at = at.strftime("%Y-%m-%d %H:%M:%S")
        env["FAKETIME"] = at
    else:
        env["FAKETIME_TIMESTAMP_FILE"] = clock_file
        env["HAKARIN_TEST_RUNNING_CLOCK"] = clock_file
    return env
