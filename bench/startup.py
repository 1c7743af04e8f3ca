#!/usr/bin/python3
"""Launch to first paint of the shipped program of one or more builds, launched
in turn N times each, next to a bare Qt Widgets window of the same size.

Usage: startup.py BUILD [BUILD...] N

Each build needs the benchmark driver (-DMETERHOST_BENCH=ON); without a refresh
period the driver only waits for the window's first paint and closes it."""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time


def launch(build, bare):
    config = tempfile.mkdtemp(prefix="meter-bench-config-")
    with open(os.path.join(config, "QRVL_PM4.conf"), "w") as f:
        f.write("[ports]\nCOM1=/dev/null\n")
    out = os.path.join(config, "driver.out")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=config,
               QT_PLUGIN_PATH=os.path.join(build, "bench/plugins"), QT_QPA_GENERIC_PLUGINS="meterbench",
               METER_BENCH="out=" + out)
    launched = time.monotonic_ns()
    if bare:
        text = subprocess.run([os.path.join(build, "bench/bench_idle"), "0"], capture_output=True, text=True,
                              env=env, check=True).stdout
    else:
        subprocess.run([os.path.join(build, "src/app/meterhost")], capture_output=True, env=env, check=True)
        with open(out) as f:
            text = f.read()
    return (int(re.search(r"shown_ns=(\d+)", text).group(1)) - launched) / 1e6


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    builds, count = sys.argv[1:-1], int(sys.argv[-1])
    times = {b: [] for b in builds}
    bare = []
    for _ in range(count):
        for b in builds:
            times[b].append(launch(b, False))
        bare.append(launch(builds[0], True))
    for name, t in list(times.items()) + [("bare window", bare)]:
        print("%s: median %.0f ms (%.0f-%.0f), %d launches" % (name, statistics.median(t), min(t), max(t), len(t)))


if __name__ == "__main__":
    main()
