#!/usr/bin/python3
"""Idle CPU of the shipped window with a tool window open, next to the window
alone, reading once a second from a meter at 9600 baud and not reading at all.

Usage: toolwindows.py --build DIR [--seconds S] [--runs N] [--cpus LIST]

Each run launches the program four ways in turn for every case (alone, the
trend window open on 1分钟, the traffic monitor open), with a fresh meter-sim
each time; the figure is the program's CPU over the measured seconds."""
import argparse
import os
import statistics
import sys

import run as bench  # bench/run.py: the driver, the simulated meter, pinning

CASES = (("alone", {}), ("trend window open", {"trend": "1分钟"}), ("traffic monitor open", {"monitor": "1"}))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--seconds", type=int, default=30)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--cpus", default="")
    parser.add_argument("--sim-cpus", default="")
    args = parser.parse_args()
    bench.args = argparse.Namespace(cpus=args.cpus, sim_cpus=args.sim_cpus)
    bench.BIN.update(sim=os.path.join(args.build, "tools/meter-sim/meter-sim"),
                     program=os.path.join(args.build, "src/app/meterhost"),
                     plugins=os.path.join(args.build, "bench/plugins"))
    for period, title in (("1", "one read a second"), ("0", "no reads (connected, automatic reading off)")):
        cpu = {name: [] for name, _ in CASES}
        for _ in range(args.runs):
            for name, extra in CASES:
                sim, device = bench.start_sim("--frozen", "--baud", "9600")
                try:
                    options = {"baud": 9600, "period": period, "seconds": args.seconds, "warmup": 2, **extra}
                    f = bench.shipped_program(device, options, args.seconds)
                finally:
                    bench.stop(sim)
                cpu[name].append(100 * f["cpu_s"] / f["wall_s"])
        alone = statistics.median(cpu["alone"])
        print("%s, %d runs of %d s, %% of one core:" % (title, args.runs, args.seconds))
        for name, _ in CASES:
            values = cpu[name]
            print("  %-22s median %.3f %% (%.3f-%.3f), %.2f x alone" % (
                name, statistics.median(values), min(values), max(values), statistics.median(values) / alone))


if __name__ == "__main__":
    main()
