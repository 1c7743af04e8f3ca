#!/usr/bin/python3
"""Memory of the whole shipped program at its shortest period with the trend
window (24小时), the traffic monitor and the measurement log on, the trend's
history full, next to its stated bound.

Usage: memorybound.py --build DIR [--minutes M] [--prefill N] [--baud B]
                      [--interval S] [--cpus LIST] [--sim-cpus LIST] [--bound-mib X]
                      [--without trend,monitor,log]

The benchmark driver first fills the history with N readings (default the
bound, 1,638,400) through the trend's own entry for a table, then opens the
trend window and the monitor, ticks the log, connects to meter-sim and reads
at the shortest period for M minutes (default 10). VmRSS and VmHWM are read
from /proc every S seconds (default 30); the growth is VmRSS's least-squares
slope over the live minutes after the first. Exit code 1 when VmHWM passed
the bound."""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import run as bench  # bench/run.py: the simulated meter, pinning

# The program's stated bound (README, "Memory"): the history's 64 MB and the
# rest of the program, the windows and the log's buffers, within 128 MiB.
BOUND_MIB = 128


def status_kb(pid):
    values = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(("VmRSS:", "VmHWM:")):
                values[line.split(":")[0]] = int(line.split()[1])
    return values


def slope(points):
    """Least-squares slope of (x, y) points."""
    mx = statistics.mean(x for x, _ in points)
    my = statistics.mean(y for _, y in points)
    sxx = sum((x - mx) ** 2 for x, _ in points)
    return sum((x - mx) * (y - my) for x, y in points) / sxx if sxx else 0.0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--minutes", type=float, default=10)
    parser.add_argument("--prefill", type=int, default=1638400)
    parser.add_argument("--baud", default="115200")
    parser.add_argument("--interval", type=float, default=30)
    parser.add_argument("--cpus", default="")
    parser.add_argument("--sim-cpus", default="")
    parser.add_argument("--bound-mib", type=float, default=BOUND_MIB)
    parser.add_argument("--without", default="", help="comma-separated of trend,monitor,log: to tell what grows")
    args = parser.parse_args()
    bench.args = argparse.Namespace(cpus=args.cpus, sim_cpus=args.sim_cpus)
    bench.BIN.update(sim=os.path.join(args.build, "tools/meter-sim/meter-sim"))
    seconds = int(args.minutes * 60)

    sim, device = bench.start_sim("--baud", args.baud)
    config = tempfile.mkdtemp(prefix="meter-bench-config-")
    try:
        logs = os.path.join(config, "logs")
        os.mkdir(logs)
        with open(os.path.join(config, "QRVL_PM4.conf"), "w") as f:
            f.write("logFolder=%s\n[ports]\nCOM1=%s\n" % (logs, device))
        out = os.path.join(config, "driver.out")
        options = {"baud": args.baud, "period": "0.001", "seconds": seconds, "warmup": 2, "log": 1,
                   "trend": "24小时", "monitor": 1, "prefill": args.prefill, "out": out}
        for name in filter(None, args.without.split(",")):
            del options[name]
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=config,
                   QT_PLUGIN_PATH=os.path.join(args.build, "bench/plugins"), QT_QPA_GENERIC_PLUGINS="meterbench",
                   METER_BENCH=" ".join("%s=%s" % kv for kv in options.items()))
        launched = time.monotonic()
        program = subprocess.Popen(bench.pinned([os.path.join(args.build, "src/app/meterhost")]), env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        samples = []
        while program.poll() is None:
            try:
                samples.append((time.monotonic() - launched, status_kb(program.pid)))
            except (FileNotFoundError, ProcessLookupError):
                break
            try:
                program.wait(args.interval)
            except subprocess.TimeoutExpired:
                pass
        if program.returncode != 0:
            sys.exit("meterhost failed (%s)" % program.returncode)
        with open(out) as f:
            result = bench.fields(f.read())
        log_bytes = sum(os.path.getsize(os.path.join(logs, n)) for n in os.listdir(logs))
    finally:
        bench.stop(sim)
        shutil.rmtree(config, ignore_errors=True)

    print("prefill %d readings, then %d s at period 0.001 and %s baud; trend (24小时), monitor and log on%s"
          % (args.prefill, seconds, args.baud, " but " + args.without if args.without else ""))
    print("  %8s %10s %10s" % ("s", "VmRSS MiB", "VmHWM MiB"))
    for at, kb in samples:
        print("  %8.0f %10.1f %10.1f" % (at, kb.get("VmRSS", 0) / 1024, kb.get("VmHWM", 0) / 1024))
    # The live part: from a minute after the history was full to the end.
    full_at = result.get("prefilled_ns", 0) / 1e9 - launched
    live = [(at / 60, kb["VmRSS"] / 1024) for at, kb in samples if at >= full_at + 60 and "VmRSS" in kb]
    hwm = result["hwm_kb"] / 1024
    print("tables drawn while measured: %d (%.1f a second), log %.1f MiB" % (
        result["rendered"], result["rendered"] / max(result["wall_s"], 1e-9), log_bytes / 2**20))
    print("history full %.1f s after launch; VmRSS then %.1f MiB" % (full_at, result.get("rss_kb", 0) / 1024))
    if len(live) >= 2:
        print("VmRSS growth over the live part: %.3f MiB a minute (%d samples)" % (slope(live), len(live)))
    print("VmHWM at the end: %.1f MiB, bound %.0f MiB: %s" % (hwm, args.bound_mib,
                                                             "under" if hwm <= args.bound_mib else "OVER"))
    sys.exit(0 if hwm <= args.bound_mib else 1)


if __name__ == "__main__":
    main()
