#!/usr/bin/python3
"""Idle CPU of the shipped window with a tool window open, next to the window
alone, reading once a second from a meter at 9600 baud and not reading at all.

Usage: toolwindows.py --build DIR [--seconds S] [--runs N] [--cpus LIST] [--sim-cpus LIST]
                      [--warmup S] [--lines N] [--cases alone,monitor] [--periods 1,0]

Each run launches the program four ways in turn for every case (alone, the
trend window open on 1分钟, the traffic monitor open), with a fresh meter-sim
each time; the figure is the program's CPU over the measured seconds. --lines N puts N reads (a request
and its answer each) into the traffic capture before connecting, in every case,
so the monitor opens on a long capture (a short scroll handle), as after hours
of reading; --cases and --periods pick some of the cases (alone, trend, monitor)
and periods."""
import argparse
import os
import statistics
import sys

import run as bench  # bench/run.py: the driver, the simulated meter, pinning

CASES = (("alone", {}), ("trend window open", {"trend": "1分钟"}), ("traffic monitor open", {"monitor": "1"}))
CASE_KEYS = {"alone": "alone", "trend": "trend window open", "monitor": "traffic monitor open"}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--seconds", type=int, default=30)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--cpus", default="")
    parser.add_argument("--sim-cpus", default="")
    parser.add_argument("--warmup", type=float, default=2)
    parser.add_argument("--lines", type=int, default=0)
    parser.add_argument("--cases", default="alone,trend,monitor")
    parser.add_argument("--periods", default="1,0")
    args = parser.parse_args()
    wanted = [CASE_KEYS[c] for c in args.cases.split(",")]
    cases = [(name, extra) for name, extra in CASES if name in wanted]
    if cases[0][0] != "alone":
        sys.exit("--cases must include alone (the reference)")
    bench.args = argparse.Namespace(cpus=args.cpus, sim_cpus=args.sim_cpus)
    bench.BIN.update(sim=os.path.join(args.build, "tools/meter-sim/meter-sim"),
                     program=os.path.join(args.build, "src/app/meterhost"),
                     plugins=os.path.join(args.build, "bench/plugins"))
    titles = {"1": "one read a second", "0": "no reads (connected, automatic reading off)"}
    for period in args.periods.split(","):
        title = titles[period]
        cpu = {name: [] for name, _ in cases}
        wakes = {name: [] for name, _ in cases}
        for _ in range(args.runs):
            for name, extra in cases:
                sim, device = bench.start_sim("--frozen", "--baud", "9600")
                try:
                    options = {"baud": 9600, "period": period, "seconds": args.seconds, "warmup": args.warmup, **extra}
                    if args.lines:
                        options["lines"] = args.lines
                    f = bench.shipped_program(device, options, args.seconds)
                finally:
                    bench.stop(sim)
                cpu[name].append(100 * f["cpu_s"] / f["wall_s"])
                wakes[name].append(f["ui_wakes"])
        alone = statistics.median(cpu["alone"])
        print("%s, %d runs of %d s, %% of one core:" % (title, args.runs, args.seconds))
        for name, _ in cases:
            values = cpu[name]
            print("  %-22s median %.3f %% (%.3f-%.3f), %.2f x alone; user-interface thread woken %d times" % (
                name, statistics.median(values), min(values), max(values), statistics.median(values) / alone,
                statistics.median(wakes[name])))


if __name__ == "__main__":
    main()
