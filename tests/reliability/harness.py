"""Shared pieces of the reliability tests: the exact log format, the headless program's
environment, and the processes they start.

Every process a harness starts goes through start(): it is told to die with the harness
(so a harness killed by CTest's timeout leaves nothing behind), and ProcessCase checks at
the end of every test that none of them, nor any program run from the test's program
directories, still runs; whatever still runs is killed and the test fails."""
import ctypes
import datetime
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from deadlines import scaled  # noqa: E402
from fake_clock import fake_clock_env  # noqa: E402

# A record line the program makes: "yyyy/mm/dd",w,"hh:mm:ss",k CR LF, 29 bytes (k: 1 START,
# 2 END, 3 an END recovered at the next start).
RECORD_RE = re.compile(rb'"\d{4}/\d{2}/\d{2}",[1-7],"\d{2}:\d{2}:\d{2}",[123]\r\n')
RECORD_BYTES = 29
# What the rewrite leaves beside the log when it is killed before its rename.
STRAY_RE = re.compile(
    r"^\.(HK\d{6}\.dat|HK\.ini|\.hakarin-alive|\.hakarin-alive-kept)\.hakarin-[0-9a-f]{16}$")
MARCH_2026 = datetime.datetime(2026, 3, 1)


class LogFormatError(AssertionError):
    pass


def parse_log(data):
    """The record lines of a log in the exact format the program writes: a count line of
    decimal digits, then exactly that many record lines of 29 bytes, then nothing."""
    m = re.match(rb"(0|[1-9]\d*)\r\n", data)
    if not m:
        raise LogFormatError("no count line: %r" % data[:40])
    count = int(m.group(1))
    body = data[m.end():]
    if len(body) != count * RECORD_BYTES:
        raise LogFormatError("count %d but %d bytes of record lines" % (count, len(body)))
    lines = [body[i:i + RECORD_BYTES] for i in range(0, len(body), RECORD_BYTES)]
    for i, line in enumerate(lines):
        if not RECORD_RE.fullmatch(line):
            raise LogFormatError("record %d is damaged: %r" % (i + 1, line))
    return lines


def record_line(stamp, kind):
    weekday = stamp.isoweekday() % 7 + 1  # 1 = Sunday
    return b'"%s",%d,"%s",%d\r\n' % (stamp.strftime("%Y/%m/%d").encode(), weekday,
                                     stamp.strftime("%H:%M:%S").encode(), kind)


def driver_record(k):
    """The record of event k of record_driver: March 2026 plus k seconds, START when even."""
    return record_line(MARCH_2026 + datetime.timedelta(seconds=k), 1 if k % 2 == 0 else 2)


def moment_of(line):
    return datetime.datetime.strptime(line[1:11].decode() + " " + line[16:24].decode(),
                                      "%Y/%m/%d %H:%M:%S")


def recovered_end(directory, on_disk, now=None):
    """The END (kind 3) that the next start of the program in `directory`, at the clock
    `now` (later than every moment, when not given), records for the run before, as a list
    of its record line, or an empty list. The alive note names the period by its START and
    the last moment seen: its END is recorded when the log holds that START with no END
    saved after it, at the later of the START and the earlier of the last moment seen and
    `now`. (A note of the one moment of the version before: at that moment, unless it lies
    after `now`, the month has no log (`on_disk` is the log of the month the runs are in),
    or the last record on disk lies after it or is an end at its very moment.)"""
    note = read_bytes(os.path.join(directory, ".hakarin-alive"))
    if note is None:
        return []
    moments = note.decode().split()
    if len(moments) == 2:
        seen = datetime.datetime.strptime(" ".join(moments), "%Y/%m/%d %H:%M:%S")
        if not on_disk or (now is not None and seen > now):
            return []
        if on_disk:
            last = on_disk[-1]
            at = moment_of(last)
            if at > seen or (at == seen and last[26:27] != b"1"):
                return []
        return [record_line(seen, 3)]
    start = datetime.datetime.strptime(" ".join(moments[:2]), "%Y/%m/%d %H:%M:%S")
    seen = datetime.datetime.strptime(" ".join(moments[2:]), "%Y/%m/%d %H:%M:%S")
    starts = [i for i, r in enumerate(on_disk) if r[26:27] == b"1" and moment_of(r) == start]
    if not starts:
        return []
    after = starts[-1] + 1
    if after < len(on_disk) and on_disk[after][26:27] != b"1":
        return []
    return [record_line(max(start, seen if now is None else min(seen, now)), 3)]


def assert_every_start_ended(test, records, open_last=False, what=""):
    """Every START of `records` is followed by exactly one END (kind 2 or 3) before the
    next START; with `open_last` the last START may still wait for its END."""
    kinds = [r[26:27] for r in records]
    for i, k in enumerate(kinds):
        if k == b"1":
            ended = i + 1 < len(kinds) and kinds[i + 1] != b"1"
            test.assertTrue(ended or (open_last and i == len(kinds) - 1),
                            "%s: START %r has no END" % (what, records[i]))
        else:
            test.assertTrue(i > 0 and kinds[i - 1] == b"1",
                            "%s: END %r ends no START (a second END)" % (what, records[i]))


def stray_files(directory):
    return sorted(n for n in os.listdir(directory) if STRAY_RE.match(n))


def headless_env(fake_time=None):
    """The environment of hakarin without a display; `fake_time` freezes its clock."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env["TZ"] = "UTC"
    env["LC_ALL"] = "C.UTF-8"
    # Never the computer's own logind: the program takes a sleep lock from the system bus.
    env["DBUS_SYSTEM_BUS_ADDRESS"] = "disabled:"
    if fake_time is not None:
        env.update(fake_clock_env(at=fake_time))
    return env


def wait_for(pred, timeout=10.0, step=0.002):
    """Waits until `pred()` holds, for `timeout` seconds times the slow-build factor."""
    deadline = time.monotonic() + scaled(timeout)
    while time.monotonic() < deadline:
        if pred():
            return True
        time.sleep(step)
    return pred()


def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)
# What start() has started and the program directories made, while their test runs.
_started = []
_program_dirs = []


def _die_with_harness():
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


def start(argv, **kwargs):
    """subprocess.Popen, for a process that dies with the harness and is checked at the
    end of its test."""
    p = subprocess.Popen(argv, preexec_fn=_die_with_harness, **kwargs)
    _started.append(p)
    return p


def _running_from(directories):
    """The processes whose executable lies in one of `directories` (deleted or not)."""
    roots = [os.path.realpath(d) + os.sep for d in directories]
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            exe = os.readlink("/proc/%s/exe" % pid)
        except OSError:
            continue
        exe = exe[:-len(" (deleted)")] if exe.endswith(" (deleted)") else exe
        if any(exe.startswith(r) for r in roots):
            found.append((int(pid), exe))
    return found


def end_started():
    """Kills what start() started and what still runs from the program directories; returns
    a description of each process that was still running."""
    left = []
    for p in _started:
        if p.poll() is None:
            left.append("pid %d: %s" % (p.pid, " ".join(map(str, p.args))))
            p.kill()
        try:
            p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            left.append("pid %d did not end after SIGKILL" % p.pid)
    for pid, exe in _running_from(_program_dirs):
        left.append("pid %d: %s" % (pid, exe))
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    _started.clear()
    _program_dirs.clear()
    return left


class ProcessCase(unittest.TestCase):
    """A test whose processes must all have ended when it ends: checked after the test,
    before its cleanups remove the directories and mounts (a process left in them would
    keep them busy)."""

    def setUp(self):
        super().setUp()
        # Should setUp itself fail, its processes still end.
        self.addCleanup(end_started)

    def tearDown(self):
        left = end_started()
        if left:
            self.fail("processes still running at the end of the test (killed now):\n  " +
                      "\n  ".join(left))
        super().tearDown()


class ProgramDir:
    """A temporary directory holding a copy of the hakarin executable: the program keeps
    its files beside its executable."""

    def __init__(self, parent=None):
        self.path = tempfile.mkdtemp(prefix="hakarin-rel-", dir=parent)
        _program_dirs.append(self.path)
        self.exe = os.path.join(self.path, "hakarin")
        shutil.copy2(os.environ["HAKARIN_EXE"], self.exe)

    def start(self, fake_time=None, stderr=subprocess.DEVNULL, args=(), env=None, wrap=()):
        """Starts the program at the frozen clock `fake_time`; `env` adds to or replaces
        its environment (None: leaves a variable out), `wrap` is a command line it runs
        under (strace)."""
        full = headless_env(fake_time)
        for k, v in (env or {}).items():
            if v is None:
                full.pop(k, None)
            else:
                full[k] = v
        return start([*wrap, self.exe, *args], cwd="/", env=full,
                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=stderr)

    def set_clock(self, stamp):
        """Sets the clock that a run started with clock_env() reads, while it runs."""
        with open(self.file("clock.new"), "w") as f:
            f.write(stamp.strftime("%Y-%m-%d %H:%M:%S"))
        os.replace(self.file("clock.new"), self.file("clock"))

    def clock_env(self, stamp):
        """The environment of a run whose clock set_clock moves, starting at `stamp`."""
        self.set_clock(stamp)
        return {"FAKETIME_TIMESTAMP_FILE": self.file("clock"), "FAKETIME": None}

    def file(self, name):
        return os.path.join(self.path, name)

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)
