"""Crash states: what a power loss may leave on the disk during a traced run, and whether
the program's own reader finds each of them safe.

A crash point is any place between two of the run's operations or flushes (fs_model). At
each, every subset of the operations not yet on the disk is taken as lost, the disk that
results is built as a real directory tree and read with the program's own reader
(state_reader), and what it reads must be something the file read as in the run without a
crash: at or after the last moment the program was known to be done (an acknowledgement:
the main thread waiting in its event loop, or the process's end), at or before the crash
point. A state that reads otherwise is unsafe. After the replay, the model without any
crash must equal the real directory byte for byte (same_as_disk).
"""
import hashlib
import os
import shutil
import subprocess

from fs_model import Op, mark_persisted
from trace_reader import ModelError

# More operations than this not yet on the disk at one crash point stop the check (2^16
# lost-subsets there); no run of the program comes near it.
MAX_UNFLUSHED = 16


def fingerprint(model, state):
    """What a state holds under the watched root: names, kinds, modes and contents."""
    out = []

    def walk(d, prefix):
        for (parent, name), ino in sorted((k, v) for k, v in state.entries.items()
                                          if k[0] == d):
            node = model.inodes[ino]
            path = prefix + b"/" + name
            if node.kind == "dir":
                out.append((path, "d"))
                walk(ino, path)
            elif node.kind == "symlink":
                out.append((path, "l", node.target))
            else:
                f = state.files[ino]
                out.append((path, "f", f.mode, f.digest(), ino))
    walk(model.root_ino, b"")
    return tuple(out)


def build(model, state, where):
    """Makes the state as a real directory tree at `where`."""
    os.makedirs(where)
    made = {}

    def walk(d, real):
        for (parent, name), ino in sorted((k, v) for k, v in state.entries.items()
                                          if k[0] == d):
            node = model.inodes[ino]
            path = os.path.join(real, name.decode("latin-1"))
            if node.kind == "dir":
                os.mkdir(path)
                walk(ino, path)
            elif node.kind == "symlink":
                target = node.target
                if model.inside(target):
                    target = where.encode() + target[len(model.root):]
                os.symlink(target, path)
            elif ino in made:
                os.link(made[ino], path)
            else:
                f = state.files[ino]
                pristine = model.initial.files.get(ino)
                if f is pristine and node.source is not None:
                    os.link(node.source, path)
                else:
                    with open(path, "wb") as out:
                        out.write(f.content())
                    os.chmod(path, f.mode)
                    if os.geteuid() == 0:
                        os.chown(path, *f.owner)
                made[ino] = path
    walk(model.root_ino, where)


def real_tree(root):
    """The same description as fingerprint() gives, of a real directory."""
    out = []

    def walk(real, prefix):
        for name in sorted(os.listdir(real)):
            path = os.path.join(real, name)
            key = prefix + b"/" + name.encode()
            if os.path.islink(path):
                out.append((key, "l", os.readlink(path).encode()))
            elif os.path.isdir(path):
                out.append((key, "d"))
                walk(path, key)
            else:
                with open(path, "rb") as f:
                    digest = hashlib.sha1(f.read()).hexdigest()
                out.append((key, "f", os.lstat(path).st_mode & 0o7777, digest))
    walk(root, b"")
    return tuple(out)


class Reader:
    """The program's own reader of a state, one process for every state of a check."""

    def __init__(self, exe, request):
        self.request = request
        self.proc = subprocess.Popen([exe], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, encoding="latin-1")

    def read(self, program_dir):
        self.proc.stdin.write(self.request(program_dir) + "\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline()
        if not answer:
            raise ModelError("state_reader ended")
        return answer.rstrip("\n")

    def close(self):
        self.proc.stdin.close()
        self.proc.stdout.close()
        self.proc.wait()


def describe(reading):
    """A short text for what a state read as."""
    fields = reading.split("\t")
    if fields[0] != "found":
        # The periods of the next run ("paired", "unpaired" and the kinds) say themselves.
        return {"notfound": "no file", "unreadable": "a file that cannot be read"}.get(
            fields[0], reading)
    if fields[1] in ("read", "partial"):
        return "settings %s%s" % (fields[2], "" if fields[1] == "read" else " (cut short)")
    records = fields[2:]
    text = "%d records" % len(records)
    if fields[1] != "0":
        text += " and %s empty slots" % fields[1]
    if records:
        date, weekday, time, kind = records[-1].split(",")
        text += ", the last %s %s kind %s" % (_unhex_text(date), _unhex_text(time), kind)
    return text


def _unhex_text(h):
    return bytes.fromhex(h).decode("latin-1")


class Unsafe:
    __slots__ = ("point", "after", "lost", "reading", "allowed", "acknowledged")

    def __str__(self):
        return ("after %s, with %s lost: the file reads as %s; it may read only as %s" % (
            self.after, "; ".join(self.lost) or "nothing", describe(self.reading),
            " or ".join(describe(a) for a in self.allowed)))


class Result:
    def __init__(self):
        self.points = 0
        self.subsets = 0
        self.states = 0
        self.acks = []
        self.versions = []
        self.unsafe = []
        self.ops = []

    def summary(self):
        return ("%d operations, %d crash points, %d lost-subsets, %d distinct states, "
                "%d acknowledgements, %d unsafe" % (len(self.ops), self.points, self.subsets,
                                                     self.states, len(self.acks),
                                                     len(self.unsafe)))


def _event_text(ev):
    if isinstance(ev, Op):
        return "%s (line %d)" % (ev.desc, ev.call.line)
    if ev[0] == "ack":
        return ev[1]
    return "%s (line %d)" % (ev[-1].name, ev[-1].line)


def check(model, reader, work_dir):
    """Enumerates the crash states of the replayed run and reads each; a Result."""
    mark_persisted(model)
    result = Result()
    result.ops = [op.desc for op in model.ops]
    readings = {}
    builds = [0]

    def reading_of(state):
        fp = fingerprint(model, state)
        if fp not in readings:
            where = os.path.join(work_dir, "state-%d" % builds[0])
            builds[0] += 1
            build(model, state, where)
            readings[fp] = reader.read(where)
            shutil.rmtree(where)
        return readings[fp]

    nocrash = model.base_state()
    allowed = [reading_of(nocrash)]
    result.versions.append(allowed[0])
    executed = []
    for point in range(len(model.events) + 1):
        if point > 0:
            ev = model.events[point - 1]
            if isinstance(ev, Op):
                ev.apply(nocrash)
                executed.append(ev)
                now = reading_of(nocrash)
                if now != result.versions[-1]:
                    result.versions.append(now)
                if now not in allowed:
                    allowed.append(now)
            elif ev[0] == "ack":
                # From here on the run's file must be what it was at this moment.
                result.acks.append(ev[1])
                allowed = [reading_of(nocrash)]
        unflushed = [op for op in executed if op.persisted_at is None or op.persisted_at >= point]
        if len(unflushed) > MAX_UNFLUSHED:
            raise ModelError("%d operations not on the disk at one point (at most %d are "
                             "enumerated)" % (len(unflushed), MAX_UNFLUSHED))
        result.points += 1
        lost_index = {op.index: i for i, op in enumerate(unflushed)}
        for mask in range(1 << len(unflushed)):
            result.subsets += 1
            state = model.base_state()
            for op in executed:
                i = lost_index.get(op.index)
                if i is None or not (mask >> i) & 1:
                    op.apply(state)
            got = reading_of(state)
            if got in allowed:
                continue
            u = Unsafe()
            u.point = point
            u.after = _event_text(model.events[point - 1]) if point else "the start"
            u.lost = [op.desc for i, op in enumerate(unflushed) if (mask >> i) & 1]
            u.reading, u.allowed = got, list(allowed)
            u.acknowledged = bool(result.acks)
            result.unsafe.append(u)
    result.states = len(readings)
    return result


def same_as_disk(model):
    """Whether the run without a crash, as replayed, left what the real directory holds;
    the differences otherwise."""
    modelled = [entry[:4] for entry in fingerprint(model, model.state)]
    real = list(real_tree(model.root.decode()))
    if modelled == real:
        return True, []
    return False, sorted(set(modelled) ^ set(real))
