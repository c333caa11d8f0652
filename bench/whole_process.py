#!/usr/bin/env python3
"""Whole-process figures of hakarin, each measured side by side with a baseline in one run,
printed as one table with ratios:

  start-up    exec to the START record on disk (headless), and exec to the icon in the
              tray (Xvfb with trayer as the tray host), against bench/min_tray, a minimal
              Qt 6 tray program that writes a marker file where hakarin records START;
  idle        CPU ticks and context switches (wake-ups) over IDLE seconds, and resident
              memory, of both programs idling side by side with their icons shown;
  one event   one recorded event (record_driver, RecordUsageEvent on the real file system)
              on logs of 200 and 100,000 records, against whole_process_baseline, which
              reads, writes, flushes and renames the same bytes without the core.

  bench/whole_process.py [--build build-test] [--runs 15] [--idle 30]

The build directory needs hakarin, tests/record_driver, bench/min_tray and
bench/whole_process_baseline (cmake --build build-test --target hakarin record_driver
min_tray whole_process_baseline).
"""
import argparse
import datetime
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")
MARCH_2026 = datetime.datetime(2026, 3, 1)
TREE_LINE = re.compile(r'^\s*(0x[0-9a-f]+) (?:".*?"|\(has no name\)): '
                       r'\((?:"([^"]*)" "[^"]*")?\)\s+(\d+)x(\d+)')


def wait_for(pred, timeout=30.0, step=0.0002):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = pred()
        if value:
            return value
        time.sleep(step)
    raise RuntimeError("timed out waiting")


def stop(p):
    if p.poll() is None:
        p.send_signal(signal.SIGTERM)
        try:
            p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


class Program:
    """A program copied into a directory of its own, started from there."""

    def __init__(self, exe, name, marker=None):
        self.dir = tempfile.mkdtemp(prefix="hakarin-bench-")
        self.exe = os.path.join(self.dir, name)
        shutil.copy2(exe, self.exe)
        self.name = name
        self.marker = marker  # file that appears when the program is where START is

    def start(self, env):
        for n in os.listdir(self.dir):
            if n != self.name and not n.startswith("."):
                os.unlink(os.path.join(self.dir, n))
        args = [self.exe] + ([os.path.join(self.dir, "marker")] if self.marker is None else [])
        return subprocess.Popen(args, cwd="/", env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def started_file(self):
        return os.path.join(self.dir, self.marker or "marker")

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)


class Display:
    """Xvfb with trayer as the notification area."""

    def __init__(self):
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0",
                                      "1024x768x24", "-nolisten", "tcp"], pass_fds=(w,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        data = b""
        while not data.endswith(b"\n"):
            ready, _, _ = select.select([r], [], [], 30)
            if not ready:
                raise RuntimeError("Xvfb did not start")
            data += os.read(r, 64)
        os.close(r)
        self.runtime = tempfile.mkdtemp(prefix="hakarin-bench-xdg-")
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        # No session bus: the icons go the X11 way, into trayer.
        self.env.update(DISPLAY=":" + data.decode().strip(), QT_QPA_PLATFORM="xcb",
                        XDG_RUNTIME_DIR=self.runtime,
                        DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent")
        for _ in range(3):
            self.trayer = subprocess.Popen(
                ["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                 "--height", "32", "--SetDockType", "true"], env=self.env,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                self.panel = wait_for(self.find_panel, timeout=10, step=0.05)
                return
            except RuntimeError:
                self.trayer.kill()
                self.trayer.wait()
        raise RuntimeError("trayer did not come up")

    def tree(self, wid):
        out = subprocess.run(["xwininfo", "-tree"] + (["-root"] if wid is None else ["-id", wid]),
                             env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        return [m for m in map(TREE_LINE.match, out.stdout.decode(errors="replace").splitlines())
                if m]

    def find_panel(self):
        return next((m.group(1) for m in self.tree(None) if m.group(2) == "panel"), None)

    def icon_of(self, cls):
        return any(m.group(2) == cls and int(m.group(3)) > 4 for m in self.tree(self.panel))

    def close(self):
        for p in (self.trayer, self.xvfb):
            p.kill()
            p.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)


def headless_env():
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    return env


def time_to_file(prog, runs):
    out = []
    for _ in range(runs):
        t0 = time.monotonic()
        p = prog.start(headless_env())
        wait_for(lambda: os.path.exists(prog.started_file()))
        out.append(time.monotonic() - t0)
        stop(p)
    return statistics.median(out) * 1000


def time_to_icon(prog, display, cls, runs):
    out = []
    for _ in range(runs):
        t0 = time.monotonic()
        p = prog.start(display.env)
        wait_for(lambda: display.icon_of(cls), step=0)
        out.append(time.monotonic() - t0)
        stop(p)
        wait_for(lambda: not display.icon_of(cls), step=0.01)
    return statistics.median(out) * 1000


def proc_cost(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])  # utime, stime
    switches = 0
    for tid in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
            for line in f:
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    switches += int(line.split()[1])
    with open("/proc/%d/status" % pid) as f:
        rss = next(int(l.split()[1]) for l in f if l.startswith("VmRSS:"))
    return ticks, switches, rss


def idle_cost(progs, display, seconds):
    procs = []
    for prog, cls in progs:
        procs.append(prog.start(display.env))
        wait_for(lambda: display.icon_of(cls), step=0.05)
    time.sleep(3)  # let start-up work settle
    before = [proc_cost(p.pid) for p in procs]
    time.sleep(seconds)
    after = [proc_cost(p.pid) for p in procs]
    for p in procs:
        stop(p)
    return [(a[0] - b[0], a[1] - b[1], a[2] / 1024) for a, b in zip(after, before)]


def driver_record(k):
    stamp = MARCH_2026 + datetime.timedelta(seconds=k)
    return b'"%s",%d,"%s",%d\r\n' % (stamp.strftime("%Y/%m/%d").encode(),
                                     stamp.isoweekday() % 7 + 1,
                                     stamp.strftime("%H:%M:%S").encode(), 1 if k % 2 == 0 else 2)


def event_cost(exe, records, events=21, rounds=3):
    """Median milliseconds of one recorded event on a log of `records` records."""
    log = b"%d\r\n" % records + b"".join(driver_record(k) for k in range(records))
    times = []
    for _ in range(rounds):
        d = tempfile.mkdtemp(prefix="hakarin-bench-")
        try:
            with open(os.path.join(d, "HK202603.dat"), "wb") as f:
                f.write(log)
            out = subprocess.run([exe, d, str(records), str(events)], check=True,
                                 stdout=subprocess.PIPE).stdout.decode()
            times += [int(line.split()[1]) / 1e6 for line in out.splitlines()]
            with open(os.path.join(d, "HK202603.dat"), "rb") as f:
                data = f.read()
            assert data == b"%d\r\n" % (records + events) + log[log.index(b"\n") + 1:] + \
                b"".join(driver_record(k) for k in range(records, records + events)), exe
        finally:
            shutil.rmtree(d, ignore_errors=True)
    return statistics.median(times)


def ratio(a, b):
    if b == 0:
        return "—" if a == 0 else "∞"
    return "%.2f" % (a / b)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--build", default=os.path.join(here, "..", "build-test"))
    ap.add_argument("--runs", type=int, default=15)
    ap.add_argument("--idle", type=int, default=30)
    args = ap.parse_args()
    b = os.path.abspath(args.build)
    exes = {n: os.path.join(b, p) for n, p in
            [("hakarin", "hakarin"), ("driver", "tests/record_driver"),
             ("min_tray", "bench/min_tray"), ("baseline", "bench/whole_process_baseline")]}
    missing = [p for p in exes.values() if not os.path.exists(p)]
    if missing:
        sys.exit("missing: %s (see --help)" % ", ".join(missing))

    # START goes into the log of the month the clock reads now.
    month = datetime.datetime.now().strftime("HK%Y%m.dat")
    hakarin = Program(exes["hakarin"], "hakarin", marker=month)
    minimal = Program(exes["min_tray"], "min_tray")
    rows = []
    display = Display()
    try:
        print("start-up, headless ...", file=sys.stderr)
        h, m = time_to_file(hakarin, args.runs), time_to_file(minimal, args.runs)
        rows.append(("start-up: exec to START on disk (ms, headless)", h, m, "%.1f"))
        print("start-up, tray ...", file=sys.stderr)
        h, m = (time_to_icon(hakarin, display, "hakarin", args.runs),
                time_to_icon(minimal, display, "min_tray", args.runs))
        rows.append(("start-up: exec to icon in the tray (ms, Xvfb + trayer)", h, m, "%.1f"))
        print("idle, %d s ..." % args.idle, file=sys.stderr)
        (ht, hs, hr), (mt, ms, mr) = idle_cost([(hakarin, "hakarin"), (minimal, "min_tray")],
                                               display, args.idle)
        rows.append(("idle %d s: CPU ticks (1/%d s)" % (args.idle, TICKS_PER_SECOND), ht, mt, "%d"))
        rows.append(("idle %d s: context switches (wake-ups)" % args.idle, hs, ms, "%d"))
        rows.append(("idle: resident memory (MiB)", hr, mr, "%.1f"))
    finally:
        display.close()
        hakarin.remove()
        minimal.remove()
    for n in (200, 100_000):
        print("one event on %d records ..." % n, file=sys.stderr)
        rows.append(("one event on a log of %s records (ms)" % format(n, ","),
                     event_cost(exes["driver"], n), event_cost(exes["baseline"], n), "%.2f"))

    print("| measure | hakarin | baseline | ratio |")
    print("|---|---:|---:|---:|")
    for name, h, base, fmt in rows:
        print("| %s | %s | %s | %s |" % (name, fmt % h, fmt % base, ratio(h, base)))
    print("\nbaseline: bench/min_tray for start-up and idle, bench/whole_process_baseline "
          "for one event; medians of %d start-ups and of 63 events" % args.runs)


if __name__ == "__main__":
    main()
