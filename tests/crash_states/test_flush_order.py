#!/usr/bin/env python3
"""The order of one rewrite of the log in the real operating system layer, traced:

  Linux   the real hakarin without a display, under strace, for one START and one END:
          each time the new file is flushed (fsync or fdatasync) after its last write, then
          renamed over the log, then the log's directory is flushed.
  Wine    record_event.exe, the recorder on the Windows layer, under a relay trace
          (WINEDEBUG=+relay), for the first record of a month and for one more:
          FlushFileBuffers of the new file after its last WriteFile, then MoveFileExW onto
          the log with MOVEFILE_WRITE_THROUGH (or ReplaceFileW with
          REPLACEFILE_WRITE_THROUGH).

  test_flush_order.py Linux|Wine
"""
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fs_model  # noqa: E402

LOG = "HK199802.dat"


class Linux(unittest.TestCase):
    def test_flush_rename_flush(self):
        import traced_program
        base = tempfile.mkdtemp(prefix="hakarin-order-")
        self.addCleanup(shutil.rmtree, base, True)
        prog = os.path.join(base, "prog")
        os.makedirs(prog)
        exe = os.path.join(prog, "hakarin")
        shutil.copy2(os.environ["HAKARIN_EXE"], exe)
        mask = os.umask(0o022)
        os.umask(mask)
        model = fs_model.Model(base, os.path.join(base + ".snapshot"), mask)
        self.addCleanup(shutil.rmtree, base + ".snapshot", True)
        trace = base + ".trace"
        self.addCleanup(lambda: os.path.exists(trace) and os.remove(trace))
        status, err = traced_program.run_hakarin(exe, trace,
                                                 datetime.datetime(1998, 2, 3, 8, 59, 12))
        os.remove(trace + ".stderr")
        self.assertEqual(status, 0, err)
        model.replay(trace, "/")

        events = model.events
        renames = [i for i, ev in enumerate(events) if isinstance(ev, fs_model.Op) and
                   ev.kind == "rename" and ev.args[3] == LOG.encode()]
        self.assertEqual(len(renames), 2, "one rename onto the log for START and for END")
        for at in renames:
            rename = events[at]
            new_file, log_dir = rename.args[4], rename.args[2]
            written = [i for i, ev in enumerate(events[:at]) if isinstance(ev, fs_model.Op)
                       and ev.inode == new_file and ev.kind in ("write", "grow")]
            self.assertTrue(written, "the new file was never written: %s" % rename.desc)
            flushed = [i for i in range(written[-1] + 1, at)
                       if isinstance(events[i], tuple) and events[i][0] == "flush" and
                       events[i][1] == new_file]
            self.assertTrue(flushed, "the new file is not flushed between its last write "
                            "and %s" % rename.desc)
            dir_flushed = [i for i in range(at + 1, len(events))
                           if isinstance(events[i], tuple) and events[i][0] == "flush" and
                           events[i][1] == log_dir]
            self.assertTrue(dir_flushed, "the log's directory is not flushed after %s" %
                            rename.desc)
            # The directory's flush comes before the next rewrite begins.
            later = [r for r in renames if r > at]
            if later:
                self.assertLess(dir_flushed[0], later[0])


# A relay trace line: "0024:Call KERNEL32.MoveFileExW(...) ret=..." and its return,
# "0024:Ret  KERNEL32.MoveFileExW() retval=00000001 ret=...".
RELAY = re.compile(r"^([0-9a-f]+):(Call|Ret)\s+([\w.]+)\((.*)\)\s*(?:retval=([0-9a-f]+))?")
MOVEFILE_REPLACE_EXISTING, MOVEFILE_WRITE_THROUGH = 0x1, 0x8
REPLACEFILE_WRITE_THROUGH = 0x1


def relay_calls(text):
    """(function, arguments, return value) of every relayed call, in the order they
    returned."""
    stacks, calls = {}, []
    for line in text.splitlines():
        m = RELAY.match(line)
        if not m:
            continue
        thread, what, name, args, retval = m.groups()
        stack = stacks.setdefault(thread, [])
        if what == "Call":
            stack.append((name, args))
        elif stack and stack[-1][0] == name:
            _, call_args = stack.pop()
            calls.append((name.split(".")[-1], call_args, int(retval or "0", 16)))
    return calls


def arguments(args):
    """The arguments of a relayed call: (number, wide string or None) each."""
    out = []
    for m in re.finditer(r'([0-9a-f]+)(?: L"((?:[^"\\]|\\.)*)")?(?:,|$)', args):
        text = m.group(2)
        out.append((int(m.group(1), 16), None if text is None else text.replace("\\\\", "\\")))
    return out


class Wine(unittest.TestCase):
    def record(self, directory, stamp, kind):
        windows_dir = "Z:" + directory.replace("/", "\\")
        env = dict(os.environ, WINEDEBUG="+relay")
        # Into a file, not a pipe: Wine's own programs, started by the first run in a
        # prefix, would keep a pipe open after the run.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as relay:
            status = subprocess.run([os.environ.get("HAKARIN_WINE", "wine"),
                                     os.environ["RECORD_EVENT_EXE"], windows_dir, stamp, kind],
                                    env=env, stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=relay, timeout=120).returncode
            out.seek(0)
            relay.seek(0)
            self.assertEqual(status, 0, out.read().decode(errors="replace"))
            text = relay.read().decode("utf-8", "replace")
        return relay_calls(text), windows_dir + "\\" + LOG

    def check_order(self, calls, log):
        """One move onto the log, of a file flushed after its last write, written
        through."""
        opened = {}   # handle -> the path it was opened on
        flushed = {}  # path -> whether it was flushed after its last write
        moves = []
        for name, args, ret in calls:
            a = arguments(args)
            if name == "CreateFileW" and ret not in (0, 0xffffffff, 0xffffffffffffffff):
                opened[ret] = a[0][1].lower()
            elif name == "WriteFile" and ret and a[0][0] in opened:
                flushed[opened[a[0][0]]] = False
            elif name == "FlushFileBuffers" and ret and a[0][0] in opened:
                path = opened[a[0][0]]
                if path in flushed:
                    flushed[path] = True
            elif name == "MoveFileExW" and ret:
                moves.append((name, a[0][1].lower(), a[1][1].lower(), a[2][0],
                              flushed.get(a[0][1].lower())))
            elif name == "ReplaceFileW" and ret:
                moves.append((name, a[1][1].lower(), a[0][1].lower(), a[3][0],
                              flushed.get(a[1][1].lower())))
        onto_log = [m for m in moves if m[2] == log.lower()]
        self.assertEqual(len(onto_log), 1, "one move onto the log: %s" % moves)
        name, source, _, flags, source_flushed = onto_log[0]
        self.assertTrue(source_flushed, "%s is not flushed after its last write before %s" %
                        (source, name))
        if name == "MoveFileExW":
            self.assertTrue(flags & MOVEFILE_WRITE_THROUGH, "no MOVEFILE_WRITE_THROUGH")
            self.assertTrue(flags & MOVEFILE_REPLACE_EXISTING, "no MOVEFILE_REPLACE_EXISTING")
        else:
            self.assertTrue(flags & REPLACEFILE_WRITE_THROUGH, "no REPLACEFILE_WRITE_THROUGH")

    def test_flush_then_move_with_write_through(self):
        directory = tempfile.mkdtemp(prefix="hakarin-order-")
        self.addCleanup(shutil.rmtree, directory, True)
        for stamp, kind in (("19980203085912", "1"), ("19980203180340", "2")):
            with self.subTest(stamp=stamp):
                calls, log = self.record(directory, stamp, kind)
                self.check_order(calls, log)
        with open(os.path.join(directory, LOG), "rb") as f:
            self.assertEqual(f.read().count(b"\r\n"), 3)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:2], verbosity=2)
