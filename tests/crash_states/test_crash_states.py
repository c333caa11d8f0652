#!/usr/bin/env python3
"""Power loss during a rewrite: every state a crash could leave on the disk must read, with
the program's own reader, as the file before the event or as the file after it.

The real programs run under strace: hakarin without a display for one START and one END
(the events of a period of use), and the real options dialog (options_save) for one OK.
trace_reader reads their traces, fs_model replays the calls, crash_checker enumerates the
crash states; state_reader reads each.

  Logs          an empty directory, a month of 300 records, a month with damaged lines,
                a log that is a symbolic link to a file in another directory; for the
                first two also the next run on every state: each START has one END
  Settings      HK.ini saved by the options dialog, over an old one and on the first run
  Faults        the same runs with the flush of the new file, or of the directory, taken
                away (drop_flush): the checker must find the states that lose records
  ModelItself   small scripted rewrites with calls the program may come to use (O_TMPFILE
                and linkat, renameat2, copy_file_range, shared offsets, an in-place
                rewrite, a rename across directories, a rewrite through the link), each
                checked against the disk after the run and for the states it must (not)
                find; megabytes written outside the tree are passed over, but a write
                into it that the trace cut short stops the check
"""
import datetime
import os
import shutil
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import crash_checker  # noqa: E402
import fs_model  # noqa: E402
import trace_reader  # noqa: E402
import traced_program  # noqa: E402

HAKARIN = os.environ.get("HAKARIN_EXE")
STATE_READER = os.environ.get("STATE_READER")
OPTIONS_SAVE = os.environ.get("OPTIONS_SAVE")
DROP_FLUSH = os.environ.get("DROP_FLUSH")

LOG = "HK199802.dat"
KEY = "199802"
# The event: hakarin starts and ends at this instant (the clock stands still).
EVENT = datetime.datetime(1998, 2, 28, 9, 0, 0)


def record_line(stamp, kind):
    weekday = stamp.isoweekday() % 7 + 1  # 1 = Sunday
    return b'"%s",%d,"%s",%d\r\n' % (stamp.strftime("%Y/%m/%d").encode(), weekday,
                                     stamp.strftime("%H:%M:%S").encode(), kind)


def month_of_use(days=25, periods=6):
    """A month as the program writes it: `periods` START/END pairs on each of `days`
    days from 1998/02/01 (300 records by default)."""
    lines = []
    for day in range(days):
        for p in range(periods):
            start = datetime.datetime(1998, 2, 1 + day, 8 + 2 * p, 5, 17)
            lines.append(record_line(start, 1))
            lines.append(record_line(start + datetime.timedelta(minutes=95, seconds=3), 2))
    return lines


def log_bytes(lines, count=None):
    return b"%d\r\n" % (len(lines) if count is None else count) + b"".join(lines)


# Lines a log can come to hold by a hand edit or another program: cut short, a letter
# for the kind, bytes that are not text, a field missing.
DAMAGED = [b'"1998/02/10",3,"12:0\r\n',
           b'"1998/02/11",4,"09:00:00",x\r\n',
           b"\xff\xfe\x00garbage\r\n",
           b'"1998/02/12",5,,1\r\n']


def reading_records(reading):
    """The records of a log reading of state_reader; None for no log."""
    fields = reading.split("\t")
    return None if fields[0] != "found" else fields[2:]


def reader_record(line):
    """A record line as state_reader reports it."""
    date, weekday, time, kind = line.rstrip(b"\r\n").split(b",")
    return "%s,%s,%s,%s" % (date.strip(b'"').hex(), weekday.decode(), time.strip(b'"').hex(),
                            kind.decode())


class Workspace:
    """A temporary tree: `root` (the watched tree, holding the program directory `prog`),
    the snapshot taken before the run, the trace and the states built after it."""

    def __init__(self):
        self.base = tempfile.mkdtemp(prefix="hakarin-crash-")
        self.root = os.path.join(self.base, "root")
        self.prog = os.path.join(self.root, "prog")
        os.makedirs(self.prog)
        self.trace = os.path.join(self.base, "trace")
        self.states = os.path.join(self.base, "states")
        os.makedirs(self.states)

    def put(self, relative, data):
        path = os.path.join(self.root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    def remove(self):
        shutil.rmtree(self.base, ignore_errors=True)


def current_umask():
    mask = os.umask(0o022)
    os.umask(mask)
    return mask


class CrashCheck(unittest.TestCase):
    """Runs a traced program on a workspace and checks its crash states."""

    def setUp(self):
        for name, value in (("HAKARIN_EXE", HAKARIN), ("STATE_READER", STATE_READER),
                            ("OPTIONS_SAVE", OPTIONS_SAVE), ("DROP_FLUSH", DROP_FLUSH)):
            if not value:
                self.fail("%s is not set; run the test through CTest" % name)
        self.fresh_workspace()

    def fresh_workspace(self):
        self.ws = Workspace()
        self.addCleanup(self.ws.remove)

    def model(self):
        return fs_model.Model(self.ws.root, os.path.join(self.ws.base, "snapshot"),
                                 current_umask())

    def run_hakarin(self, preload=(), extra_env=None):
        exe = os.path.join(self.ws.prog, "hakarin")
        shutil.copy2(HAKARIN, exe)
        model = self.model()
        # A second model of the same run, for the next run on every state (periods_case).
        self.periods_model = fs_model.Model(
            self.ws.root, os.path.join(self.ws.base, "snapshot-periods"), current_umask())
        status, err = traced_program.run_hakarin(exe, self.ws.trace, EVENT, preload, extra_env)
        self.assertEqual(status, 0, err)
        self.assertNotIn("保存できませんでした", err)
        return model

    def run_options(self, *choices, preload=(), extra_env=None):
        model = self.model()
        env = {"QT_QPA_PLATFORM": "offscreen"}
        env.update(extra_env or {})
        if preload:
            env["LD_PRELOAD"] = " ".join(preload)
        status, err = traced_program.run_to_end([OPTIONS_SAVE, self.ws.prog] + list(choices),
                                                self.ws.trace, env)
        self.assertEqual(status, 0, err)
        return model

    def check(self, model, request):
        model.replay(self.ws.trace, "/")
        same, diff = crash_checker.same_as_disk(model)
        self.assertTrue(same, "the replayed run differs from the disk: %s" % diff)
        reader = crash_checker.Reader(STATE_READER, request)
        try:
            result = crash_checker.check(model, reader, self.ws.states)
        finally:
            reader.close()
        print("\n%s: %s" % (self.id(), result.summary()), file=sys.stderr)
        return result

    def check_log(self, model):
        prog = os.path.relpath(self.ws.prog, self.ws.root)
        return self.check(model, lambda d: "log\t%s\t%s" % (os.path.join(d, prog), KEY))

    def check_periods(self, model):
        """Every state, then the next run on it: every START with exactly one END."""
        prog = os.path.relpath(self.ws.prog, self.ws.root)
        return self.check(model, lambda d: "periods\t%s" % os.path.join(d, prog))

    def check_settings(self, model):
        prog = os.path.relpath(self.ws.prog, self.ws.root)
        return self.check(model, lambda d: "settings\t%s" % os.path.join(d, prog))

    def assertSafe(self, result):
        if result.unsafe:
            self.fail("%d unsafe states, the first:\n%s" % (
                len(result.unsafe), "\n".join(str(u) for u in result.unsafe[:10])))

    def assertRecordsAdded(self, result, before):
        """The versions of the log: the records it held before, then each of them with
        the START and then the END of the run after them."""
        start = reader_record(record_line(EVENT, 1))
        end = reader_record(record_line(EVENT, 2))
        records = [reading_records(v) for v in result.versions]
        self.assertEqual(records, [before, (before or []) + [start],
                                   (before or []) + [start, end]])


class Logs(CrashCheck):
    """One START and one END of the real program on each kind of log."""

    def log_case(self, initial):
        for relative, data in initial.items():
            self.ws.put(relative, data)
        before = self.before_reading()
        result = self.check_log(self.run_hakarin())
        # A wait for input after START and the program's end after END.
        self.assertGreaterEqual(len(result.acks), 2, result.acks)
        self.assertSafe(result)
        return result, before

    def before_reading(self):
        reader = crash_checker.Reader(STATE_READER, lambda d: "log\t%s\t%s" % (d, KEY))
        try:
            return reading_records(reader.read(self.ws.prog))
        finally:
            reader.close()

    def periods_case(self, model):
        # A crash anywhere in the run, the alive note's rewrites and the kill between the
        # note and the START included, then the next start: no START is left without its
        # one END, and none gets two.
        result = self.check_periods(model)
        self.assertEqual(result.versions, ["paired"])
        self.assertSafe(result)

    def test_empty_directory(self):
        result, before = self.log_case({})
        self.assertIsNone(before)
        self.assertRecordsAdded(result, None)
        self.periods_case(self.periods_model)

    def test_month_of_use(self):
        lines = month_of_use()
        self.assertEqual(len(lines), 300)
        result, before = self.log_case({"prog/" + LOG: log_bytes(lines)})
        self.assertEqual(before, [reader_record(line) for line in lines])
        self.assertRecordsAdded(result, before)
        self.periods_case(self.periods_model)

    def test_damaged_lines(self):
        # What such a log held before the event is what the program's reader yields from
        # it: the rewrite must keep every one of those records, whatever it makes of the
        # lines' bytes, and add the new records after them. A rewrite that writes the
        # lines back as they were read and one that keeps their bytes as they stand must
        # both pass.
        lines = month_of_use()
        damaged = (lines[:40] + [DAMAGED[0]] + lines[40:120] + DAMAGED[1:3] + lines[120:] +
                   [DAMAGED[3]])
        result, before = self.log_case({"prog/" + LOG: log_bytes(damaged, count=len(lines))})
        self.assertGreater(len(before), len(lines) - len(DAMAGED))
        self.assertRecordsAdded(result, before)

    def test_symlinked_log(self):
        # The log is a link to a file in another directory of the watched tree. A rewrite
        # may replace the link or write through it (the new file and the directory's flush
        # then sit in the target's directory): either way every state must read, through
        # the program directory, as the log before or after.
        lines = month_of_use()
        os.makedirs(os.path.join(self.ws.root, "store"))
        self.ws.put("store/" + LOG, log_bytes(lines))
        os.symlink(os.path.join("..", "store", LOG), os.path.join(self.ws.prog, LOG))
        result, before = self.log_case({})
        self.assertEqual(before, [reader_record(line) for line in lines])
        self.assertRecordsAdded(result, before)


class SettingsSaved(CrashCheck):
    """HK.ini saved by the options dialog's OK."""

    CASES = [
        # (name, HK.ini before or None, the settings the file reads as, in order)
        ("over_old_settings", b"30,2,3,2\r\n", ["30,2,3,2", "45,3,1,2"]),
        # The dialog's load writes the defaults, then OK the new settings.
        ("first_run", None, [None, "15,1,1,1", "45,3,1,2"]),
    ]

    def test_cases(self):
        for name, before, versions in self.CASES:
            with self.subTest(name):
                self.fresh_workspace()
                if before is not None:
                    self.ws.put("prog/HK.ini", before)
                model = self.run_options("45", "optnStaTikai", "optnEndSute", "optnItibu")
                result = self.check_settings(model)
                self.assertSafe(result)
                self.assertGreaterEqual(len(result.acks), 1)
                self.assertEqual([v.split("\t")[2] if v.startswith("found") else None
                                  for v in result.versions], versions)


class Faults(CrashCheck):
    """The checker finds what a missing flush loses: the same runs with fsync and
    fdatasync of files, or of directories, made to do nothing (drop_flush)."""

    def faulty_log_run(self, drop):
        lines = month_of_use()
        self.ws.put("prog/" + LOG, log_bytes(lines))
        model = self.run_hakarin(preload=[DROP_FLUSH], extra_env={"HAKARIN_DROP_FLUSH": drop})
        result = self.check_log(model)
        self.assertNotEqual(result.unsafe, [], "no unsafe state found without the flush")
        self.assertRecordsAdded(result, [reader_record(line) for line in lines])
        for u in result.unsafe[:3]:
            print("  unsafe: %s" % u, file=sys.stderr)
        return result

    def test_without_the_new_files_flush(self):
        # The new log's data may not be on the disk when its name is: states whose log is
        # neither the old nor a new one, many of them losing the month's records.
        result = self.faulty_log_run("files")
        foreign = [u for u in result.unsafe if u.reading not in result.versions]
        self.assertNotEqual(foreign, [])
        self.assertTrue(any(len(reading_records(u.reading) or []) < 300 for u in foreign))

    def test_without_the_directorys_flush(self):
        # The rename may not be on the disk when the program has moved on: states that
        # are an older log than the one the program was done with, none a torn one.
        result = self.faulty_log_run("directories")
        for u in result.unsafe:
            self.assertTrue(u.reading in result.versions and u.acknowledged, str(u))
            self.assertTrue(any(lost.startswith("rename ") for lost in u.lost), str(u))

    def test_settings_without_the_files_flush(self):
        self.ws.put("prog/HK.ini", b"30,2,3,2\r\n")
        model = self.run_options("45", "optnStaTikai", "optnEndSute", "optnItibu",
                                 preload=[DROP_FLUSH],
                                 extra_env={"HAKARIN_DROP_FLUSH": "files"})
        result = self.check_settings(model)
        self.assertNotEqual(result.unsafe, [])
        for u in result.unsafe[:3]:
            print("  unsafe: %s" % u, file=sys.stderr)


# Ways a program may rewrite the log, run by Python under strace on a log of four records:
# each must be replayed to exactly what it left on the disk, and its crash states must be
# found safe or unsafe as the persistence rules say.
SCENARIO_PREAMBLE = """
import ctypes, os, sys
libc = ctypes.CDLL(None, use_errno=True)
AT_FDCWD, AT_EMPTY_PATH, RENAME_EXCHANGE = -100, 0x1000, 2
root, new = os.fsencode(sys.argv[1]), bytes.fromhex(sys.argv[2])
prog, store = root + b"/prog", root + b"/store"
log = prog + b"/HK199802.dat"

def ok(rc):
    if rc != 0:
        raise OSError(ctypes.get_errno(), "call failed")

def write_all(fd, data):
    while data:
        data = data[os.write(fd, data):]

def new_file(path, data):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    write_all(fd, data)
    os.fsync(fd)
    os.close(fd)

def flush_dir(path):
    fd = os.open(path, os.O_RDONLY | os.O_DIRECTORY)
    os.fsync(fd)
    os.close(fd)
"""

SCENARIOS = [
    # (name, the log is a link into store/, code, safe)
    ("new_file_flushed_renamed_directory_flushed", False, """
        new_file(prog + b"/.new", new)
        os.rename(prog + b"/.new", log)
        flush_dir(prog)
        """, True),
    ("unnamed_file_linked_in", False, """
        fd = os.open(prog, os.O_WRONLY | os.O_TMPFILE, 0o644)
        write_all(fd, new)
        os.fsync(fd)
        ok(libc.linkat(fd, b"", AT_FDCWD, prog + b"/.new", AT_EMPTY_PATH))
        os.close(fd)
        os.rename(prog + b"/.new", log)
        flush_dir(prog)
        """, True),
    ("exchanged_then_old_removed", False, """
        new_file(prog + b"/.new", new)
        ok(libc.renameat2(AT_FDCWD, prog + b"/.new", AT_FDCWD, log, RENAME_EXCHANGE))
        flush_dir(prog)
        os.unlink(prog + b"/.new")
        flush_dir(prog)
        """, True),
    # Two descriptors share one offset; a seek and a gathering write rewrite the start.
    ("shared_offset_seek_and_gather", False, """
        fd = os.open(prog + b"/.new", os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
        other = os.dup(fd)
        write_all(fd, b"x" * 5000)
        write_all(other, new[5000:])
        os.lseek(fd, 0, os.SEEK_SET)
        os.writev(fd, [new[:2500], new[2500:5000]])
        os.fsync(other)
        os.close(fd)
        os.close(other)
        os.rename(prog + b"/.new", log)
        flush_dir(prog)
        """, True),
    # Copies inside the kernel: the old log's records into the new file, after its count.
    ("copied_by_the_kernel", False, """
        src = os.open(log, os.O_RDONLY)
        body = os.fstat(src).st_size - 3  # after the old count line, "4" CR LF
        fd = os.open(prog + b"/.new", os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
        os.pwrite(fd, new[:5], 0)
        os.copy_file_range(src, fd, body // 2, 3, 5)
        os.lseek(fd, 5 + body // 2, os.SEEK_SET)
        os.sendfile(fd, src, 3 + body // 2, body - body // 2)
        write_all(fd, new[5 + body:])
        os.fsync(fd)
        os.close(fd)
        os.rename(prog + b"/.new", log)
        flush_dir(prog)
        """, True),
    ("rewritten_in_place", False, """
        fd = os.open(log, os.O_WRONLY | os.O_TRUNC)
        write_all(fd, new)
        os.fsync(fd)
        os.close(fd)
        """, False),
    ("renamed_without_the_directorys_flush", False, """
        new_file(prog + b"/.new", new)
        os.rename(prog + b"/.new", log)
        """, False),
    # A rename between two directories is on the disk once both are flushed.
    ("moved_in_from_another_directory", False, """
        os.mkdir(root + b"/other")
        flush_dir(root)
        new_file(root + b"/other/.new", new)
        os.rename(root + b"/other/.new", log)
        flush_dir(prog)
        flush_dir(root + b"/other")
        """, True),
    ("moved_in_with_one_directory_flushed", False, """
        os.mkdir(root + b"/other")
        flush_dir(root)
        new_file(root + b"/other/.new", new)
        os.rename(root + b"/other/.new", log)
        flush_dir(prog)
        """, False),
    # Megabytes into a file outside the watched tree (as a library writes its cache), more
    # than the trace keeps of a string: passed over, whatever they are.
    ("long_writes_outside_the_tree", False, """
        fd = os.open(root + b"/../cache", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        write_all(fd, b"c" * (5 << 20))
        os.writev(fd, [b"c" * (5 << 20)])
        os.pwrite(fd, b"c" * (5 << 20), 0)
        os.close(fd)
        new_file(prog + b"/.new", new)
        os.rename(prog + b"/.new", log)
        flush_dir(prog)
        """, True),
    # Through the link: the new file and the flush in the target's directory.
    ("through_the_link", True, """
        target = os.path.join(prog, os.readlink(log))
        new_file(target + b".new", new)
        os.rename(target + b".new", target)
        flush_dir(os.path.dirname(target))
        """, True),
    ("through_the_link_flushing_the_links_directory", True, """
        target = os.path.join(prog, os.readlink(log))
        new_file(target + b".new", new)
        os.rename(target + b".new", target)
        flush_dir(prog)
        """, False),
]


class ModelItself(CrashCheck):
    """The model itself, on calls beyond those the program makes today."""

    def test_scenarios(self):
        lines = month_of_use(days=1, periods=2)
        old = log_bytes(lines)
        # Long enough to be torn into pages.
        added = lines + [record_line(EVENT, 1)] * 300
        new = log_bytes(added)
        for name, linked, code, safe in SCENARIOS:
            with self.subTest(name):
                self.fresh_workspace()
                if linked:
                    self.ws.put("store/" + LOG, old)
                    os.symlink("../store/" + LOG, os.path.join(self.ws.prog, LOG))
                else:
                    self.ws.put("prog/" + LOG, old)
                script = os.path.join(self.ws.base, "scenario.py")
                with open(script, "w") as f:
                    f.write(SCENARIO_PREAMBLE + textwrap.dedent(code))
                model = self.model()
                status, err = traced_program.run_to_end(
                    [sys.executable, script, self.ws.root, new.hex()], self.ws.trace)
                self.assertEqual(status, 0, err)
                result = self.check_log(model)
                # From the old log to the new one (an in-place rewrite passes through
                # others on the way).
                self.assertTrue(reading_records(result.versions[0]) ==
                                [reader_record(x) for x in lines], "not the old log first")
                self.assertTrue(reading_records(result.versions[-1]) ==
                                [reader_record(x) for x in added], "not the new log last")
                if safe:
                    self.assertSafe(result)
                else:
                    self.assertNotEqual(result.unsafe, [])

    def test_a_write_cut_short_in_the_trace_stops_the_check(self):
        # The same megabytes into the watched tree: the model does not know what they were,
        # so it says so rather than guess.
        options = trace_reader.TRACE_OPTIONS
        self.assertLess(int(options[options.index("-s") + 1]), 5 << 20)
        for call in ("write_all(fd, big)", "os.writev(fd, [big])", "os.pwrite(fd, big, 0)"):
            with self.subTest(call):
                self.fresh_workspace()
                self.ws.put("prog/" + LOG, log_bytes(month_of_use(days=1, periods=2)))
                script = os.path.join(self.ws.base, "scenario.py")
                with open(script, "w") as f:
                    f.write(SCENARIO_PREAMBLE + textwrap.dedent("""
                        big = b"c" * (5 << 20)
                        fd = os.open(prog + b"/.new", os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
                        %s
                        os.fsync(fd)
                        os.close(fd)
                        """) % call)
                model = self.model()
                status, err = traced_program.run_to_end(
                    [sys.executable, script, self.ws.root, b"".hex()], self.ws.trace)
                self.assertEqual(status, 0, err)
                with self.assertRaisesRegex(trace_reader.ModelError, "a string was cut short"):
                    model.replay(self.ws.trace, "/")


if __name__ == "__main__":
    unittest.main(verbosity=2)
