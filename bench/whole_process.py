#!/usr/bin/env python3
"""Whole-process figures of hakarin and hakarin-report, for a real month (300 records)
first, each measured side by side with a baseline in one run, printed as one table with
ratios; then the same costs on logs of 300, 10,000, 100,000 and 1,000,000 records, only to
show how they grow:

  start-up    exec to the START record on disk (headless), and exec to the icon in the
              tray (Xvfb with trayer as the tray host), against bench/min_tray, a minimal
              Qt 6 tray program that writes a marker file where hakarin records START;
  idle        CPU ticks and context switches (wake-ups) over IDLE seconds, and resident
              memory, of both programs idling side by side with their icons shown;
              hakarin rewrites its alive note every ALIVE seconds (--alive-interval, so
              that the measure spans several intervals; 300 s when it is used), and the
              figures per interval are given beside (on ext4 the rename that replaces the
              note waits once for the file system to start writing the new note, a
              second context switch within the same wake-up; --programs-in /dev/shm
              shows the program on tmpfs, where it does not);
  one event   one recorded event (record_driver, RecordUsageEvent on the real file system),
              against whole_process_baseline, which reads, writes, flushes and renames the
              same bytes without the core;
  report      the whole `hakarin-report --all` process in each format (output to
              /dev/null): its time and its peak resident memory, against `cat` of the log;
  wine        exec to the START record on disk of hakarin.exe under Wine (a private prefix,
              its server running, an Xvfb display), beside hakarin's own (headless), by the
              same method; with --wine-build (the cross build, scripts/test-windows.sh).

  bench/whole_process.py [--build build-test] [--runs 15] [--idle 30] [--alive 10]
                         [--programs-in DIR] [--parts ...] [--wine-build build-win]
                         [--before OTHER_BUILD]

With --before, the start-up figures of the hakarin of OTHER_BUILD (such as the last
commit's) are measured beside, one run of each program after the other.

The build directory needs hakarin, hakarin-report, tests/record_driver, bench/min_tray and
bench/whole_process_baseline (cmake --build build-test --target hakarin hakarin-report
record_driver min_tray whole_process_baseline).
"""
import argparse
import datetime
import functools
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
    """A program copied into a directory of its own, started from there (through
    `launcher`, such as wine, when one is given)."""

    # Where the programs' directories are made (--programs-in); None: the system's
    # temporary directory.
    parent = None

    def __init__(self, exe, name, marker=None, launcher=()):
        self.dir = tempfile.mkdtemp(prefix="hakarin-bench-", dir=Program.parent)
        self.exe = os.path.join(self.dir, name)
        shutil.copy2(exe, self.exe)
        self.name = name
        self.marker = marker  # file that appears when the program is where START is
        self.launcher = list(launcher)
        self.args = []

    def start(self, env):
        for n in os.listdir(self.dir):
            if n != self.name and not n.startswith("."):
                os.unlink(os.path.join(self.dir, n))
        args = self.launcher + [self.exe] + self.args + \
            ([os.path.join(self.dir, "marker")] if self.marker is None else [])
        return subprocess.Popen(args, cwd="/", env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def started_file(self):
        return os.path.join(self.dir, self.marker or "marker")

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def start_xvfb(options=()):
    """Xvfb on a display number it picks itself, with `options` besides: the process and
    the display's name."""
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp", *options], pass_fds=(w,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    data = b""
    while not data.endswith(b"\n"):
        ready, _, _ = select.select([r], [], [], 30)
        if not ready:
            raise RuntimeError("Xvfb did not start")
        data += os.read(r, 64)
    os.close(r)
    return xvfb, ":" + data.decode().strip()


class Display:
    """Xvfb with trayer as the notification area."""

    def __init__(self):
        self.xvfb, name = start_xvfb()
        self.runtime = tempfile.mkdtemp(prefix="hakarin-bench-xdg-")
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        # No session bus: the icons go the X11 way, into trayer.
        self.env.update(DISPLAY=name, QT_QPA_PLATFORM="xcb",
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


class SessionBus:
    """A session bus of the measurement's own, for the programs' command channel."""

    def __init__(self):
        self.runtime = tempfile.mkdtemp(prefix="hakarin-bench-bus-")
        self.daemon = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address",
             "--address", "unix:path=%s/bus" % self.runtime],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.address = self.daemon.stdout.readline().decode().strip()

    def close(self):
        self.daemon.terminate()
        self.daemon.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)


def add_build_arguments(ap, here):
    """--build (this build) and --before (another measured beside it), as the window and
    show benchmarks take them."""
    ap.add_argument("--build", default=os.path.join(here, "..", "build-dev"))
    ap.add_argument("--before", help="another build measured beside it (such as the last "
                    "commit's)")


def builds_measured(args):
    """(name, build directory) of each build the arguments name, the one before first."""
    builds = [("hakarin", os.path.abspath(args.build))]
    if args.before:
        builds.insert(0, ("hakarin before", os.path.abspath(args.before)))
    return builds


def headless_env():
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    return env


def one_time_to_file(prog):
    t0 = time.monotonic()
    p = prog.start(headless_env())
    wait_for(lambda: os.path.exists(prog.started_file()))
    elapsed = time.monotonic() - t0
    stop(p)
    return elapsed


def one_time_to_icon(prog, display, cls):
    t0 = time.monotonic()
    p = prog.start(display.env)
    wait_for(lambda: display.icon_of(cls), step=0)
    elapsed = time.monotonic() - t0
    stop(p)
    wait_for(lambda: not display.icon_of(cls), step=0.01)
    return elapsed


def alternated(measures, runs):
    """Median milliseconds of each of `measures` (functions of no argument giving seconds),
    run in turn, one run of each after the other, so that a change of the machine's load
    falls on all of them alike."""
    out = [[] for _ in measures]
    for _ in range(runs):
        for times, measure in zip(out, measures):
            times.append(measure())
    return [statistics.median(t) * 1000 for t in out]


def time_to_file(prog, runs):
    return alternated([lambda: one_time_to_file(prog)], runs)[0]


def time_to_icon(prog, display, cls, runs):
    return alternated([lambda: one_time_to_icon(prog, display, cls)], runs)[0]


def wine_start_up(exe, runs):
    """Median milliseconds from exec of `wine hakarin.exe` to START on disk, in a private
    prefix made for it, with its server already running and an Xvfb display."""
    prefix = tempfile.mkdtemp(prefix="hakarin-bench-wine-")
    xvfb, name = start_xvfb()
    env = dict(headless_env(), WINEPREFIX=prefix, WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=", DISPLAY=name)
    prog = Program(exe, "hakarin.exe", marker=datetime.datetime.now().strftime("HK%Y%m.dat"),
                   launcher=["wine"])
    try:
        subprocess.run(["wineboot", "-i"], env=env, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=180)
        # One server for every run, started afresh after the one of wineboot has gone.
        subprocess.run(["wineserver", "-k"], env=env)
        subprocess.run(["wineserver", "-w"], env=env, timeout=60)
        subprocess.run(["wineserver", "-p"], env=env, check=True)
        out = []
        for _ in range(runs + 1):  # the first start loads what the later ones find loaded
            t0 = time.monotonic()
            p = prog.start(env)
            wait_for(lambda: os.path.exists(prog.started_file()))
            out.append(time.monotonic() - t0)
            stop(p)
        return statistics.median(out[1:]) * 1000
    finally:
        subprocess.run(["wineserver", "-k"], env=env)
        xvfb.kill()
        xvfb.wait()
        prog.remove()
        shutil.rmtree(prefix, ignore_errors=True)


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
    log = month_log(records)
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


@functools.lru_cache(maxsize=None)
def month_log(records):
    return b"%d\r\n" % records + b"".join(driver_record(k) for k in range(records))


def process_seconds(args):
    """Seconds of one run of `args`, output to /dev/null."""
    t0 = time.monotonic()
    subprocess.run(args, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    return time.monotonic() - t0


def peak_memory(args):
    """Peak resident memory (MiB) of one run of `args`. GNU time runs it: a child of this
    Python process would count the pages it shares with Python until its exec."""
    out = subprocess.run(["/usr/bin/time", "-f", "%M"] + args, check=True,
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE).stderr
    return int(out.decode().split()[-1]) / 1024


def report_cost(exe, records, fmt, runs):
    """Median milliseconds and the largest peak memory (MiB) of `hakarin-report --all` in
    `fmt` on a month of `records` records; with fmt None, of `cat` of its log."""
    d = tempfile.mkdtemp(prefix="hakarin-bench-")
    try:
        log = os.path.join(d, "HK202603.dat")
        with open(log, "wb") as f:
            f.write(month_log(records))
        with open(os.path.join(d, "HK.ini"), "wb") as f:
            f.write(b"15,2,3,1\r\n")
        args = ["cat", log] if fmt is None else \
            [exe, "--dir", d, "--all", "--format", fmt, "202603"]
        ms = statistics.median(process_seconds(args) for _ in range(runs)) * 1000
        mib = max(peak_memory(args) for _ in range(3))
    finally:
        shutil.rmtree(d, ignore_errors=True)
    return ms, mib


def ratio(a, b):
    if b == 0:
        return "—" if a == 0 else "∞"
    return "%.2f" % (a / b)


REAL_MONTH = 300
SIZES = (300, 10_000, 100_000, 1_000_000)
FORMATS = ("text", "csv", "json")
PARTS = ("start-up", "idle", "event", "report", "wine")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--build", default=os.path.join(here, "..", "build-test"))
    ap.add_argument("--runs", type=int, default=15)
    ap.add_argument("--idle", type=int, default=30)
    ap.add_argument("--alive", type=int, default=10,
                    help="seconds between two rewrites of hakarin's alive note while idle")
    ap.add_argument("--parts", nargs="+", choices=PARTS,
                    default=[p for p in PARTS if p != "wine"])
    ap.add_argument("--wine-build", default=os.path.join(here, "..", "build-win"))
    ap.add_argument("--before", metavar="BUILD",
                    help="with the start-up part: the hakarin of another build (such as the "
                    "last commit's) measured beside, the runs of the three programs in turn")
    ap.add_argument("--programs-in", metavar="DIR",
                    help="where the programs and their logs are put for start-up and idle "
                    "(default: the system's temporary directory); its file system decides "
                    "what a rename costs")
    args = ap.parse_args()
    Program.parent = args.programs_in
    if args.alive < 1 or args.idle < 2 * args.alive:
        sys.exit("--idle must span at least two intervals of --alive")
    b = os.path.abspath(args.build)
    exes = {n: os.path.join(b, p) for n, p in
            [("hakarin", "hakarin"), ("report", "hakarin-report"),
             ("driver", "tests/record_driver"), ("min_tray", "bench/min_tray"),
             ("baseline", "bench/whole_process_baseline")]}
    missing = [p for p in exes.values() if not os.path.exists(p)]
    if missing:
        sys.exit("missing: %s (see --help)" % ", ".join(missing))

    rows = []
    if "start-up" in args.parts or "idle" in args.parts:
        # START goes into the log of the month the clock reads now.
        month = datetime.datetime.now().strftime("HK%Y%m.dat")
        hakarin = Program(exes["hakarin"], "hakarin", marker=month)
        minimal = Program(exes["min_tray"], "min_tray")
        display = Display()
        try:
            if "start-up" in args.parts and args.before:
                print("start-up, before and after, in turn ...", file=sys.stderr)
                before = Program(os.path.join(os.path.abspath(args.before), "hakarin"), "hakarin",
                                 marker=month)
                try:
                    files = alternated([lambda: one_time_to_file(before),
                                        lambda: one_time_to_file(hakarin),
                                        lambda: one_time_to_file(minimal)], args.runs)
                    icons = alternated([lambda: one_time_to_icon(before, display, "hakarin"),
                                        lambda: one_time_to_icon(hakarin, display, "hakarin"),
                                        lambda: one_time_to_icon(minimal, display, "min_tray")],
                                       args.runs)
                finally:
                    before.remove()
                print("| start-up (ms, medians of %d runs in turn) | hakarin before | hakarin | "
                      "min_tray | before / min_tray | hakarin / min_tray |\n"
                      "|---|---:|---:|---:|---:|---:|" % args.runs)
                for name, (b_, h, m) in (("exec to START on disk (headless)", files),
                                         ("exec to icon in the tray (Xvfb + trayer)", icons)):
                    print("| %s | %.1f | %.1f | %.1f | %s | %s |"
                          % (name, b_, h, m, ratio(b_, m), ratio(h, m)))
                print()
            elif "start-up" in args.parts:
                print("start-up, headless ...", file=sys.stderr)
                h, m = time_to_file(hakarin, args.runs), time_to_file(minimal, args.runs)
                rows.append(("start-up: exec to START on disk (ms, headless)", h, m, "%.1f"))
                print("start-up, tray ...", file=sys.stderr)
                h, m = (time_to_icon(hakarin, display, "hakarin", args.runs),
                        time_to_icon(minimal, display, "min_tray", args.runs))
                rows.append(("start-up: exec to icon in the tray (ms, Xvfb + trayer)", h, m,
                             "%.1f"))
            if "idle" in args.parts:
                print("idle, %d s ..." % args.idle, file=sys.stderr)
                hakarin.args = ["--alive-interval", str(args.alive)]
                (ht, hs, hr), (mt, ms, mr) = idle_cost(
                    [(hakarin, "hakarin"), (minimal, "min_tray")], display, args.idle)
                hakarin.args = []
                intervals = args.idle / args.alive
                rows.append(("idle %d s: CPU ticks (1/%d s)" % (args.idle, TICKS_PER_SECOND),
                             ht, mt, "%d"))
                rows.append(("idle %d s: context switches (wake-ups)" % args.idle, hs, ms, "%d"))
                rows.append(("idle: CPU ticks per alive-note interval (%d s)" % args.alive,
                             ht / intervals, mt / intervals, "%.2f"))
                rows.append(("idle: context switches per alive-note interval (%d s)"
                             % args.alive, hs / intervals, ms / intervals, "%.2f"))
                rows.append(("idle: resident memory (MiB)", hr, mr, "%.1f"))
        finally:
            display.close()
            hakarin.remove()
            minimal.remove()

    # Every size in turn; the real month's figures go into the first table as well.
    series = {}
    for n in SIZES:
        if "event" in args.parts:
            print("one event on %d records ..." % n, file=sys.stderr)
            series[n, "event"] = (event_cost(exes["driver"], n), event_cost(exes["baseline"], n))
        if "report" in args.parts:
            print("hakarin-report on %d records ..." % n, file=sys.stderr)
            series[n, "cat"] = report_cost(None, n, None, args.runs)
            for fmt in FORMATS:
                series[n, fmt] = report_cost(exes["report"], n, fmt, args.runs)
    if "event" in args.parts:
        h, base = series[REAL_MONTH, "event"]
        rows.append(("one event on a log of %d records (ms)" % REAL_MONTH, h, base, "%.2f"))
    if "report" in args.parts:
        cat_ms, cat_mib = series[REAL_MONTH, "cat"]
        for fmt in FORMATS:
            ms, mib = series[REAL_MONTH, fmt]
            rows.append(("hakarin-report --all, %s, %d records: time (ms)" % (fmt, REAL_MONTH),
                         ms, cat_ms, "%.1f"))
            rows.append(("hakarin-report --all, %s, %d records: peak memory (MiB)"
                         % (fmt, REAL_MONTH), mib, cat_mib, "%.1f"))

    if "wine" in args.parts:
        print("start-up of hakarin.exe under Wine ...", file=sys.stderr)
        wine = wine_start_up(os.path.join(os.path.abspath(args.wine_build), "hakarin.exe"),
                             args.runs)
        linux = Program(exes["hakarin"], "hakarin",
                        marker=datetime.datetime.now().strftime("HK%Y%m.dat"))
        try:
            native = time_to_file(linux, args.runs)
        finally:
            linux.remove()
        print("| start-up: exec to START on disk (ms) | hakarin (Linux, headless) | "
              "hakarin.exe (Wine, Xvfb) |\n|---|---:|---:|\n| median of %d runs | %.1f | %.1f |\n"
              % (args.runs, native, wine))
        if args.parts == ["wine"]:
            return

    print("| measure | hakarin | baseline | ratio |")
    print("|---|---:|---:|---:|")
    for name, h, base, fmt in rows:
        print("| %s | %s | %s | %s |" % (name, fmt % h, fmt % base, ratio(h, base)))
    print("\nbaseline: bench/min_tray for start-up and idle, bench/whole_process_baseline "
          "for one event, cat of the log for the report; medians of %d runs and of 63 events"
          % args.runs)

    if "event" in args.parts or "report" in args.parts:
        columns = []
        if "event" in args.parts:
            columns += [("one event (ms)", lambda n: "%.2f" % series[n, "event"][0]),
                        ("baseline (ms)", lambda n: "%.2f" % series[n, "event"][1])]
        if "report" in args.parts:
            for fmt in FORMATS:
                columns.append(("report %s: ms / MiB" % fmt,
                                lambda n, f=fmt: "%.1f / %.1f" % series[n, f]))
        print("\n| records | %s |" % " | ".join(c[0] for c in columns))
        print("|---:|%s" % ("---:|" * len(columns)))
        for n in SIZES:
            print("| %s | %s |" % (format(n, ","), " | ".join(c[1](n) for c in columns)))


if __name__ == "__main__":
    main()
