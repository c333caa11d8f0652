#!/usr/bin/env python3
"""Resident memory of hakarin idling in the tray before and after its windows have been
opened and closed, each build given measured in the same run, beside bench/min_tray's:

  VmRSS idle with the icon shown; after the first opening and closing of each window
  (report, days, options, about, one after the other); after CYCLES openings and closings
  of each; and again after SETTLE seconds of idling; and the median time of one opening
  and closing (exec of the later start to the window closed). A window is opened by
  `hakarin --show WORD` (a later start handing the command over the session bus) and
  closed as a window manager closes it (WM_DELETE_WINDOW), on Xvfb with trayer.

  bench/window_memory.py [--build build-dev] [--before OTHER_BUILD] [--cycles 200]
"""
import argparse
import ctypes
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import whole_process as wp  # noqa: E402

WINDOWS = (("report", "時間情報表示"), ("days", "日ごとの使用時間"), ("options", "オプション"),
           ("about", "ＨＫＲについて"))


class XClient:
    """Just enough of Xlib to find a top-level window by its name and ask it to close."""

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                      ctypes.c_long, ctypes.c_void_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.d = self.x.XOpenDisplay(display.encode())
        if not self.d:
            raise RuntimeError("cannot open the display")
        self.protocols = self.x.XInternAtom(self.d, b"WM_PROTOCOLS", 0)
        self.delete = self.x.XInternAtom(self.d, b"WM_DELETE_WINDOW", 0)

    def close_window(self, wid):
        # XClientMessageEvent: type, serial, send_event, display, window, message_type,
        # format, then five longs.
        ev = (ctypes.c_long * 24)()
        ev[0] = 33  # ClientMessage
        ev[4] = wid
        ev[5] = self.protocols
        ev[6] = 32
        ev[7] = self.delete
        ev[8] = 0  # CurrentTime
        self.x.XSendEvent(self.d, wid, 0, 0, ctypes.byref(ev))
        self.x.XFlush(self.d)

    def close(self):
        self.x.XCloseDisplay(self.d)


def top_level(display, title):
    out = subprocess.run(["xwininfo", "-root", "-children"], env=display.env,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode()
    for line in out.splitlines():
        if '"%s"' % title in line:
            wid = int(line.split()[0], 16)
            mapped = subprocess.run(["xwininfo", "-id", hex(wid)], env=display.env,
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            if b"IsViewable" in mapped.stdout:
                return wid
    return None


def rss(pid, field="VmRSS"):
    with open("/proc/%d/status" % pid) as f:
        return next(int(l.split()[1]) for l in f if l.startswith(field + ":")) / 1024


def show_parts(pid, when):
    if os.environ.get("HAKARIN_BENCH_PARTS"):
        print("  %s: %s" % (when, ", ".join("%s %.1f" % (k, rss(pid, k)) for k in
                                          ("RssAnon", "RssFile", "RssShmem"))), file=sys.stderr)


def open_and_close(prog, display, x, env, word, title):
    subprocess.run([prog.exe, "--show", word], env=env, check=True, cwd="/",
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wid = wp.wait_for(lambda: top_level(display, title), step=0.005)
    x.close_window(wid)
    wp.wait_for(lambda: not top_level(display, title), step=0.005)


def measure(exe, display, bus_env, cycles, settle):
    prog = wp.Program(exe, "hakarin", marker="unused")
    x = XClient(display.env["DISPLAY"])
    env = dict(display.env, **bus_env)
    p = subprocess.Popen([prog.exe], env=env, cwd="/", stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wp.wait_for(lambda: display.icon_of("hakarin"), step=0.05)
        time.sleep(settle)
        before = rss(p.pid)
        show_parts(p.pid, "before")
        for word, title in WINDOWS:
            open_and_close(prog, display, x, env, word, title)
        time.sleep(settle)
        first = rss(p.pid)
        show_parts(p.pid, "first")
        times = []
        for _ in range(cycles - 1):
            for word, title in WINDOWS:
                t0 = time.monotonic()
                open_and_close(prog, display, x, env, word, title)
                times.append(time.monotonic() - t0)
        time.sleep(settle)
        after = rss(p.pid)
        show_parts(p.pid, "after")
        time.sleep(settle)
        idle = rss(p.pid)
        return before, first, after, idle, statistics.median(times) * 1000 if times else 0
    finally:
        wp.stop(p)
        x.close()
        prog.remove()


def min_tray_rss(exe, display, settle):
    prog = wp.Program(exe, "min_tray")
    p = prog.start(display.env)
    try:
        wp.wait_for(lambda: display.icon_of("min_tray"), step=0.05)
        time.sleep(settle)
        return rss(p.pid)
    finally:
        wp.stop(p)
        prog.remove()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    wp.add_build_arguments(ap, here)
    ap.add_argument("--cycles", type=int, default=200)
    ap.add_argument("--settle", type=float, default=3.0)
    args = ap.parse_args()
    builds = wp.builds_measured(args)

    display = wp.Display()
    bus = wp.SessionBus()
    address = bus.address
    try:
        rows = []
        # The builds in turn, then again in the other order: each figure the median of two.
        order = builds + builds[::-1]
        results = {name: [] for name, _ in builds}
        for name, b in order:
            print("%s: %d cycles ..." % (name, args.cycles), file=sys.stderr)
            results[name].append(measure(os.path.join(b, "hakarin"), display,
                                         {"DBUS_SESSION_BUS_ADDRESS": address},
                                         args.cycles, args.settle))
        base = min_tray_rss(os.path.join(builds[-1][1], "bench", "min_tray"), display,
                            args.settle)
        for name, _ in builds:
            runs = results[name]
            rows.append((name,) + tuple(sorted(r[i] for r in runs)[len(runs) // 2]
                                        for i in range(5)))
        print("| VmRSS (MiB) | idle, before any window | after the first of each | "
              "after %d of each | idle %g s later | one opening and closing (ms) |"
              % (args.cycles, args.settle))
        print("|---|---:|---:|---:|---:|---:|")
        for name, *v in rows:
            print("| %s | %s |" % (name, " | ".join("%.1f" % x for x in v)))
        print("| min_tray (idle) | %.1f | | | | |" % base)
    finally:
        bus.close()
        display.close()


if __name__ == "__main__":
    main()
