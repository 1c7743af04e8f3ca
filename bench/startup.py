#!/usr/bin/python3
"""Launch to first paint, and memory after start, of the shipped program of one
or more builds, launched in turn N times each, next to a bare Qt Widgets window
of the same size.

Usage: startup.py [--cpus LIST] [--idle S] [--x] BUILD [BUILD...] N

Each launch gives both figures: the time from launch to the window's first
paint, and the peak resident memory (VmHWM) once the window has been up S
seconds (default 3; 0 reads it at the first paint). --cpus pins every launch
with taskset. Each build needs the benchmark driver (-DMETERHOST_BENCH=ON).

Launches draw on Qt's offscreen platform unless --x is given: then every
launch, the bare window's too, goes to an X server (Xvfb, started here on a
free display, pinned with the launches, no window manager) through Qt's xcb
platform. There a widget is painted only once its window has been mapped and
the server has sent the expose, so the first paint is the window mapped and
drawn once."""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import tempfile
import time


def start_x(cpus):
    """Starts Xvfb on a display it picks itself; returns (process, ":N")."""
    read, write = os.pipe()
    pin = ["taskset", "-c", cpus] if cpus else []
    server = subprocess.Popen(pin + ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten",
                                     "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    if not number:
        server.kill()
        raise SystemExit("startup.py: Xvfb did not start")
    return server, ":" + number


def launch(build, bare, idle, cpus, display=None):
    config = tempfile.mkdtemp(prefix="meter-bench-config-")
    try:
        with open(os.path.join(config, "QRVL_PM4.conf"), "w") as f:
            f.write("[ports]\nCOM1=/dev/null\n")
        out = os.path.join(config, "driver.out")
        platform = {"QT_QPA_PLATFORM": "xcb", "DISPLAY": display} if display else {"QT_QPA_PLATFORM": "offscreen"}
        env = dict(os.environ, XDG_CONFIG_HOME=config, **platform,
                   QT_PLUGIN_PATH=os.path.join(build, "bench/plugins"), QT_QPA_GENERIC_PLUGINS="meterbench",
                   METER_BENCH="out=%s idle=%g" % (out, idle))
        pin = ["taskset", "-c", cpus] if cpus else []
        launched = time.monotonic_ns()
        if bare:
            text = subprocess.run(pin + [os.path.join(build, "bench/bench_idle"), "%g" % idle], capture_output=True,
                                  text=True, env=env, check=True).stdout
        else:
            subprocess.run(pin + [os.path.join(build, "src/app/meterhost")], capture_output=True, env=env, check=True)
            with open(out) as f:
                text = f.read()
    finally:
        shutil.rmtree(config, ignore_errors=True)
    shown = (int(re.search(r"shown_ns=(\d+)", text).group(1)) - launched) / 1e6
    return shown, int(re.search(r"hwm_kb=(\d+)", text).group(1)) / 1024


def summary(values, unit):
    return "median %.1f %s (%.1f-%.1f)" % (statistics.median(values), unit, min(values), max(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cpus", default="")
    parser.add_argument("--idle", type=float, default=3)
    parser.add_argument("--x", action="store_true", help="launch on an X server (Xvfb) instead of offscreen")
    parser.add_argument("builds", nargs="+")
    parser.add_argument("count", type=int)
    args = parser.parse_args()
    runs = {b: [] for b in args.builds}
    bare = []
    server, display = start_x(args.cpus) if args.x else (None, None)
    try:
        for _ in range(args.count):
            for b in args.builds:
                runs[b].append(launch(b, False, args.idle, args.cpus, display))
            bare.append(launch(args.builds[0], True, args.idle, args.cpus, display))
    finally:
        if server:
            server.terminate()
            server.wait()
    print("on %s" % ("X (Xvfb %s, xcb)" % display if display else "Qt's offscreen platform"))
    bareTime = statistics.median(t for t, _ in bare)
    bareMem = statistics.median(m for _, m in bare)
    for name, r in list(runs.items()) + [("bare window", bare)]:
        times, mems = [t for t, _ in r], [m for _, m in r]
        print("%s: first paint %s, %.2f x; VmHWM after %gs %s, %.2f x; %d launches"
              % (name, summary(times, "ms"), statistics.median(times) / bareTime, args.idle, summary(mems, "MiB"),
                 statistics.median(mems) / bareMem, len(r)))


if __name__ == "__main__":
    main()
