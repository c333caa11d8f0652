#!/usr/bin/env python3
"""`hakarin --show days` to the first painted frame of 日ごとの使用時間, on a real month
(300 records in the log of the current month): for each run a fresh copy of the program
and its log, started on an Xvfb display of its own (black root, no window manager, no
session bus) by bench/first_frame, which gives the time to the window being viewable and
to its first frame with anything painted. Prints the medians and the largest of RUNS runs.

  bench/first_frame.py [--build build-dev] [--runs 15] [--records 300] [--cold-fonts]

The build directory needs hakarin and bench/first_frame (cmake --build DIR --target
hakarin first_frame).
"""
import argparse
import datetime
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from whole_process import month_log, start_xvfb, stop  # noqa: E402

TITLE = "日ごとの使用時間"


# With --cold-fonts: fontconfig with the system's fonts and rules but a cache of its own,
# empty at each run, as after the fonts were installed or changed.
COLD_FONTS = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <include ignore_missing="yes">/etc/fonts/conf.d</include>
  <cachedir>%s</cachedir>
</fontconfig>
"""


def one_run(exe, watcher, display, records, cold_fonts):
    directory = tempfile.mkdtemp(prefix="hakarin-first-frame-")
    try:
        program = os.path.join(directory, "hakarin")
        shutil.copy2(exe, program)
        with open(os.path.join(directory, datetime.datetime.now().strftime("HK%Y%m.dat")),
                  "wb") as f:
            f.write(month_log(records))
        env = {k: v for k, v in os.environ.items()
               if k not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb", DBUS_SESSION_BUS_ADDRESS="disabled:")
        if cold_fonts:
            conf = os.path.join(directory, "fonts.conf")
            with open(conf, "w") as f:
                f.write(COLD_FONTS % os.path.join(directory, "font-cache"))
            env["FONTCONFIG_FILE"] = conf
        out = subprocess.run([watcher, TITLE, "--", program, "--show", "days"], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        if out.returncode != 0:
            raise RuntimeError(out.stderr.decode(errors="replace"))
        pid, mapped, painted = out.stdout.split()
        try:
            os.kill(int(pid), signal.SIGTERM)
            os.waitpid(int(pid), 0)
        except (ProcessLookupError, ChildProcessError):
            pass
        return float(mapped), float(painted)
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--build", default=os.path.join(here, "..", "build-dev"))
    ap.add_argument("--runs", type=int, default=15)
    ap.add_argument("--records", type=int, default=300)
    ap.add_argument("--cold-fonts", action="store_true",
                    help="give fontconfig an empty cache at each run")
    args = ap.parse_args()
    b = os.path.abspath(args.build)
    exe, watcher = os.path.join(b, "hakarin"), os.path.join(b, "bench", "first_frame")
    for p in (exe, watcher):
        if not os.path.exists(p):
            sys.exit("missing: %s (see --help)" % p)
    xvfb, display = start_xvfb(["-br"])
    try:
        runs = [one_run(exe, watcher, display, args.records, args.cold_fonts)
                for _ in range(args.runs)]
    finally:
        stop(xvfb)
    mapped = [m for m, _ in runs]
    painted = [p for _, p in runs]
    gaps = [p - m for m, p in runs]
    print("| `hakarin --show days`, %d records (ms) | median | largest |" % args.records)
    print("|---|---:|---:|")
    print("| exec to the window viewable | %.1f | %.1f |" % (statistics.median(mapped), max(mapped)))
    print("| exec to its first painted frame | %.1f | %.1f |"
          % (statistics.median(painted), max(painted)))
    print("| viewable but unpainted | %.1f | %.1f |" % (statistics.median(gaps), max(gaps)))
    print("\n%d runs, Xvfb without a window manager%s"
          % (args.runs, ", fontconfig's cache empty at each start" if args.cold_fonts else ""))


if __name__ == "__main__":
    main()
