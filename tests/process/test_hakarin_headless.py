#!/usr/bin/env python3
"""The real hakarin binary without a display: START at start, END on every stop signal,
one instance per directory, byte-exact records at a fixed time."""
import os
import re
import shutil
import signal
import socket
import stat
import subprocess
import tempfile
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from deadlines import scaled  # noqa: E402
from desktop import X11, Desktop, debian_python, end_all  # noqa: E402
from fake_clock import fake_clock_env  # noqa: E402

HAKARIN = os.environ["HAKARIN_EXE"]
START_LINE = b'"1998/02/03",3,"08:59:12",1\r\n'
END_LINE = b'"1998/02/03",3,"18:03:40",2\r\n'


def env_without_display(fake_time=None):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env["TZ"] = "UTC"
    # Never the computer's own logind: the program takes a sleep lock from the system bus.
    env["DBUS_SYSTEM_BUS_ADDRESS"] = "disabled:"
    if fake_time:
        env.update(fake_clock_env(at=fake_time))
    return env


def wait_for(pred, timeout=10.0):
    deadline = time.monotonic() + scaled(timeout)
    while time.monotonic() < deadline:
        if pred():
            return True
        time.sleep(0.01)
    return pred()


def bind_and_close(path):
    """Leaves a socket file at path."""
    with socket.socket(socket.AF_UNIX) as s:
        s.bind(path)


class HeadlessProgram(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="hakarin-proc-")
        self.exe = os.path.join(self.dir, "hakarin")
        shutil.copy2(HAKARIN, self.exe)
        self.procs = []

    def tearDown(self):
        end_all(self.procs)
        shutil.rmtree(self.dir, ignore_errors=True)

    def start(self, fake_time=None, stderr=subprocess.DEVNULL):
        p = subprocess.Popen([self.exe], cwd="/", env=env_without_display(fake_time),
                             stdout=subprocess.DEVNULL, stderr=stderr)
        self.procs.append(p)
        return p

    def logs(self):
        return sorted(f for f in os.listdir(self.dir) if f.startswith("HK") and f.endswith(".dat"))

    def read(self, name):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()

    def records(self):
        out = []
        for name in self.logs():
            out += [l for l in self.read(name).split(b"\r\n")[1:] if l]
        return out

    def set_fake_time(self, path, value):
        with open(path, "w") as f:
            f.write(value)

    def test_fixed_time_start_and_sigterm_end_are_byte_exact(self):
        # FAKETIME read from a file lets the test move the clock while the program runs.
        clock_file = os.path.join(self.dir, "clock")
        self.set_fake_time(clock_file, "1998-02-03 08:59:12")
        env = env_without_display()
        env.update(fake_clock_env(clock_file=clock_file))
        p = subprocess.Popen([self.exe], cwd="/", env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.procs.append(p)
        log = os.path.join(self.dir, "HK199802.dat")
        self.assertTrue(wait_for(lambda: os.path.exists(log)))
        self.assertEqual(self.read("HK199802.dat"), b"1\r\n" + START_LINE)
        self.assertEqual(os.path.getsize(log), 32)
        self.set_fake_time(clock_file, "1998-02-03 18:03:40")
        time.sleep(0.05)
        p.send_signal(signal.SIGTERM)
        _, err = p.communicate(timeout=scaled(10))
        self.assertEqual(p.returncode, 0)
        self.assertEqual(self.read("HK199802.dat"), b"2\r\n" + START_LINE + END_LINE)
        self.assertEqual(os.path.getsize(log), 61)
        self.assertIn("アイコン".encode(), err)  # says on stderr that no icon is shown

    def test_every_stop_signal_records_end_once(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                before = len(self.records())
                p = self.start()
                self.assertTrue(wait_for(lambda: len(self.records()) == before + 1))
                time.sleep(0.2)  # let the event loop start, too
                p.send_signal(sig)
                p.communicate(timeout=scaled(10))
                self.assertEqual(p.returncode, 0)
                recs = self.records()
                self.assertEqual(len(recs), before + 2)
                self.assertTrue(recs[-2].endswith(b",1"), recs[-2])
                self.assertTrue(recs[-1].endswith(b",2"), recs[-1])

    def started_once(self):
        """Whether one run has started: its alive note and the START written after it."""
        return len(self.records()) == 1 and \
            os.path.exists(os.path.join(self.dir, ".hakarin-alive"))

    def test_signal_during_start_up_still_records_end(self):
        p = self.start()
        p.send_signal(signal.SIGTERM)  # may arrive before the event loop runs
        p.communicate(timeout=scaled(10))
        recs = self.records()
        # Either it was stopped before it recorded anything, or START and END are both there.
        self.assertIn(len(recs), (0, 2))
        if recs:
            self.assertTrue(recs[0].endswith(b",1") and recs[1].endswith(b",2"))

    def test_second_start_ends_at_once_and_touches_nothing(self):
        first = self.start()
        self.assertTrue(wait_for(self.started_once))
        snapshot = {n: self.read(n) for n in os.listdir(self.dir) if n != "hakarin"}
        second = self.start()
        second.communicate(timeout=scaled(10))
        self.assertEqual(second.returncode, 0)
        self.assertEqual({n: self.read(n) for n in os.listdir(self.dir) if n != "hakarin"},
                         snapshot)
        first.send_signal(signal.SIGTERM)
        first.communicate(timeout=scaled(10))
        self.assertEqual(len(self.records()), 2)

    def test_two_quick_starts_leave_exactly_one_start(self):
        for round_no in range(20):
            with self.subTest(round=round_no):
                before = len(self.records())
                pair = [self.start(), self.start()]
                # The refused one ends at once; the other keeps running.
                self.assertTrue(wait_for(lambda: any(p.poll() is not None for p in pair)))
                time.sleep(0.2)
                survivors = [p for p in pair if p.poll() is None]
                self.assertEqual(len(survivors), 1)
                self.assertEqual([p.returncode for p in pair if p not in survivors], [0])
                self.assertTrue(wait_for(lambda: len(self.records()) == before + 1))
                survivors[0].send_signal(signal.SIGTERM)
                survivors[0].communicate(timeout=scaled(10))
                recs = self.records()[before:]
                self.assertEqual([r[-1:] for r in recs], [b"1", b"2"])

    def start_many(self, n):
        """Starts n instances at once; returns them once all but the ones running ended."""
        procs = [self.start() for _ in range(n)]
        self.assertTrue(wait_for(lambda: sum(p.poll() is None for p in procs) <= 1))
        time.sleep(0.3)  # a late one would show by now
        return procs

    def test_lock_file_in_any_state_leaves_one_instance_recording(self):
        lock = os.path.join(self.dir, ".forminitform.lock")
        states = {
            "symlink_loop": lambda: os.symlink(".forminitform.lock", lock),
            "dangling_symlink": lambda: os.symlink("missing/lock", lock),
            "socket": lambda: bind_and_close(lock),
            "fifo": lambda: os.mkfifo(lock),
            "unreadable": lambda: (open(lock, "w").close(), os.chmod(lock, 0)),
            "directory": lambda: os.mkdir(lock),
        }
        for name, make in states.items():
            with self.subTest(lock=name):
                make()
                before = len(self.records())
                procs = self.start_many(20)
                running = [p for p in procs if p.poll() is None]
                self.assertEqual(len(running), 1)
                self.assertEqual({p.returncode for p in procs if p not in running}, {0})
                self.assertTrue(wait_for(lambda: len(self.records()) == before + 1))
                running[0].send_signal(signal.SIGTERM)
                running[0].communicate(timeout=scaled(10))
                self.assertEqual([r[-1:] for r in self.records()[before:]], [b"1", b"2"])
                if os.path.isdir(lock) and not os.path.islink(lock):
                    os.rmdir(lock)
                else:
                    os.remove(lock)

    def test_files_deleted_or_replaced_while_running_let_no_second_instance_in(self):
        first = self.start()
        self.assertTrue(wait_for(lambda: len(self.records()) == 1))
        # Whatever is done to the files beside the logs, the directory stays locked.
        for name in os.listdir(self.dir):
            if name != "hakarin" and not name.startswith("HK"):
                os.remove(os.path.join(self.dir, name))
        with open(os.path.join(self.dir, ".forminitform.lock"), "w"):
            pass
        second = self.start()
        second.communicate(timeout=scaled(10))
        self.assertEqual(second.returncode, 0)
        self.assertEqual(len(self.records()), 1)
        first.send_signal(signal.SIGTERM)
        first.communicate(timeout=scaled(10))
        self.assertEqual([r[-1:] for r in self.records()], [b"1", b"2"])

    def test_no_lock_to_be_had_says_why_and_records_nothing(self):
        # A directory that can be written but not read: it cannot be locked. Run as an
        # ordinary user, since root reads through permission bits.
        as_user = None
        if os.geteuid() == 0:
            os.chown(self.dir, 65534, 65534)
            os.chown(self.exe, 65534, 65534)
            as_user = lambda: (os.setgid(65534), os.setuid(65534))  # noqa: E731
        os.chmod(self.dir, 0o300)
        try:
            p = subprocess.run([self.exe], cwd="/", env=env_without_display(), timeout=scaled(10),
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               preexec_fn=as_user)
        finally:
            os.chmod(self.dir, 0o755)
        self.assertEqual(p.returncode, 2)
        err = p.stderr.decode()
        self.assertIn("ロック", err)
        self.assertIn(self.dir, err)
        self.assertEqual(self.logs(), [])

    def run_until_stopped(self):
        """Runs the program at a fixed time, sees that it keeps running, stops it with
        SIGTERM; returns what it said on stderr."""
        p = self.start("1998-02-03 08:59:12", stderr=subprocess.PIPE)
        time.sleep(0.5)
        self.assertIsNone(p.poll())
        p.send_signal(signal.SIGTERM)
        _, err = p.communicate(timeout=scaled(10))
        self.assertEqual(p.returncode, 0)
        return err

    def report(self, *args):
        return subprocess.run([os.environ["HAKARIN_REPORT_EXE"], "--dir", self.dir, *args],
                              timeout=scaled(10), stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def test_fifo_log_and_settings_block_neither_program(self):
        log = os.path.join(self.dir, "HK199802.dat")
        ini = os.path.join(self.dir, "HK.ini")
        os.mkfifo(log)
        os.mkfifo(ini)
        self.assertNotEqual(self.report("199802").returncode, 0)
        self.assertIn("名前付きパイプ".encode(), self.run_until_stopped())
        for path in (log, ini):
            self.assertTrue(stat.S_ISFIFO(os.lstat(path).st_mode))

        # A log as it should be and the settings a FIFO: the report uses the defaults and
        # says why, and the FIFO stays.
        os.remove(log)
        with open(log, "wb") as f:
            f.write(b"1\r\n" + START_LINE)
        r = self.report("199802")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(b"08:59", r.stdout)
        self.assertIn("HK.ini を読み込めません".encode(), r.stderr)
        self.assertTrue(stat.S_ISFIFO(os.lstat(ini).st_mode))

        # With only the settings a FIFO, the program records START and END as ever.
        os.remove(os.path.join(self.dir, "HK199802.dat"))
        p = self.start()
        self.assertTrue(wait_for(lambda: len(self.records()) == 1))
        p.send_signal(signal.SIGTERM)
        p.communicate(timeout=scaled(10))
        self.assertEqual([r[-1:] for r in self.records()], [b"1", b"2"])

    def test_a_window_shown_without_a_display_leaves_only_the_programs_lines(self):
        """--show with nothing running starts the program and shows the window off screen;
        what it says on stderr is its own, nothing of the toolkit's."""
        for word in ("report", "options", "about"):
            with self.subTest(word=word):
                before = len(self.records())
                p = subprocess.Popen([self.exe, "--show", word], cwd="/",
                                     env=env_without_display(), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE)
                self.procs.append(p)
                self.assertTrue(wait_for(lambda: len(self.records()) == before + 1))
                time.sleep(0.5)  # the window is shown from the event loop
                self.assertIsNone(p.poll())
                p.send_signal(signal.SIGTERM)
                _, err = p.communicate(timeout=scaled(10))
                self.assertEqual(p.returncode, 0)
                lines = err.decode().splitlines()
                self.assertTrue(lines)  # at least the note that no icon is shown
                self.assertEqual([l for l in lines if not l.startswith("hakarin: ")], [])

    def test_killed_instance_does_not_block_the_next_start(self):
        p = self.start()
        self.assertTrue(wait_for(self.started_once))
        p.kill()
        p.wait()
        q = self.start()
        self.assertTrue(wait_for(lambda: len(self.records()) == 3))
        q.send_signal(signal.SIGTERM)
        q.communicate(timeout=scaled(10))
        # START, the killed run's END recovered from its note, START, END.
        self.assertEqual([r[-1:] for r in self.records()], [b"1", b"3", b"1", b"2"])

    def test_unreachable_display_still_records_start_and_end(self):
        env = env_without_display()
        env["DISPLAY"] = ":173"  # no X server there
        p = subprocess.Popen([self.exe], cwd="/", env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.procs.append(p)
        self.assertTrue(wait_for(lambda: len(self.records()) == 1))
        time.sleep(0.5)
        self.assertIsNone(p.poll())
        p.send_signal(signal.SIGTERM)
        _, err = p.communicate(timeout=scaled(10))
        self.assertEqual(p.returncode, 0)
        self.assertEqual([r[-1:] for r in self.records()], [b"1", b"2"])
        self.assertIn("アイコン".encode(), err)

    def test_start_removes_new_files_left_by_a_killed_rewrite_and_nothing_else(self):
        leftovers = [os.path.join(self.dir, n) for n in (
            ".HK199801.dat.hakarin-0123456789abcdef", ".HK.ini.hakarin-0123456789abcdef",
            "..hakarin-alive.hakarin-0123456789abcdef", ".HK199801.dat.0123456789abcdef",
            "..hakarin-alive-kept.hakarin-0123456789abcdef")]
        users = [os.path.join(self.dir, n) for n in (
            ".HK199801.dat.bak", ".HK199801.dat.orig2", ".HK.ini.old", ".HK202612.dat.backup",
            ".HK.ini.backup", ".HK199001.dat.Before", ".HK199801.dat.Ab12Cd")]
        for path in leftovers + users:
            with open(path, "wb") as f:
                f.write(b"1\r\n")
        p = self.start()
        self.assertTrue(wait_for(lambda: len(self.records()) == 1))
        self.assertTrue(wait_for(lambda: not any(os.path.exists(l) for l in leftovers)))
        self.assertTrue(all(os.path.exists(u) for u in users))
        # A second start, refused, removes nothing.
        with open(leftovers[0], "wb") as f:
            f.write(b"1\r\n")
        self.start().communicate(timeout=scaled(10))
        self.assertTrue(os.path.exists(leftovers[0]))
        p.send_signal(signal.SIGTERM)
        p.communicate(timeout=scaled(10))

    def test_a_sync_engines_files_stay_byte_identical_and_a_conflict_copy_is_told(self):
        # What Syncthing and other engines keep beside the logs they carry.
        conflict = "HK199802.sync-conflict-19980203-120000-ABCDEFG.dat"
        engine = {
            ".syncthing.HK199802.dat.tmp": b"1\r\n" + START_LINE,
            conflict: b"1\r\n" + END_LINE,
            "~syncthing~HK.ini.tmp": b"15,1",
            ".HK199802.dat.~tmp": b"half",
            "~HK199802.dat": b"half",
            ".stignore": b"!/HK??????.dat\n*\n",
            ".stversions/HK199802~19980203-120000.dat": b"1\r\n" + START_LINE,
        }
        os.mkdir(os.path.join(self.dir, ".stfolder"))
        os.mkdir(os.path.join(self.dir, ".stversions"))
        for name, data in engine.items():
            with open(os.path.join(self.dir, name), "wb") as f:
                f.write(data)
        log = os.path.join(self.dir, "HK199802.dat")
        p = self.start(fake_time="1998-02-03 08:59:12")
        self.assertTrue(wait_for(lambda: os.path.exists(log)))
        time.sleep(0.2)
        p.send_signal(signal.SIGTERM)
        p.communicate(timeout=scaled(10))
        self.assertEqual(self.read("HK199802.dat").count(b"\r\n"), 3)  # count, START, END
        for name, data in engine.items():
            self.assertEqual(self.read(name), data, name)
        self.assertTrue(os.path.isdir(os.path.join(self.dir, ".stfolder")))
        # The copy is not read as the month, and the report names it.
        r = self.report("--format", "csv", "199802")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.count(b"\r\n"), 2, r.stdout)  # the header and the one row
        self.assertIn(("HK199802.dat の競合コピーがあります").encode(), r.stderr)
        self.assertIn(os.path.join(self.dir, conflict).encode(), r.stderr)

    def test_unsaved_record_is_reported_and_the_program_keeps_running(self):
        # A directory where the log should be: the log cannot be rewritten.
        os.mkdir(os.path.join(self.dir, "HK199802.dat"))
        err = self.run_until_stopped()
        self.assertIn("保存できませんでした".encode(), err)
        self.assertIn(b"HK199802.dat", err)

    def test_record_that_would_make_the_log_unreadable_is_refused(self):
        # Logs at the reader's limits, one record short of what it refuses: 64 MiB in long
        # lines, and 2,000,000 lines.
        record = b'"1998/02/02",2,"09:00:00",1'
        long_line = record + b"," + b"x" * ((1 << 20) - len(record) - 3) + b"\r\n"
        short_line = record + b"\r\n"
        whole = 64 << 20
        fixtures = {
            "bytes": b"64\r\n" + long_line * 63 +
                     record + b"," + b"x" * (whole - 4 - 63 * len(long_line) - len(record) - 3) +
                     b"\r\n",
            "lines": b"1999999\r\n" + short_line * 1999999,
        }
        for limit, content in fixtures.items():
            with self.subTest(limit=limit):
                self.assertLessEqual(len(content), whole)
                with open(os.path.join(self.dir, "HK199802.dat"), "wb") as f:
                    f.write(content)
                err = self.run_until_stopped()
                # START and END refused alike, each told; the log is as it was and reads.
                told = "HK199802.dat がこれ以上大きくなると読み込めなくなるため".encode()
                self.assertEqual(err.count(told), 2, err.decode(errors="replace"))
                self.assertIn("保存できませんでした".encode(), err)
                self.assertTrue(self.read("HK199802.dat") == content)
                self.assertEqual(self.report("--format", "csv", "199802").returncode, 0)
                self.assertFalse(os.path.exists(os.path.join(self.dir, ".hakarin-alive")))


# The calls that make a file or directory; strace -y writes the path of the descriptor an
# open returns, so an open's file is known whatever directory it was named from.
CREATING_CALLS = "open,openat,openat2,creat,mkdir,mkdirat,mknod,mknodat"
OPENED = re.compile(r"^\d+ +(open|openat|openat2|creat)\((.*)\) = \d+<(.*)>$")
MADE = re.compile(r'^\d+ +(mkdir|mkdirat|mknod|mknodat)\((?:-?\d+<(.*?)>, |AT_FDCWD, )?"(.*?)"')


def created_paths(trace):
    """The files and directories that the traced calls made (an open with O_CREAT or
    O_TMPFILE counts, whether or not the file was there)."""
    made = []
    with open(trace, encoding="latin-1") as f:
        for line in f:
            line = line.rstrip("\n")
            m = OPENED.match(line)
            if m:
                if m.group(1) == "creat" or "O_CREAT" in m.group(2) or "O_TMPFILE" in m.group(2):
                    made.append(m.group(3))
                continue
            m = MADE.match(line)
            if m:
                base, name = m.group(2) or "/", m.group(3)
                made.append(os.path.normpath(os.path.join(base, name)))
    return made


# The machine's fonts with caches of the test's own, so that whatever state the machine's
# caches are in (stale, or locked by a program killed while it rewrote them), the test's
# are valid when the program starts.
FONTS_CONF = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <cachedir>%s</cachedir>
</fontconfig>
"""


class FilesOfOthers(unittest.TestCase):
    """A run under the fake clock with valid font caches makes files in its own directory
    and runtime directory only: libfaketime leaves the files' times real, so no cache looks
    stale to the libraries under the toolkit and none is rewritten."""

    def test_a_faked_run_creates_files_only_in_its_own_directories(self):
        if shutil.which("strace") is None:
            self.skipTest("strace is not installed")
        work = tempfile.mkdtemp(prefix="hakarin-outside-")
        self.addCleanup(shutil.rmtree, work, True)
        program_dir = os.path.join(work, "program")
        runtime = os.path.join(work, "runtime")
        os.mkdir(program_dir)
        os.mkdir(runtime, 0o700)
        exe = os.path.join(program_dir, "hakarin")
        shutil.copy2(HAKARIN, exe)
        if shutil.which("fc-cache") is None:
            self.skipTest("fc-cache (fontconfig) is not installed")
        env = env_without_display()
        env["FONTCONFIG_FILE"] = os.path.join(work, "fonts.conf")
        with open(env["FONTCONFIG_FILE"], "w") as f:
            f.write(FONTS_CONF % os.path.join(work, "font-caches"))
        # The caches made at the real time, as scripts/test.sh does before the suites.
        subprocess.run(["fc-cache"], env=env, check=True, stdout=subprocess.DEVNULL,
                       timeout=scaled(300))
        trace = os.path.join(work, "trace")
        args = ["strace", "-f", "-qq", "-z", "-y", "-o", trace, "-e", "trace=" + CREATING_CALLS]
        # LeakSanitizer cannot stop the threads of a traced program at its end.
        asan = os.environ.get("ASAN_OPTIONS", "")
        for k, v in dict(fake_clock_env(at="1998-02-03 08:59:12"), XDG_RUNTIME_DIR=runtime,
                         ASAN_OPTIONS=(asan + ":" if asan else "") + "detect_leaks=0").items():
            args += ["-E", "%s=%s" % (k, v)]  # for the program alone, not for strace
        strace = subprocess.Popen(args + ["--", exe], cwd="/", env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.addCleanup(end_all, [strace])
        log = os.path.join(program_dir, "HK199802.dat")
        self.assertTrue(wait_for(lambda: os.path.exists(log) or strace.poll() is not None))
        time.sleep(0.2)  # the event loop runs
        children = "/proc/%d/task/%d/children" % (strace.pid, strace.pid)
        with open(children) as f:
            program = [int(c) for c in f.read().split()
                       if os.path.realpath("/proc/%s/exe" % c) == os.path.realpath(exe)]
        self.assertEqual(len(program), 1, program)
        os.kill(program[0], signal.SIGTERM)
        _, err = strace.communicate(timeout=scaled(60))
        self.assertEqual(strace.returncode, 0, err)
        with open(log, "rb") as f:
            self.assertEqual(f.read(), b"2\r\n" + START_LINE + START_LINE[:-3] + b"2\r\n")
        made = created_paths(trace)
        # The trace sees what it should: the new files of the log's rewrites.
        self.assertTrue([p for p in made if p.startswith(program_dir + "/.HK199802.dat.")],
                        made)
        # Nothing in /dev/shm either: a semaphore or shared memory of the fake clock there
        # would outlive a killed program and end a later one of the same PID at its start.
        outside = [p for p in made if not any(
            os.path.realpath(p).startswith(d + "/") for d in (program_dir, runtime))]
        self.assertEqual(outside, [])


# Takes a bus name on the bus given and keeps it until it is ended. With a folder, it answers
# the instance's Proof call with a descriptor of that folder, opened by itself (it can open
# the instance's own folder as well as any process of the user); without one it has no such
# object and says so at once.
HOLD_NAME = """
import os, sys
import dbus, dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib
DBusGMainLoop(set_as_default=True)
bus = dbus.bus.BusConnection(sys.argv[1])
bus.request_name(sys.argv[2], dbus.bus.NAME_FLAG_DO_NOT_QUEUE)

class Squatter(dbus.service.Object):
    @dbus.service.method("org.hakarin.Hakarin.Instance", in_signature="", out_signature="h")
    def Proof(self):
        return dbus.types.UnixFd(os.open(sys.argv[3], os.O_RDONLY | os.O_DIRECTORY))

    @dbus.service.method("org.hakarin.Hakarin.Instance", in_signature="s", out_signature="")
    def Command(self, word):
        print("got " + word, flush=True)

if len(sys.argv) > 3:
    Squatter(bus, "/org/hakarin/Hakarin")
print("held", flush=True)
GLib.MainLoop().run()
"""

# Runs the rest of the command line in a mount namespace of its own where the kernel's table
# of locks is hidden: /proc/locks reads empty (as where it shows no locks), or cannot be
# opened at all (in its place the memory file of the mount command, gone once it has run:
# every open fails with ESRCH).
def without_proc_locks(source):
    return ["unshare", "-m", "--propagation", "private", "sh", "-c",
            'mount --bind %s /proc/locks && exec "$@"' % source, "sh"]


WITHOUT_PROC_LOCKS = {"empty": without_proc_locks("/dev/null"),
                      "unreadable": without_proc_locks("/proc/self/mem")}
# The rest of the command line in a PID namespace of its own, with its own /proc.
OWN_PID_NAMESPACE = ["unshare", "--pid", "--fork", "--kill-child", "--mount-proc"]


def can_run(prefix):
    """Why `prefix` cannot run a program here, or None when it can."""
    r = subprocess.run(prefix + ["true"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return None if r.returncode == 0 else r.stderr.decode(errors="replace").strip() or "fails"


class CommandChannel(unittest.TestCase):
    """`hakarin --show` on a session bus of the test's own: the instance is named after its
    directory's identity, and a process that holds that name is not taken for it."""

    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)
        self.desktop.start_session_bus()
        self.env = env_without_display()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.desktop.env["DBUS_SESSION_BUS_ADDRESS"]
        self.dir = tempfile.mkdtemp(prefix="hakarin-channel-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.exe = os.path.join(self.dir, "hakarin")
        shutil.copy2(HAKARIN, self.exe)
        self.procs = []
        self.addCleanup(end_all, self.procs)

    def start(self, *args, exe=None):
        p = subprocess.Popen([exe or self.exe, *args], cwd="/", env=self.env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.procs.append(p)
        return p

    def kinds(self):
        out = []
        for name in sorted(os.listdir(self.dir)):
            if name.startswith("HK") and name.endswith(".dat"):
                with open(os.path.join(self.dir, name), "rb") as f:
                    out += [l[-1:] for l in f.read().split(b"\r\n")[1:] if l]
        return out

    def instance_name(self):
        import hashlib
        st = os.stat(self.dir)
        return "org.hakarin.Hakarin.D" + hashlib.sha256(
            b"%d:%d" % (st.st_dev, st.st_ino)).hexdigest()[:32]

    def squat(self, name, folder=None):
        impostor = subprocess.Popen(
            [debian_python(), "-c", HOLD_NAME, self.env["DBUS_SESSION_BUS_ADDRESS"], name]
            + ([folder] if folder else []),
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.procs.append(impostor)
        self.assertEqual(impostor.stdout.readline(), b"held\n")
        return impostor

    def test_a_process_holding_the_instance_name_gets_no_command(self):
        """Whatever holds the instance's name must prove that it holds the directory's lock,
        with /proc/locks or without: a descriptor of the directory opened by the squatter
        itself, or of another folder, is refused as not the instance; a squatter that gives
        no proof is refused too, saying that nothing could be proven."""
        name = self.instance_name()
        other = tempfile.mkdtemp(prefix="hakarin-channel-other-")
        self.addCleanup(os.rmdir, other)
        no_proc = can_run(WITHOUT_PROC_LOCKS["unreadable"])
        cases = [  # squatter's folder, sender's prefix, told
            (self.dir, [], "このフォルダのロックを持っていません"),
            (other, [], "このフォルダのものではありません"),
            (None, [], "確かめられないため"),
        ]
        if no_proc is None:
            cases += [(self.dir, WITHOUT_PROC_LOCKS["unreadable"],
                       "このフォルダのロックを持っていません"),
                      (None, WITHOUT_PROC_LOCKS["empty"], "確かめられないため")]
        p = None
        impostor = None
        for folder, prefix, told in cases:
            with self.subTest(folder=folder, without_proc=bool(prefix)):
                if impostor is not None:
                    impostor.kill()
                    impostor.wait()
                impostor = self.squat(name, folder)
                if p is None:
                    first = impostor.pid
                    p = self.start()
                    self.assertTrue(wait_for(lambda: self.kinds() == [b"1"]))
                later = subprocess.Popen(prefix + [self.exe, "--show", "quit"], cwd="/",
                                         env=self.env, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.PIPE)
                self.procs.append(later)
                _, said = later.communicate(timeout=scaled(30))
                self.assertEqual(later.returncode, 1, said)
                self.assertIn(("セッションバスの名前 %s を持つプロセス (pid %d)"
                               % (name, impostor.pid)).encode(), said)
                self.assertIn(told.encode(), said)
                if folder is None:
                    # No proof either way: not called an impostor.
                    self.assertNotIn("ではありません".encode(), said)
                else:
                    self.assertIn("で記録しているＨＫＲではありません".encode(), said)
                self.assertIsNone(p.poll())
                self.assertEqual(self.kinds(), [b"1"])
        if no_proc is not None:
            print("without /proc/locks: skipped (%s)" % no_proc, file=sys.stderr)
        # The squatter never got the command.
        impostor.kill()
        out, _ = impostor.communicate(timeout=scaled(10))
        self.assertNotIn(b"got", out)
        p.send_signal(signal.SIGTERM)
        _, err = p.communicate(timeout=scaled(10))
        self.assertEqual(p.returncode, 0)
        self.assertEqual(self.kinds(), [b"1", b"2"])
        # The instance said who holds its name, in full.
        self.assertIn(("%s を取れません: ほかのプロセスが持っています (pid %d、uid %d)"
                       % (name, first, os.getuid())).encode(), err)

    def test_quit_reaches_the_instance_without_proc_locks_and_across_pid_namespaces(self):
        """The proof holds where the kernel's table of locks cannot be read, and where the
        instance and the sender each run in a PID namespace other than the bus daemon's
        (a sandbox, a container), whose pids the bus names."""
        for where, instance_prefix, sender_prefix in (
                ("/proc/locks empty", [], WITHOUT_PROC_LOCKS["empty"]),
                ("/proc/locks unreadable", [], WITHOUT_PROC_LOCKS["unreadable"]),
                ("PID namespaces", OWN_PID_NAMESPACE, OWN_PID_NAMESPACE)):
            with self.subTest(where=where):
                why = can_run(sender_prefix) or (instance_prefix and can_run(instance_prefix))
                if why:
                    self.skipTest("%s cannot be made here: %s" % (where, why))
                before = self.kinds()
                p = subprocess.Popen(instance_prefix + [self.exe], cwd="/", env=self.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                self.procs.append(p)
                try:
                    # (A case that failed before may have left a recovered END and START.)
                    self.assertTrue(wait_for(lambda: self.kinds()[len(before):][-1:] == [b"1"]))
                    later = subprocess.Popen(sender_prefix + [self.exe, "--show", "quit"],
                                             cwd="/", env=self.env, stdout=subprocess.DEVNULL,
                                             stderr=subprocess.PIPE)
                    self.procs.append(later)
                    _, said = later.communicate(timeout=scaled(30))
                    self.assertEqual(later.returncode, 0, said)
                    _, err = p.communicate(timeout=scaled(10))
                    self.assertEqual(p.returncode, 0, err)
                    self.assertEqual(self.kinds()[-2:], [b"1", b"2"])
                finally:
                    # The next case starts alone.
                    if p.poll() is None:
                        p.kill()
                        p.wait()

    def test_quit_ends_a_headless_instance_whose_log_cannot_be_written(self):
        """Without a display nothing waits on a box: the records that cannot be saved are
        told on stderr and `--show quit` still ends the instance."""
        # A directory where the month's log should be (the clock is frozen at that month).
        self.env.update(env_without_display("1998-02-03 18:03:40"))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.desktop.env["DBUS_SESSION_BUS_ADDRESS"]
        os.mkdir(os.path.join(self.dir, "HK199802.dat"))
        p = self.start()
        self.assertTrue(wait_for(lambda: os.path.exists(os.path.join(self.dir, ".hakarin-alive"))
                                 or p.poll() is not None))
        self.assertIsNone(p.poll(), "the instance ended before the command")
        later = self.start("--show", "quit")
        _, said = later.communicate(timeout=scaled(30))
        self.assertEqual(later.returncode, 0, said)
        _, err = p.communicate(timeout=scaled(10))
        self.assertEqual(p.returncode, 0, err)
        # START and END, both told as unsaved.
        self.assertEqual(err.count("保存できませんでした".encode()), 2, err)
        self.assertEqual(os.listdir(os.path.join(self.dir, "HK199802.dat")), [])

    def command_as(self, user, name, word):
        """Calls the instance's Command method with `word` as `user` (None: this one);
        the finished dbus-send."""
        call = ["dbus-send", "--session", "--print-reply", "--dest=" + name,
                "/org/hakarin/Hakarin", "org.hakarin.Hakarin.Instance.Command", "string:" + word]
        if user is not None:
            call = ["setpriv", "--reuid=%d" % user, "--regid=%d" % user, "--clear-groups",
                    "--"] + call
        return subprocess.run(call, env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=scaled(30))

    def test_commands_of_another_user_are_refused(self):
        """A session bus that admits other users lets them reach the instance's object: it
        refuses them, opening no window and recording nothing, and still obeys its own user."""
        if os.geteuid() != 0:
            self.skipTest("needs root: the other user's call is made as nobody")
        nobody = 65534
        self.desktop.start_xvfb()
        x11 = X11(self.desktop)
        self.env.update({k: self.desktop.env[k] for k in ("DISPLAY", "HOME", "XDG_RUNTIME_DIR")})
        self.env["QT_QPA_PLATFORM"] = "xcb"
        p = self.start()
        bus = self.desktop.session_bus

        def instance_name():
            for name in bus.list_names():
                if name.startswith("org.hakarin.Hakarin.D"):
                    return str(name)
            return None
        self.assertTrue(wait_for(lambda: instance_name() and self.kinds() == [b"1"]),
                        "the instance took no name on the bus")
        name = instance_name()
        for word in ("report", "options", "about", "quit"):
            with self.subTest(word=word):
                r = self.command_as(nobody, name, word)
                self.assertNotEqual(r.returncode, 0, r.stdout)
                self.assertIn(b"org.freedesktop.DBus.Error.AccessDenied", r.stderr)
        # The instance's own user is served in the order of the calls: once its window is
        # open, whatever the refused calls had done would show.
        r = self.command_as(None, name, "about")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(wait_for(lambda: x11.top_level("ＨＫＲについて")), "no about window")
        self.assertEqual([w.name for w in x11.top_level()], ["ＨＫＲについて"])
        self.assertIsNone(p.poll())
        self.assertEqual(self.kinds(), [b"1"])
        r = self.command_as(None, name, "quit")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(p.wait(timeout=scaled(10)), 0)
        self.assertEqual(self.kinds(), [b"1", b"2"])

    def test_another_name_of_the_directory_reaches_the_instance(self):
        other = tempfile.mkdtemp(prefix="hakarin-channel-bind-")
        self.addCleanup(os.rmdir, other)
        if subprocess.run(["mount", "--bind", self.dir, other], stderr=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL).returncode != 0:
            self.skipTest("no bind mount here (needs root)")
        self.addCleanup(subprocess.run, ["umount", other])
        p = self.start()
        self.assertTrue(wait_for(lambda: self.kinds() == [b"1"]))
        later = self.start("--show", "quit", exe=os.path.join(other, "hakarin"))
        _, said = later.communicate(timeout=scaled(30))
        self.assertEqual(later.returncode, 0, said)
        self.assertEqual(p.wait(timeout=scaled(10)), 0)
        self.assertEqual(self.kinds(), [b"1", b"2"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
