#!/usr/bin/python3
"""meterhost-cli's speed against the simulated meter paced at the baud rate,
next to libmodbus in the same run:

1. `read` at 115200 baud: the whole command, launch to exit, against the
   process's own start-up (`meterhost-cli --version`) plus two line times
   (a read's request, answer and 3.5 characters of silence, twice) plus 30 ms;
   libmodbus's one-read process beside it.
2. `log --period 0` at 115200 and 9600 baud: the log's lines a second, from
   the elapsed_s of its first and last line, against the line limit and
   against libmodbus reading back to back for as long.

Usage: cli.py --build DIR [--runs N] [--reads N] [--seconds S]
DIR is a build with -DMETERHOST_BENCH=ON (bash bench/run.sh makes one) or any
build with the targets meter-sim, meterhost-cli and bench_libmodbus.
"""
import argparse
import csv
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time


def start_sim(sim, *options):
    p = subprocess.Popen([sim, *options], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    device = p.stdout.readline().strip()
    if not device:
        sys.exit("meter-sim did not start")
    return p, device


def stop(p):
    p.terminate()
    try:
        p.wait(5)
    except subprocess.TimeoutExpired:
        p.kill()


def timed(command, env):
    start = time.monotonic_ns()
    done = subprocess.run(command, capture_output=True, env=env, timeout=60)
    elapsed_ms = (time.monotonic_ns() - start) / 1e6
    if done.returncode != 0:
        sys.exit("%s failed (%d): %s" % (" ".join(command), done.returncode, done.stderr.decode()[-1000:]))
    return elapsed_ms


def spread(values, fmt="%.1f"):
    return (fmt + " (" + fmt + "-" + fmt + ")") % (statistics.median(values), min(values), max(values))


def line_ms(baud):
    return (8 + 89 + 3.5) * 10 / baud * 1e3


def limit(baud):
    return baud / 10 / (8 + 89 + 3.5)


def log_rate(path):
    with open(path, newline="", encoding="utf-8-sig") as f:
        rows = list(csv.reader(f))
    column = rows[0].index("elapsed_s")
    elapsed = [float(r[column]) for r in rows[1:] if len(r) > column]
    if len(elapsed) < 2:
        sys.exit("the log holds %d lines" % len(elapsed))
    return (len(elapsed) - 1) / (elapsed[-1] - elapsed[0]), len(elapsed)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--reads", type=int, default=20, help="launches per run for the read timing")
    parser.add_argument("--seconds", type=int, default=20, help="length of each log run")
    args = parser.parse_args()
    sim_bin = os.path.join(args.build, "tools/meter-sim/meter-sim")
    cli = os.path.join(args.build, "src/cli/meterhost-cli")
    lib = os.path.join(args.build, "bench/bench_libmodbus")
    for path in (sim_bin, cli, lib):
        if not os.access(path, os.X_OK):
            sys.exit("missing %s: build with -DMETERHOST_BENCH=ON" % path)
    config = tempfile.mkdtemp(prefix="meter-clibench-")
    env = dict(os.environ, LANG="C.UTF-8", XDG_CONFIG_HOME=config)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(name, None)

    print("1 read at 115200 baud, %d runs of %d launches (medians of each run)" % (args.runs, args.reads))
    baud = 115200
    starts, reads, libs = [], [], []
    for _ in range(args.runs):
        sim, device = start_sim(sim_bin, "--frozen", "--baud", str(baud))
        try:
            s, r, m = [], [], []
            for _ in range(args.reads):
                s.append(timed([cli, "--version"], env))
                r.append(timed([cli, "read", "--port", device, "--baud", str(baud), "--format", "json"], env))
                m.append(timed([lib, device, "once"], env))
            starts.append(statistics.median(s))
            reads.append(statistics.median(r))
            libs.append(statistics.median(m))
        finally:
            stop(sim)
    goal = [s + 2 * line_ms(baud) + 30 for s in starts]
    print("  meterhost-cli --version (start-up and exit): %s ms" % spread(starts))
    print("  meterhost-cli read --format json:            %s ms" % spread(reads))
    print("  goal, start-up + 2 x %.2f ms + 30 ms:        %s ms: %s" % (
        line_ms(baud), spread(goal), "met" if all(r <= g for r, g in zip(reads, goal)) else "NOT met"))
    print("  read beyond start-up:                        %s ms" % spread([r - s for r, s in zip(reads, starts)]))
    print("  libmodbus, one read in a process:            %s ms" % spread(libs))

    for baud in (115200, 9600):
        rates, references, lines = [], [], 0
        for _ in range(args.runs):
            sim, device = start_sim(sim_bin, "--frozen", "--baud", str(baud))
            try:
                out = os.path.join(config, "log-%d.csv" % baud)
                subprocess.run([cli, "log", "--port", device, "--baud", str(baud), "--period", "0", "--duration",
                                str(args.seconds), "--output", out], env=env, check=True, capture_output=True,
                               timeout=args.seconds + 60)
                rate, n = log_rate(out)
                rates.append(rate)
                lines += n
            finally:
                stop(sim)
            sim, device = start_sim(sim_bin, "--frozen", "--baud", str(baud))
            try:
                done = subprocess.run([lib, device, str(-args.seconds)], capture_output=True, text=True, check=True,
                                      timeout=args.seconds + 60)
                f = {k: float(v) for k, v in re.findall(r"(\w+)=([-\d.]+)(?=\s|$)", done.stdout)}
                references.append(f["rendered"] / f["seconds"])
            finally:
                stop(sim)
        print("2 log --period 0 at %d baud (limit %.1f tables/s), %d runs of %d s, %d lines" % (
            baud, limit(baud), args.runs, args.seconds, lines))
        print("  meterhost-cli log: %s lines/s, %s of the limit" % (
            spread(rates), spread([r / limit(baud) for r in rates], "%.3f")))
        print("  libmodbus:         %s reads/s, %s of the limit" % (
            spread(references), spread([r / limit(baud) for r in references], "%.3f")))


if __name__ == "__main__":
    main()
