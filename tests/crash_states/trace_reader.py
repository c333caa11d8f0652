"""The trace of a run: what strace wrote, read into system calls, and the moments the
program was known to be done.

The run is recorded with strace (TRACE_OPTIONS: every file, descriptor and process call of
every thread, every string in full and in hexadecimal, every descriptor with its path).
read_trace() gives, in the order they ended, the calls (a call split by another thread's
joined again) and an acknowledgement ("ack", thread, why) wherever the program was known
to be done: its main thread waiting in its event loop (a call of the poll family that may
block), or the end of its process. The argument readers (fd_arg, str_arg, ...) decode a
call's arguments as strace writes them; what they cannot decode faithfully raises
ModelError.
"""
import re

TRACE_OPTIONS = ["-f", "-yy", "-xx", "-s", str(1 << 22),
                 "-e", "trace=%file,%desc,%process,sync,syncfs,umask"]
WAIT_CALLS = {"poll", "ppoll", "select", "pselect6", "epoll_wait", "epoll_pwait",
              "epoll_pwait2"}


class ModelError(Exception):
    """The trace holds something the model cannot replay faithfully."""


class Call:
    __slots__ = ("line", "tid", "name", "args", "ret", "ret_note", "started", "text")

    def __repr__(self):
        return "line %d: %s" % (self.line, self.text[:200])


def _unhex(text):
    return bytes.fromhex(text.replace("\\x", ""))


def _scan_note(s, i):
    """The note strace -yy puts after a descriptor, s[i] being '<'; (end, bytes)."""
    j = i + 1
    if s.startswith("\\x", j):
        while s.startswith("\\x", j):
            j += 4
        end = j
        if j < len(s) and s[j] == "<":  # a device's numbers: <char 1:3>
            j = s.find(">", j) + 1
        if j <= 0 or j >= len(s) or s[j] != ">":
            raise ModelError("unterminated path note: %s" % s[i:i + 80])
        return j + 1, _unhex(s[i + 1:end])
    depth = 0
    while j < len(s):
        c = s[j]
        if c == "[":
            depth += 1
        elif c == "]":
            depth -= 1
        elif c == ">" and depth <= 0:
            return j + 1, s[i + 1:j].encode()
        j += 1
    raise ModelError("unterminated note: %s" % s[i:i + 80])


# A quoted string of the trace, escapes and all (a write's buffer may be megabytes long).
_STRING = re.compile(r'"[^"\\]*(?:\\.[^"\\]*)*"?', re.S)


def _split_args(s, start):
    """Top-level arguments of the call whose '(' is at start - 1; (args, index after ')')."""
    args, depth, i, begin = [], 0, start, start
    while i < len(s):
        c = s[i]
        if c == '"':
            i = _STRING.match(s, i).end()
            continue
        if c == "<" and i > 0 and (s[i - 1].isalnum() or s[i - 1] == "_"):
            i, _ = _scan_note(s, i)
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                if s[begin:i].strip():
                    args.append(s[begin:i].strip())
                return args, i + 1
            depth -= 1
        elif c == "," and depth == 0:
            args.append(s[begin:i].strip())
            begin = i + 1
        i += 1
    raise ModelError("unterminated call: %s" % s[:120])


_RET = re.compile(r"\s*=\s*(-?\d+|0x[0-9a-f]+|\?)")
_LINE = re.compile(r"^(\d+)\s+(.*)$")


def _parse_call(text, line, tid, started):
    paren = text.find("(")
    if paren <= 0:
        raise ModelError("line %d: not a call: %s" % (line, text[:120]))
    call = Call()
    call.line, call.tid, call.name, call.text, call.started = line, tid, text[:paren], text, started
    call.args, end = _split_args(text, paren + 1)
    m = _RET.match(text, end)
    if not m:
        raise ModelError("line %d: no result: %s" % (line, text[:120]))
    value = m.group(1)
    call.ret = None if value == "?" else int(value, 0)
    call.ret_note = None
    rest = m.end()
    if rest < len(text) and text[rest] == "<":
        _, call.ret_note = _scan_note(text, rest)
    return call


def parse_trace(path):
    """The calls and process events of a strace -f output file, in the order they ended;
    a call split by another thread's is joined again. Yields Call objects, and tuples
    ("exit", tid, line, text) for the end of a thread or process."""
    pending = {}
    with open(path, "r", encoding="latin-1") as f:
        for number, raw in enumerate(f, 1):
            raw = raw.rstrip("\n")
            m = _LINE.match(raw)
            if not m:
                continue
            tid, body = int(m.group(1)), m.group(2)
            if body.startswith("+++"):
                yield ("exit", tid, number, body)
                continue
            if body.startswith("---"):
                continue
            if body.endswith("<unfinished ...>"):
                pending[tid] = (body[:-len("<unfinished ...>")].rstrip(), number)
                yield ("start", tid, number, body)
                continue
            started = number
            if body.startswith("<..."):
                head, number_started = pending.pop(tid, (None, None))
                close = body.find(" resumed>")
                if head is None or close < 0:
                    raise ModelError("line %d: resumed call without its start" % number)
                body = head + body[close + len(" resumed>"):]
                started = number_started
            yield _parse_call(body, number, tid, started)


def fd_arg(arg):
    """(descriptor number, path note or None) of an argument such as 3</tmp/x> or
    AT_FDCWD</tmp>; (None, None) when the argument is not a descriptor."""
    m = re.match(r"(-?\d+|AT_FDCWD)", arg)
    if not m:
        return None, None
    number = -100 if m.group(1) == "AT_FDCWD" else int(m.group(1))
    note = None
    if m.end() < len(arg) and arg[m.end()] == "<":
        _, note = _scan_note(arg, m.end())
    return number, note


def str_arg(arg):
    if arg == "NULL":
        return None
    if not arg.startswith('"'):
        raise ModelError("not a string argument: %s" % arg[:80])
    end = arg.rfind('"')
    if arg[end + 1:].startswith("..."):
        raise ModelError("a string was cut short; trace with a larger -s")
    return _unhex(arg[1:end])


def int_arg(arg):
    m = re.match(r"(-?\d+|0x[0-9a-f]+)", arg)
    if not m:
        raise ModelError("not a number: %s" % arg[:80])
    return int(m.group(1), 0)


def mode_arg(arg):
    m = re.match(r"0[0-7]*", arg)
    if not m:
        raise ModelError("not a mode: %s" % arg[:80])
    return int(m.group(0), 8)


def flags_arg(arg):
    return set(re.findall(r"[A-Z_][A-Z0-9_]*", arg.split("/*")[0]))


def offset_arg(arg):
    """An offset passed by pointer, as it was before the call ("[6]", "[1] => [5]"); None
    for NULL, where the descriptor's own offset is used."""
    if arg == "NULL":
        return None
    m = re.match(r"\[(\d+)\]", arg)
    if not m:
        raise ModelError("not an offset: %s" % arg[:80])
    return int(m.group(1))


def iov_data(arg):
    """The bytes of an iovec array argument, in order."""
    if re.search(r'iov_base="(?:\\x[0-9a-f]{2})*"\.\.\.', arg):
        raise ModelError("a string was cut short; trace with a larger -s")
    return b"".join(_unhex(m) for m in re.findall(r'iov_base="((?:\\x[0-9a-f]{2})*)"', arg))


def wait_blocks(call):
    """Whether a poll-family call waits (its timeout is not zero)."""
    index = {"poll": 2, "ppoll": 2, "select": 4, "pselect6": 4, "epoll_wait": 3,
             "epoll_pwait": 3, "epoll_pwait2": 3}[call.name]
    if index >= len(call.args):
        return True
    arg = call.args[index]
    if arg == "NULL":
        return True
    if arg.startswith("{"):
        return any(int(v) != 0 for v in re.findall(r"=(\d+)", arg))
    return int_arg(arg) != 0


def read_trace(path):
    """The calls of the trace at `path` (Call objects, the wait calls included) with the
    acknowledgements ("ack", thread, why) where they happen. The main thread is the first
    one the trace names."""
    main = None
    for ev in parse_trace(path):
        if isinstance(ev, tuple):
            kind, tid, line, text = ev
            if main is None:
                main = tid
            if kind == "exit" and tid == main and "exited with" in text:
                yield ("ack", tid, "the program ended (line %d)" % line)
            if kind == "start" and tid == main and _starts_waiting(text, line, tid):
                yield ("ack", tid, "the program waited for input (line %d)" % line)
            continue
        if main is None:
            main = ev.tid
        if (ev.name in WAIT_CALLS and ev.tid == main and ev.started == ev.line and
                wait_blocks(ev)):
            yield ("ack", ev.tid, "the program waited for input (line %d)" % ev.line)
        yield ev


def _starts_waiting(text, line, tid):
    """Whether an unfinished call is a wait that may block (one that does not read as a
    call counts as one)."""
    if text.split("(", 1)[0] not in WAIT_CALLS:
        return False
    try:
        call = _parse_call(text.replace("<unfinished ...>", "").rstrip() + ") = 0", line, tid,
                           line)
    except ModelError:
        return True
    return wait_blocks(call)
