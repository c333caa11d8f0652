"""A model of the file system during a traced run, and the replay of the run's calls on it.

The calls of the trace (trace_reader) that touch a watched directory tree are replayed on
the model, which turns them into operations:

  create, link, unlink, rename   directory entries; a rename is one operation, atomic
  write                          data of a file, torn at 4 KiB page borders (PIECES_PER_WRITE)
  grow, truncate                 the length of a file (a write past its end, a truncate)
  mode, owner                    fchmod/chmod, fchown/chown

beside the flushes, the syncs and the acknowledgements, in the order of the run
(Model.events), and keeps the persistence rules of POSIX file systems, as far as a program
may rely on them after a power loss (mark_persisted):

  - the data, size, mode and owner of a file are on the disk once the file was flushed
    (fsync; fdatasync leaves mode and owner out), not before;
  - a directory entry made, changed or removed (create, link, unlink, rename, mkdir,
    symlink) is on the disk once its directory was flushed; a rename between two
    directories once both were;
  - sync and syncfs flush everything; sync_file_range, close and the rest flush nothing;
  - nothing else orders the operations: any of those not yet on the disk may be lost,
    each on its own, whatever came before or after it.

Calls the model cannot replay on a watched file (a shared writable mapping, io_uring,
splice, ...) stop the replay with ModelError instead of being passed over.
"""
import hashlib
import os
import re
import shutil

from trace_reader import (WAIT_CALLS, ModelError, flags_arg, fd_arg, int_arg, iov_data,
                          mode_arg, offset_arg, read_trace, str_arg)

# A write reaches the disk in pages; a power loss may keep some of them and lose others.
PAGE = 4096
# A write of more pages is torn into at most this many runs of whole pages.
PIECES_PER_WRITE = 4

# Calls that only look: they may name a watched file and change nothing on the disk.
LOOKING_CALLS = {
    "access", "faccessat", "faccessat2", "stat", "lstat", "fstat", "newfstatat", "statx",
    "readlink", "readlinkat", "getdents", "getdents64", "flock", "fadvise64", "statfs",
    "fstatfs", "getxattr", "lgetxattr", "fgetxattr", "listxattr", "llistxattr",
    "flistxattr", "poll", "ppoll", "select", "pselect6", "epoll_ctl", "epoll_wait",
    "epoll_pwait", "epoll_pwait2", "inotify_add_watch", "fanotify_mark", "pread64",
    "preadv", "preadv2", "name_to_handle_at", "readahead", "getcwd",
    # Extended attributes and times: the program's readers look at neither.
    "fsetxattr", "setxattr", "lsetxattr", "fremovexattr", "removexattr", "lremovexattr",
    "utimensat", "futimesat", "utime", "utimes",
    # Starts writing back, but promises nothing about what is on the disk.
    "sync_file_range",
}


class FileState:
    """The contents and attributes of one file in one state; never changed in place."""
    __slots__ = ("data", "size", "mode", "owner", "_digest")

    def __init__(self, data, size, mode, owner):
        self.data, self.size, self.mode, self.owner = data, size, mode, owner
        self._digest = None

    def content(self):
        body = self.data[:self.size]
        return bytes(body) + b"\0" * (self.size - len(body))

    def digest(self):
        if self._digest is None:
            self._digest = hashlib.sha1(self.content()).hexdigest()
        return self._digest

    def changed(self, **kw):
        return FileState(kw.get("data", self.data), kw.get("size", self.size),
                         kw.get("mode", self.mode), kw.get("owner", self.owner))


class Inode:
    __slots__ = ("id", "kind", "target", "source")

    def __init__(self, ident, kind, target=None, source=None):
        self.id, self.kind, self.target, self.source = ident, kind, target, source


class State:
    """Directory entries ((directory inode, name) -> inode) and file states."""
    __slots__ = ("entries", "files")

    def __init__(self, entries, files):
        self.entries, self.files = entries, files

    def copy(self):
        return State(dict(self.entries), dict(self.files))


class Op:
    """One operation of the run on the watched tree."""
    __slots__ = ("index", "kind", "args", "inode", "meta", "dirs", "desc", "call",
                 "persisted_at", "waiting")

    def apply(self, state):
        k, a = self.kind, self.args
        if k in ("create", "link"):
            d, name, ino = a
            state.entries[(d, name)] = ino
        elif k == "unlink":
            d, name, ino = a
            if state.entries.get((d, name)) == ino:
                del state.entries[(d, name)]
        elif k == "rename":
            sd, sn, dd, dn, ino, other = a
            if other is not None:  # an exchange: both names swap their inodes
                state.entries[(sd, sn)] = other
            elif state.entries.get((sd, sn)) == ino:
                del state.entries[(sd, sn)]
            state.entries[(dd, dn)] = ino
        else:
            f = state.files[self.inode]
            if k == "write":
                off, data = a
                buf = bytearray(f.data)
                if len(buf) < off + len(data):
                    buf.extend(b"\0" * (off + len(data) - len(buf)))
                buf[off:off + len(data)] = data
                state.files[self.inode] = f.changed(data=bytes(buf))
            elif k == "grow":
                state.files[self.inode] = f.changed(size=max(f.size, a[0]))
            elif k == "truncate":
                n = a[0]
                state.files[self.inode] = f.changed(size=n, data=f.data[:n])
            elif k == "mode":
                state.files[self.inode] = f.changed(mode=a[0])
            elif k == "owner":
                state.files[self.inode] = f.changed(owner=a[0])
            else:
                raise ModelError("unknown operation %s" % k)


class Ofd:
    """An open file description: shared by duplicated descriptors and across fork."""
    __slots__ = ("inode", "offset", "append", "note")

    def __init__(self, inode, append, note):
        self.inode, self.offset, self.append, self.note = inode, 0, append, note


class Process:
    __slots__ = ("fds", "cwd")

    def __init__(self, fds, cwd):
        self.fds, self.cwd = fds, cwd


class Model:
    """The watched tree during the run without a crash, and the operations of the run.

    Made before the run: it copies the tree as it is to `snapshot_dir`, so that the
    states can take the files the run did not change from there."""

    def __init__(self, root, snapshot_dir, umask):
        self.root = os.path.realpath(root).encode()
        self.umask = umask
        self.inodes = {}
        self.events = []  # Op, ("flush", inode, data_only, call), ("sync", call), ("ack", why)
        self.ops = []
        self.new_files = {}
        self._take_snapshot(snapshot_dir)

    def replay(self, trace_path, cwd):
        """Replays the traced run's calls on the watched tree."""
        Replayer(self, cwd).run(read_trace(trace_path))

    def _take_snapshot(self, snapshot_dir):
        shutil.copytree(self.root.decode(), snapshot_dir, symlinks=True)
        entries, files = {}, {}
        root_ino = self._new_inode("dir")
        self.root_ino = root_ino

        def walk(real, ino):
            for name in sorted(os.listdir(real)):
                path = os.path.join(real, name)
                st = os.lstat(path)
                if os.path.islink(path):
                    child = self._new_inode("symlink", target=os.readlink(path).encode())
                elif os.path.isdir(path):
                    child = self._new_inode("dir")
                    walk(path, child)
                else:
                    child = self._new_inode("file", source=path)
                    with open(path, "rb") as f:
                        data = f.read()
                    files[child] = FileState(data, len(data), st.st_mode & 0o7777,
                                             (st.st_uid, st.st_gid))
                entries[(ino, name.encode())] = child

        walk(snapshot_dir, root_ino)
        self.initial = State(entries, files)
        self.state = self.initial.copy()

    def _new_inode(self, kind, target=None, source=None):
        ino = Inode(len(self.inodes) + 1, kind, target, source)
        self.inodes[ino.id] = ino
        return ino.id

    # --- Names ----------------------------------------------------------------------

    def inside(self, path):
        return path == self.root or path.startswith(self.root + b"/")

    def lookup(self, path, follow, depth=0):
        """(directory inode, name, inode or None) of an absolute path in the watched
        tree, following symbolic links as the kernel does; None for a path outside it.
        The watched root itself is (None, None, root inode)."""
        if depth > 40:
            raise ModelError("too many symbolic links: %r" % path)
        path = path.rstrip(b"/") or b"/"
        if not self.inside(path):
            return None
        parts = [p for p in path[len(self.root):].split(b"/") if p and p != b"."]
        cur, names = self.root_ino, []
        for i, part in enumerate(parts):
            last = i == len(parts) - 1
            if part == b"..":
                if not names:
                    above = os.path.dirname(self.root) + b"/" + b"/".join(parts[i + 1:])
                    return self.lookup(above, follow, depth + 1)
                names.pop()
                cur = self._dir_at(names)
                if last:
                    return self._parent_of(names) + (cur,)
                continue
            ino = self.state.entries.get((cur, part))
            node = self.inodes.get(ino)
            if node is not None and node.kind == "symlink" and (not last or follow):
                here = self.root + b"".join(b"/" + n for n in names)
                target = node.target if node.target.startswith(b"/") else here + b"/" + node.target
                rest = b"/".join(parts[i + 1:])
                return self.lookup(target + (b"/" + rest if rest else b""), follow, depth + 1)
            if last:
                return (cur, part, ino)
            if node is None or node.kind != "dir":
                raise ModelError("path through a missing directory: %r" % path)
            names.append(part)
            cur = ino
        return (None, None, self.root_ino)

    def _dir_at(self, names):
        cur = self.root_ino
        for n in names:
            cur = self.state.entries[(cur, n)]
        return cur

    def _parent_of(self, names):
        if not names:
            return (None, None)
        return (self._dir_at(names[:-1]), names[-1])

    def path_of(self, ino):
        """A path of an inode in the tree without a crash, or None."""
        if ino == self.root_ino:
            return self.root
        for (d, name), child in self.state.entries.items():
            if child == ino:
                parent = self.path_of(d)
                if parent is not None:
                    return parent + b"/" + name
        return None

    def name_of(self, ino):
        path = self.path_of(ino)
        return "(unnamed)" if path is None else path[len(self.root) + 1:].decode("latin-1")

    # --- Operations and flushes -------------------------------------------------------

    def _op(self, kind, args, call, inode=None, meta=False, dirs=(), desc=""):
        op = Op()
        op.index, op.kind, op.args, op.inode, op.meta = len(self.ops), kind, args, inode, meta
        op.dirs, op.desc, op.call, op.persisted_at = frozenset(dirs), desc, call, None
        op.waiting = set(op.dirs)
        op.apply(self.state)
        self.ops.append(op)
        self.events.append(op)
        return op

    def flush(self, ino, data_only, call):
        self.events.append(("flush", ino, data_only, call))

    def sync_all(self, call):
        self.events.append(("sync", call))

    def ack(self, why):
        self.events.append(("ack", why))

    def create(self, d, name, kind, call, target=None, mode=0o644):
        ino = self._new_inode(kind, target=target)
        if kind == "file":
            self.new_file(ino, mode)
        self._op("create", (d, name, ino), call, dirs=[d],
                 desc="create %s" % self._entry_name(d, name))
        return ino

    def new_file(self, ino, mode):
        """An empty file made by the run. It exists in every state, reachable or not: only
        its name is lost with its directory entry."""
        f = FileState(b"", 0, mode & ~self.umask & 0o7777, (os.getuid(), os.getgid()))
        self.new_files[ino] = f
        self.state.files[ino] = f

    def base_state(self):
        """The disk before the run, with the files the run made still empty and unnamed."""
        state = self.initial.copy()
        state.files.update(self.new_files)
        return state

    def _entry_name(self, d, name):
        parent = self.path_of(d)
        if parent is None:
            return name.decode("latin-1")
        return (parent + b"/" + name)[len(self.root) + 1:].decode("latin-1")

    def write(self, ino, offset, data, call):
        if not data:
            return
        name = self.name_of(ino)
        pages = []
        first = offset - offset % PAGE
        for start in range(first, offset + len(data), PAGE):
            pages.append((max(start, offset), min(start + PAGE, offset + len(data))))
        runs = max(1, min(PIECES_PER_WRITE, len(pages)))
        per = -(-len(pages) // runs)
        for k in range(0, len(pages), per):
            lo, hi = pages[k][0], pages[min(k + per, len(pages)) - 1][1]
            self._op("write", (lo, data[lo - offset:hi - offset]), call, inode=ino,
                     desc="bytes %d-%d of %s" % (lo, hi - 1, name))
        end = offset + len(data)
        if end > self.state.files[ino].size:
            self._op("grow", (end,), call, inode=ino, desc="length %d of %s" % (end, name))

    def truncate(self, ino, size, call):
        self._op("truncate", (size,), call, inode=ino,
                 desc="length %d of %s (cut)" % (size, self.name_of(ino)))


def mark_persisted(model):
    """Sets each operation's persisted_at: the index of the event that put it on the disk."""
    executed = []
    for index, ev in enumerate(model.events):
        if isinstance(ev, Op):
            executed.append(ev)
            continue
        if ev[0] == "sync":
            for op in executed:
                if op.persisted_at is None:
                    op.persisted_at = index
        elif ev[0] == "flush":
            _, ino, data_only, _ = ev
            for op in executed:
                if op.persisted_at is not None:
                    continue
                if op.inode == ino and not (data_only and op.meta):
                    op.persisted_at = index
                elif ino in op.waiting:
                    op.waiting.discard(ino)
                    if not op.waiting:
                        op.persisted_at = index


# --- Replaying the trace --------------------------------------------------------------

class Replayer:
    def __init__(self, model, cwd):
        self.m = model
        self.cwd = os.path.realpath(cwd).encode()
        self.procs = {}
        self.main = None

    def proc(self, tid):
        p = self.procs.get(tid)
        if p is None:
            # A thread seen before its creator's clone returned: threads share the table.
            base = self.procs.get(self.main)
            p = base if base is not None else Process({}, self.cwd)
            self.procs[tid] = p
        return p

    def base_dir(self, proc, arg):
        number, note = fd_arg(arg)
        if number == -100:
            if note is not None:
                proc.cwd = note
            return proc.cwd
        if note is not None:
            return note
        entry = proc.fds.get(number)
        if entry is not None and entry[0].inode is not None:
            return self.m.path_of(entry[0].inode)
        raise ModelError("directory descriptor without a path: %s" % arg)

    def abspath(self, proc, path, dir_arg=None):
        if path.startswith(b"/"):
            return path
        base = proc.cwd if dir_arg is None else self.base_dir(proc, dir_arg)
        return base + b"/" + path

    def run(self, events):
        """Replays the events of read_trace(): the calls on the model, the
        acknowledgements into its events."""
        for ev in events:
            tid = ev[1] if isinstance(ev, tuple) else ev.tid
            if self.main is None:
                self.main = tid
            if isinstance(ev, tuple):
                self.m.ack(ev[2])
                continue
            self.call(ev)

    def call(self, c):
        proc = self.proc(c.tid)
        name = c.name
        if name in WAIT_CALLS:
            return  # its acknowledgement, if any, came before it
        if c.ret is None:
            if name in ("exit", "exit_group"):
                return
            if self._touches_watched(proc, c):
                raise ModelError("a call on a watched file did not finish: %r" % c)
            return
        if c.ret < 0:
            return  # a call that failed changed nothing
        handler = getattr(self, "on_" + name, None)
        if handler is not None:
            handler(proc, c)
            return
        if name in ("read", "readv"):
            self._advance(proc, c, c.ret)
            return
        if name in LOOKING_CALLS:
            return
        if self._touches_watched(proc, c):
            raise ModelError("the model cannot replay %r" % c)

    def _touches_watched(self, proc, c):
        for arg in c.args:
            number, note = fd_arg(arg)
            if note is not None and self.m.inside(note.split(b"(deleted)")[0]):
                return True
            if number is not None and number >= 0:
                entry = proc.fds.get(number)
                if entry is not None and entry[0].inode is not None:
                    return True
            if arg.startswith('"'):
                try:
                    s = str_arg(arg)
                except ModelError:
                    continue
                if s and self.m.inside(self.abspath(proc, s)):
                    return True
        return False

    def _entry(self, proc, arg):
        number, note = fd_arg(arg)
        entry = proc.fds.get(number)
        if entry is None:
            if note is not None and self.m.inside(note):
                raise ModelError("descriptor %d of a watched file was opened before the "
                                 "trace began" % number)
            return None
        return entry[0]

    def _advance(self, proc, c, n):
        ofd = self._entry(proc, c.args[0])
        if ofd is not None and n > 0:
            ofd.offset += n

    # Opening and descriptors.
    def on_open(self, proc, c):
        self._open(proc, c, None, str_arg(c.args[0]), flags_arg(c.args[1]),
                   mode_arg(c.args[2]) if len(c.args) > 2 else 0)

    def on_creat(self, proc, c):
        self._open(proc, c, None, str_arg(c.args[0]), {"O_CREAT", "O_WRONLY", "O_TRUNC"},
                   mode_arg(c.args[1]))

    def on_openat(self, proc, c):
        self._open(proc, c, c.args[0], str_arg(c.args[1]), flags_arg(c.args[2]),
                   mode_arg(c.args[3]) if len(c.args) > 3 else 0)

    def on_openat2(self, proc, c):
        how = c.args[2]
        mode = re.search(r"mode=(0[0-7]*)", how)
        resolve = re.search(r"resolve=([A-Z_|0-9]+)", how)
        if resolve and resolve.group(1) not in ("0",):
            flags = flags_arg(resolve.group(1))
            if flags - {"RESOLVE_NO_XDEV", "RESOLVE_NO_MAGICLINKS", "RESOLVE_NO_SYMLINKS"}:
                if self._touches_watched(proc, c):
                    raise ModelError("openat2 resolve flags not modelled: %r" % c)
        self._open(proc, c, c.args[0], str_arg(c.args[1]), flags_arg(how.split("mode=")[0]),
                   int(mode.group(1), 8) if mode else 0)

    def _open(self, proc, c, dir_arg, path, flags, mode):
        m = self.m
        full = self.abspath(proc, path, dir_arg)
        fd = c.ret
        note = c.ret_note
        ino = None
        if m.inside(full):
            if "O_TMPFILE" in flags:
                # An unnamed file in that directory, until a linkat names it.
                ino = m._new_inode("file")
                m.new_file(ino, mode)
            else:
                follow = "O_NOFOLLOW" not in flags and not {"O_CREAT", "O_EXCL"} <= flags
                found = m.lookup(full, follow=follow)
                if found is None:
                    ino = None
                else:
                    d, name, ino = found
                    if ino is None:
                        if "O_CREAT" not in flags:
                            raise ModelError("opened a file the model does not have: %r" % c)
                        ino = m.create(d, name, "file", c, mode=mode)
                    elif "O_TRUNC" in flags and m.inodes[ino].kind == "file" and (
                            flags & {"O_WRONLY", "O_RDWR"}):
                        m.truncate(ino, 0, c)
            if ino is not None and note is not None and not note.endswith(b"(deleted)"):
                seen = m.path_of(ino)
                if seen is not None and seen != note:
                    raise ModelError("the model put %r at %r, the kernel at %r" % (
                        path, seen, note))
        elif note is not None and m.inside(note):
            raise ModelError("a path outside the watched tree opened a file inside it: %r" % c)
        proc.fds[fd] = (Ofd(ino, "O_APPEND" in flags, note), "O_CLOEXEC" in flags)

    def on_close(self, proc, c):
        proc.fds.pop(fd_arg(c.args[0])[0], None)

    def on_close_range(self, proc, c):
        lo, hi = int_arg(c.args[0]), int_arg(c.args[1])
        cloexec_only = "CLOSE_RANGE_CLOEXEC" in c.args[2] if len(c.args) > 2 else False
        for fd in [f for f in proc.fds if lo <= f <= hi]:
            if cloexec_only:
                proc.fds[fd] = (proc.fds[fd][0], True)
            else:
                del proc.fds[fd]

    def _dup(self, proc, old_arg, new_fd, cloexec):
        entry = proc.fds.get(fd_arg(old_arg)[0])
        if entry is not None:
            proc.fds[new_fd] = (entry[0], cloexec)

    def on_dup(self, proc, c):
        self._dup(proc, c.args[0], c.ret, False)

    def on_dup2(self, proc, c):
        self._dup(proc, c.args[0], c.ret, False)

    def on_dup3(self, proc, c):
        self._dup(proc, c.args[0], c.ret, "O_CLOEXEC" in c.args[2])

    def on_fcntl(self, proc, c):
        cmd = c.args[1] if len(c.args) > 1 else ""
        number = fd_arg(c.args[0])[0]
        if cmd in ("F_DUPFD", "F_DUPFD_CLOEXEC"):
            self._dup(proc, c.args[0], c.ret, cmd == "F_DUPFD_CLOEXEC")
        elif cmd == "F_SETFD" and number in proc.fds:
            proc.fds[number] = (proc.fds[number][0], "FD_CLOEXEC" in c.args[2])
        elif cmd == "F_SETFL" and number in proc.fds:
            proc.fds[number][0].append = "O_APPEND" in c.args[2]

    def on_lseek(self, proc, c):
        ofd = self._entry(proc, c.args[0])
        if ofd is not None and c.ret >= 0:
            ofd.offset = c.ret

    # Data.
    def _write(self, proc, c, decode, offset=None):
        """A write of the buffer c.args[1], which `decode` reads. Only a write into a
        watched file is decoded: one into any other file is passed over, whatever its
        length (a library's cache of megabytes, cut short in the trace, included)."""
        ofd = self._entry(proc, c.args[0])
        if ofd is None or ofd.inode is None:
            return
        self._write_to(ofd, c, decode(c.args[1]), offset)

    def _write_to(self, ofd, c, data, offset):
        if ofd is None or ofd.inode is None:
            return
        if self.m.inodes[ofd.inode].kind != "file":
            raise ModelError("a write to a watched object that is not a file: %r" % c)
        if len(data) < c.ret:
            raise ModelError("a string was cut short; trace with a larger -s")
        data = data[:c.ret]
        if offset is None:
            if ofd.append:
                ofd.offset = self.m.state.files[ofd.inode].size
            offset = ofd.offset
            ofd.offset += len(data)
        self.m.write(ofd.inode, offset, data, c)

    def _copy(self, proc, c, src_arg, src_offset, dst_arg, dst_offset):
        """A copy inside the kernel: the bytes are those of the source at that moment."""
        dst = self._entry(proc, dst_arg)
        if dst is None or dst.inode is None:
            return
        src = self._entry(proc, src_arg)
        if src is None or src.inode is None:
            raise ModelError("a copy into a watched file from outside the tree: %r" % c)
        start = src.offset if src_offset is None else src_offset
        data = self.m.state.files[src.inode].content()[start:start + c.ret]
        if src_offset is None:
            src.offset += len(data)
        self._write_to(dst, c, data, dst_offset)

    def on_write(self, proc, c):
        self._write(proc, c, str_arg)

    def on_writev(self, proc, c):
        self._write(proc, c, iov_data)

    def on_pwrite64(self, proc, c):
        self._write(proc, c, str_arg, int_arg(c.args[3]))

    def on_pwritev(self, proc, c):
        self._write(proc, c, iov_data, int_arg(c.args[3]))

    def on_pwritev2(self, proc, c):
        if "RWF_APPEND" in (c.args[4] if len(c.args) > 4 else "") and \
                self._touches_watched(proc, c):
            raise ModelError("pwritev2 with RWF_APPEND is not modelled: %r" % c)
        offset = int_arg(c.args[3])
        self._write(proc, c, iov_data, None if offset == -1 else offset)

    def on_ftruncate(self, proc, c):
        ofd = self._entry(proc, c.args[0])
        if ofd is not None and ofd.inode is not None:
            self.m.truncate(ofd.inode, int_arg(c.args[1]), c)

    def on_truncate(self, proc, c):
        found = self.m.lookup(self.abspath(proc, str_arg(c.args[0])), follow=True)
        if found is not None:
            self.m.truncate(found[2], int_arg(c.args[1]), c)

    def on_fallocate(self, proc, c):
        ofd = self._entry(proc, c.args[0])
        if ofd is None or ofd.inode is None:
            return
        mode = c.args[1]
        end = int_arg(c.args[2]) + int_arg(c.args[3])
        if mode == "0":
            if end > self.m.state.files[ofd.inode].size:
                self.m._op("grow", (end,), c, inode=ofd.inode,
                           desc="length %d of %s" % (end, self.m.name_of(ofd.inode)))
        elif "FALLOC_FL_KEEP_SIZE" not in mode or "PUNCH_HOLE" in mode:
            raise ModelError("fallocate mode not modelled: %r" % c)

    def on_mmap(self, proc, c):
        ofd = self._entry(proc, c.args[4]) if len(c.args) > 4 else None
        if ofd is not None and ofd.inode is not None and "MAP_SHARED" in c.args[3] and (
                "PROT_WRITE" in c.args[2]):
            raise ModelError("a shared writable mapping of a watched file: %r" % c)

    def _refuse_output(self, proc, c, index):
        ofd = self._entry(proc, c.args[index])
        if ofd is not None and ofd.inode is not None:
            raise ModelError("the model cannot replay %r" % c)

    def on_copy_file_range(self, proc, c):
        self._copy(proc, c, c.args[0], offset_arg(c.args[1]), c.args[2], offset_arg(c.args[3]))

    def on_sendfile(self, proc, c):
        self._copy(proc, c, c.args[1], offset_arg(c.args[2]), c.args[0], None)

    def on_splice(self, proc, c):
        self._refuse_output(proc, c, 2)

    def on_ioctl(self, proc, c):
        request = c.args[1] if len(c.args) > 1 else ""
        if request.startswith(("FICLONE", "FIDEDUPERANGE")):
            self._refuse_output(proc, c, 0)

    def on_io_uring_setup(self, proc, c):
        raise ModelError("io_uring calls cannot be seen in a trace: %r" % c)

    # Flushes.
    def _flush(self, proc, c, data_only):
        ofd = self._entry(proc, c.args[0])
        if ofd is not None and ofd.inode is not None:
            self.m.flush(ofd.inode, data_only, c)

    def on_fsync(self, proc, c):
        self._flush(proc, c, False)

    def on_fdatasync(self, proc, c):
        self._flush(proc, c, True)

    def on_sync(self, proc, c):
        self.m.sync_all(c)

    def on_syncfs(self, proc, c):
        self.m.sync_all(c)

    # Names.
    def _where(self, proc, dir_arg, path_arg, follow=False):
        return self.m.lookup(self.abspath(proc, str_arg(path_arg), dir_arg), follow=follow)

    def _rename(self, proc, c, src, dst, flags):
        m = self.m
        if src is None and dst is None:
            return
        if src is None or dst is None:
            raise ModelError("a rename across the watched tree's border: %r" % c)
        sd, sn, ino = src
        dd, dn, other = dst
        if ino is None:
            raise ModelError("renamed a file the model does not have: %r" % c)
        if (sd, sn) == (dd, dn):
            return
        exchange = "RENAME_EXCHANGE" in flags
        m._op("rename", (sd, sn, dd, dn, ino, other if exchange else None), c, dirs=[sd, dd],
              desc="rename %s -> %s" % (m._entry_name(sd, sn), m._entry_name(dd, dn)))

    def on_rename(self, proc, c):
        self._rename(proc, c, self._where(proc, None, c.args[0]),
                     self._where(proc, None, c.args[1]), set())

    def on_renameat(self, proc, c):
        self._rename(proc, c, self._where(proc, c.args[0], c.args[1]),
                     self._where(proc, c.args[2], c.args[3]), set())

    def on_renameat2(self, proc, c):
        self._rename(proc, c, self._where(proc, c.args[0], c.args[1]),
                     self._where(proc, c.args[2], c.args[3]), flags_arg(c.args[4]))

    def _unlink(self, c, found):
        if found is None:
            return
        d, name, ino = found
        if ino is None:
            raise ModelError("removed a file the model does not have: %r" % c)
        self.m._op("unlink", (d, name, ino), c, dirs=[d],
                   desc="remove %s" % self.m._entry_name(d, name))

    def on_unlink(self, proc, c):
        self._unlink(c, self._where(proc, None, c.args[0]))

    def on_rmdir(self, proc, c):
        self._unlink(c, self._where(proc, None, c.args[0]))

    def on_unlinkat(self, proc, c):
        self._unlink(c, self._where(proc, c.args[0], c.args[1]))

    def _link(self, c, ino, dst):
        if dst is None:
            return
        if ino is None:
            raise ModelError("a link from outside the watched tree: %r" % c)
        d, name, _ = dst
        self.m._op("link", (d, name, ino), c, dirs=[d],
                   desc="link %s" % self.m._entry_name(d, name))

    def on_link(self, proc, c):
        src = self._where(proc, None, c.args[0])
        self._link(c, src[2] if src else None, self._where(proc, None, c.args[1]))

    def on_linkat(self, proc, c):
        flags = flags_arg(c.args[4])
        old = str_arg(c.args[1])
        if "AT_EMPTY_PATH" in flags and old == b"":
            ofd = self._entry(proc, c.args[0])
            ino = ofd.inode if ofd is not None else None
        else:
            target = self.abspath(proc, old, c.args[0])
            fd_link = re.match(rb"/proc/(?:self|\d+)/fd/(\d+)$", target)
            if fd_link and "AT_SYMLINK_FOLLOW" in flags:
                entry = proc.fds.get(int(fd_link.group(1)))
                ino = entry[0].inode if entry is not None else None
            else:
                src = self.m.lookup(target, follow="AT_SYMLINK_FOLLOW" in flags)
                ino = src[2] if src else None
        self._link(c, ino, self._where(proc, c.args[2], c.args[3]))

    def _make(self, c, found, kind, target=None, mode=0o777):
        if found is None:
            return
        d, name, ino = found
        if ino is not None:
            raise ModelError("made a name the model already has: %r" % c)
        self.m.create(d, name, kind, c, target=target, mode=mode)

    def on_symlink(self, proc, c):
        self._make(c, self._where(proc, None, c.args[1]), "symlink", target=str_arg(c.args[0]))

    def on_symlinkat(self, proc, c):
        self._make(c, self._where(proc, c.args[1], c.args[2]), "symlink",
                   target=str_arg(c.args[0]))

    def on_mkdir(self, proc, c):
        self._make(c, self._where(proc, None, c.args[0]), "dir")

    def on_mkdirat(self, proc, c):
        self._make(c, self._where(proc, c.args[0], c.args[1]), "dir")

    def on_mknod(self, proc, c):
        if self._where(proc, None, c.args[0]) is not None:
            raise ModelError("mknod in the watched tree: %r" % c)

    def on_mknodat(self, proc, c):
        if self._where(proc, c.args[0], c.args[1]) is not None:
            raise ModelError("mknod in the watched tree: %r" % c)

    # Attributes.
    def _attr(self, c, ino, kind, value):
        if ino is None:
            return
        if self.m.inodes[ino].kind != "file":
            return  # a directory's or link's own attributes do not change what is read
        text = ("mode %04o" % value) if kind == "mode" else ("owner %d:%d" % value)
        self.m._op(kind, (value,), c, inode=ino, meta=True,
                   desc="%s of %s" % (text, self.m.name_of(ino)))

    def _fd_ino(self, proc, arg):
        ofd = self._entry(proc, arg)
        return ofd.inode if ofd is not None else None

    def _path_ino(self, proc, dir_arg, path_arg, follow=True):
        found = self._where(proc, dir_arg, path_arg, follow=follow)
        return found[2] if found else None

    def on_fchmod(self, proc, c):
        self._attr(c, self._fd_ino(proc, c.args[0]), "mode", mode_arg(c.args[1]))

    def on_chmod(self, proc, c):
        self._attr(c, self._path_ino(proc, None, c.args[0]), "mode", mode_arg(c.args[1]))

    def on_fchmodat(self, proc, c):
        follow = len(c.args) < 4 or "AT_SYMLINK_NOFOLLOW" not in c.args[3]
        self._attr(c, self._path_ino(proc, c.args[0], c.args[1], follow), "mode",
                   mode_arg(c.args[2]))

    def _owner(self, a, b):
        return (int_arg(a), int_arg(b))

    def on_fchown(self, proc, c):
        self._attr(c, self._fd_ino(proc, c.args[0]), "owner", self._owner(c.args[1], c.args[2]))

    def on_chown(self, proc, c):
        self._attr(c, self._path_ino(proc, None, c.args[0]), "owner",
                   self._owner(c.args[1], c.args[2]))

    def on_lchown(self, proc, c):
        self._attr(c, self._path_ino(proc, None, c.args[0], False), "owner",
                   self._owner(c.args[1], c.args[2]))

    def on_fchownat(self, proc, c):
        if c.args[1] == '""' and "AT_EMPTY_PATH" in c.args[4]:
            ino = self._fd_ino(proc, c.args[0])
        else:
            ino = self._path_ino(proc, c.args[0], c.args[1], "AT_SYMLINK_NOFOLLOW" not in c.args[4])
        self._attr(c, ino, "owner", self._owner(c.args[2], c.args[3]))

    def on_umask(self, proc, c):
        self.m.umask = mode_arg(c.args[0])

    # Processes.
    def _child(self, proc, c, flags):
        shared_files = "CLONE_FILES" in flags
        fds = proc.fds if shared_files else {k: v for k, v in proc.fds.items()}
        cwd = proc.cwd
        if c.ret in self.procs and not shared_files:
            # The child ran before the clone returned here; keep what it opened.
            fds.update(self.procs[c.ret].fds)
        self.procs[c.ret] = proc if shared_files and "CLONE_FS" in flags else Process(fds, cwd)

    def on_clone(self, proc, c):
        flags = next((a for a in c.args if a.startswith("flags=")), "")
        self._child(proc, c, flags_arg(flags))

    def on_clone3(self, proc, c):
        self._child(proc, c, flags_arg(c.args[0].split("exit_signal")[0]))

    def on_fork(self, proc, c):
        self._child(proc, c, set())

    def on_vfork(self, proc, c):
        self._child(proc, c, set())

    def on_execve(self, proc, c):
        for fd in [f for f, (_, cloexec) in proc.fds.items() if cloexec]:
            del proc.fds[fd]

    on_execveat = on_execve

    def on_chdir(self, proc, c):
        proc.cwd = os.path.realpath(self.abspath(proc, str_arg(c.args[0])))

    def on_fchdir(self, proc, c):
        proc.cwd = self.base_dir(proc, c.args[0])
