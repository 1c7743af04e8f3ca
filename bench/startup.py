#!/usr/bin/python3
"""Launch to first paint, and memory after start, of the shipped program of one
or more builds, launched in turn N times each, next to a bare Qt Widgets window
of the same size.

Usage: startup.py [--cpus LIST] [--idle S] BUILD [BUILD...] N

Each launch gives both figures: the time from launch to the window's first
paint, and the peak resident memory (VmHWM) once the window has been up S
seconds (default 3; 0 reads it at the first paint). --cpus pins every launch
with taskset. Each build needs the benchmark driver (-DMETERHOST_BENCH=ON)."""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import tempfile
import time


def launch(build, bare, idle, cpus):
    config = tempfile.mkdtemp(prefix="meter-bench-config-")
    try:
        with open(os.path.join(config, "QRVL_PM4.conf"), "w") as f:
            f.write("[ports]\nCOM1=/dev/null\n")
        out = os.path.join(config, "driver.out")
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=config,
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
    parser.add_argument("builds", nargs="+")
    parser.add_argument("count", type=int)
    args = parser.parse_args()
    runs = {b: [] for b in args.builds}
    bare = []
    for _ in range(args.count):
        for b in args.builds:
            runs[b].append(launch(b, False, args.idle, args.cpus))
        bare.append(launch(args.builds[0], True, args.idle, args.cpus))
    bareTime = statistics.median(t for t, _ in bare)
    bareMem = statistics.median(m for _, m in bare)
    for name, r in list(runs.items()) + [("bare window", bare)]:
        times, mems = [t for t, _ in r], [m for _, m in r]
        print("%s: first paint %s, %.2f x; VmHWM after %gs %s, %.2f x; %d launches"
              % (name, summary(times, "ms"), statistics.median(times) / bareTime, args.idle, summary(mems, "MiB"),
                 statistics.median(mems) / bareMem, len(r)))


if __name__ == "__main__":
    main()
