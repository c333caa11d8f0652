"""Running a program under strace: the real hakarin without a display for one START and
one END, or a driver program from start to end."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import trace_reader

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from deadlines import scaled  # noqa: E402
from fake_clock import fake_clock_env  # noqa: E402

# x86-64 numbers of poll, select, epoll_wait, pselect6, ppoll, epoll_pwait, epoll_pwait2.
WAIT_SYSCALLS = {7, 23, 232, 270, 271, 281, 441}


def base_env(runtime_dir):
    """The tests' environment without a display, on a runtime directory of their own."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LD_PRELOAD")}
    env.update(TZ="UTC", LC_ALL="C.UTF-8", XDG_RUNTIME_DIR=runtime_dir)
    return env


class Traced:
    """A program started under strace. Variables in `tracee_env` go to the program alone
    (strace -E), so a preloaded library or a fake clock does not touch strace itself."""

    def __init__(self, cmd, trace, tracee_env=None, cwd="/"):
        self.runtime = tempfile.mkdtemp(prefix="hakarin-xdg-")
        os.chmod(self.runtime, 0o700)
        self.stderr_path = trace + ".stderr"
        args = ["strace"] + trace_reader.TRACE_OPTIONS + ["-o", trace]
        tracee_env = dict(tracee_env or {})
        # LeakSanitizer stops the threads with ptrace at the end, which a traced program
        # cannot have: leaks are checked by the untraced runs of the sanitizer build.
        asan = os.environ.get("ASAN_OPTIONS", "")
        tracee_env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "detect_leaks=0"
        for k, v in tracee_env.items():
            args += ["-E", "%s=%s" % (k, v)]
        with open(self.stderr_path, "wb") as err:
            self.strace = subprocess.Popen(args + ["--"] + cmd, cwd=cwd,
                                           env=base_env(self.runtime),
                                           stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=err)
        self.pid = None
        self.exe = os.path.realpath(cmd[0])

    def tracee(self, timeout=30.0):
        """The traced program's process id, once strace has started it. strace starts
        short-lived children of its own too (to probe the kernel's tracing): the program
        is the child that runs its executable."""
        deadline = time.monotonic() + scaled(timeout)
        path = "/proc/%d/task/%d/children" % (self.strace.pid, self.strace.pid)
        while self.pid is None and time.monotonic() < deadline:
            try:
                with open(path) as f:
                    children = [int(c) for c in f.read().split()]
            except OSError:
                children = []
            for child in children:
                try:
                    if os.path.realpath("/proc/%d/exe" % child) == self.exe:
                        self.pid = child
                except OSError:
                    pass
            if self.pid is None:
                if self.strace.poll() is not None:
                    break
                time.sleep(0.01)
        if self.pid is None:
            raise AssertionError("strace did not start the program: %s" % self.stderr())
        return self.pid

    def wait_until_waiting(self, timeout=60.0):
        """Waits until the program's main thread blocks waiting for input: it has done
        everything its start asked of it. False if it ended or the time ran out first."""
        pid = self.tracee()
        deadline = time.monotonic() + scaled(timeout)
        while time.monotonic() < deadline and self.strace.poll() is None:
            try:
                with open("/proc/%d/syscall" % pid) as f:
                    fields = f.read().split()
            except OSError:
                return False
            if fields and fields[0].isdigit() and int(fields[0]) in WAIT_SYSCALLS:
                # poll(fds, n, timeout): a zero timeout only looks and returns at once.
                if int(fields[0]) != 7 or int(fields[3], 16) != 0:
                    return True
            time.sleep(0.01)
        return False

    def stop(self, sig=signal.SIGTERM, timeout=60.0):
        """Sends `sig` to the program and waits for strace to end; the exit status."""
        try:
            os.kill(self.tracee(), sig)
        except ProcessLookupError:
            pass  # it has ended already
        return self.wait(timeout)

    def wait(self, timeout=120.0):
        try:
            return self.strace.wait(timeout=scaled(timeout))
        finally:
            self.kill()
            shutil.rmtree(self.runtime, ignore_errors=True)

    def kill(self):
        """Ends the program and strace if they still run. A killed strace lets its
        program go on untraced, so the program is killed first."""
        if self.strace.poll() is not None:
            return
        if self.pid is not None:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.strace.kill()
        self.strace.wait()

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")


def run_hakarin(exe, trace, stamp, preload=(), extra_env=None):
    """One run of the headless hakarin at `stamp` under strace: it starts (START), waits
    for input, and SIGTERM ends it (END). Returns (exit status, stderr of the run)."""
    env = fake_clock_env(at=stamp, preload=preload)
    # Never the computer's own logind: the program takes a sleep lock from it.
    env["DBUS_SYSTEM_BUS_ADDRESS"] = "disabled:"
    env.update(extra_env or {})
    run = Traced([exe], trace, env)
    try:
        if not run.wait_until_waiting():
            run.kill()
            raise AssertionError("hakarin did not come to wait for input (exit status %s): "
                                 "%s" % (run.strace.wait(), run.stderr()))
        status = run.stop()
    finally:
        run.kill()
    return status, run.stderr()


def run_to_end(cmd, trace, extra_env=None, timeout=120.0):
    """A program under strace from its start to its end; (exit status, stderr)."""
    run = Traced(cmd, trace, extra_env)
    status = run.wait(timeout)
    return status, run.stderr()
