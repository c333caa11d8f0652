#!/usr/bin/env python3
"""How long `hakarin --show report` takes to open the report window when the running
instance was sent SIGTERM just before, against the same command with no instance running
(a cold start), each build given measured in the same run, one run of each in turn:

  exec of `--show report` to the report window mapped, on Xvfb with trayer and a session
  bus: (a) SIGTERM to the running instance, then at once `--show report`; (b) with no
  instance running. Medians of RUNS, and the slowest run.

  bench/show_after_stop.py [--build build-dev] [--before OTHER_BUILD] [--runs 15]
"""
import argparse
import os
import signal
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import whole_process as wp  # noqa: E402
import window_memory as wm  # noqa: E402

TITLE = "時間情報表示"


def one(prog, display, env, after_stop):
    """Seconds from exec of `--show report` to its window, and the processes left."""
    first = None
    if after_stop:
        first = subprocess.Popen([prog.exe], env=env, cwd="/", stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wp.wait_for(lambda: display.icon_of("hakarin"), step=0.005)
        first.send_signal(signal.SIGTERM)
    t0 = time.monotonic()
    later = subprocess.Popen([prog.exe, "--show", "report"], env=env, cwd="/",
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    try:
        wp.wait_for(lambda: wm.top_level(display, TITLE) or later.poll() is not None,
                    timeout=15, step=0.002)
        shown = wm.top_level(display, TITLE)
        elapsed = time.monotonic() - t0 if shown else float("inf")
    finally:
        for p in (later, first):
            if p is not None:
                wp.stop(p)
        wp.wait_for(lambda: not wm.top_level(display, TITLE), step=0.01)
    return elapsed


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    wp.add_build_arguments(ap, here)
    ap.add_argument("--runs", type=int, default=15)
    args = ap.parse_args()
    builds = wp.builds_measured(args)

    display = wp.Display()
    bus = wp.SessionBus()
    env = dict(display.env, DBUS_SESSION_BUS_ADDRESS=bus.address)
    progs = [(name, wp.Program(os.path.join(b, "hakarin"), "hakarin", marker="unused"))
             for name, b in builds]
    try:
        times = {(name, stop): [] for name, _ in progs for stop in (True, False)}
        for _ in range(args.runs):
            for name, prog in progs:
                for stop in (True, False):
                    times[name, stop].append(one(prog, display, env, stop))
        print("| `--show report` to its window (ms) | median after SIGTERM | slowest after "
              "SIGTERM | median, none running |\n|---|---:|---:|---:|")
        for name, _ in progs:
            a, c = times[name, True], times[name, False]
            fmt = lambda v: "none" if v == float("inf") else "%.0f" % (v * 1000)  # noqa: E731
            print("| %s | %s | %s | %s |" % (name, fmt(statistics.median(a)), fmt(max(a)),
                                            fmt(statistics.median(c))))
        if os.environ.get("HAKARIN_BENCH_ALL"):
            print({k: [round(v * 1000) for v in t] for k, t in times.items()})
        print("\n(%d runs of each, in turn; \"none\": the window did not open within 15 s)"
              % args.runs)
    finally:
        for _, prog in progs:
            prog.remove()
        bus.close()
        display.close()


if __name__ == "__main__":
    main()
