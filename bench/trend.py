#!/usr/bin/python3
"""The trend window's benchmarks; prints one table.

  1. one redraw with 1,000,000 samples in the 24 h view against one with 1,000
  2. CPU of the shipped program reading every 1 s from a meter at 9600 baud
     with the trend window open on 24 h, against the window never opened; the
     two runs take turns, ROUNDS of each
  3. peak memory after 1,000,000 samples have been added to the history

Usage: trend.py --build DIR [--seconds 60] [--rounds 2]
"""
import argparse
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run as bench  # noqa: E402  the shipped-program driver and meter-sim helpers


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--redraws", type=int, default=50)
    args = parser.parse_args()
    bench.BIN.update(sim=os.path.join(args.build, "tools/meter-sim/meter-sim"),
                     program=os.path.join(args.build, "src/app/meterhost"),
                     plugins=os.path.join(args.build, "bench/plugins"))
    trend = os.path.join(args.build, "bench/bench_trend")

    redraw = {}
    for line in bench.run([trend, "redraw", str(args.redraws)]).splitlines():
        f = dict(kv.split("=", 1) for kv in line.split())
        redraw[int(f["samples"])] = ([float(x) for x in f["redraw_us"].split(",")],
                                     [float(x) for x in f["reduce_us"].split(",")], f)
    small, big = redraw[1000], redraw[1000000]
    section = "trend: one redraw of the four strips, 24 h view, %s columns, offscreen" % big[2]["columns"]
    bench.row(section, "1,000,000 samples in view, redraw (reduce, series, paint)",
              "median %s, p90 %s" % (bench.us(statistics.median(big[0])), bench.us(bench.percentile(big[0], 90))),
              "1,000 samples: median %s" % bench.us(statistics.median(small[0])),
              "%.2f x" % (statistics.median(big[0]) / statistics.median(small[0])),
              "%s / %s points per curve" % (big[2]["points"], small[2]["points"]))
    bench.row(section, "of which the reduction alone", "median %s" % bench.us(statistics.median(big[1])),
              "1,000 samples: median %s" % bench.us(statistics.median(small[1])),
              "%.2f x" % (statistics.median(big[1]) / statistics.median(small[1])))

    runs = {"closed": [], "open": []}
    sim, device = bench.start_sim("--baud", "9600")
    try:
        for _ in range(args.rounds):
            for name, extra in (("closed", {}), ("open", {"trend": "24小时"})):
                options = {"period": "1", "seconds": args.seconds, "warmup": 2, **extra}
                runs[name].append(bench.shipped_program(device, options, args.seconds))
    finally:
        bench.stop(sim)
    cpu = {k: [100 * r["cpu_s"] / r["wall_s"] for r in v] for k, v in runs.items()}
    section = "trend: shipped program reading every 1 s for %d s (meter at 9600 baud), %d runs each" % (
        args.seconds, args.rounds)
    bench.row(section, "CPU, trend window open on 24 h, % of one core",
              " / ".join("%.3f %%" % c for c in cpu["open"]),
              "window never opened: " + " / ".join("%.3f %%" % c for c in cpu["closed"]),
              "%.2f x" % (statistics.median(cpu["open"]) / statistics.median(cpu["closed"])),
              "tables rendered %s / %s" % ("+".join(str(int(r["rendered"])) for r in runs["open"]),
                                           "+".join(str(int(r["rendered"])) for r in runs["closed"])))
    bench.row(section, "peak resident memory (VmHWM)",
              "%.1f MB" % (statistics.median(r["hwm_kb"] for r in runs["open"]) / 1024),
              "never opened: %.1f MB" % (statistics.median(r["hwm_kb"] for r in runs["closed"]) / 1024))

    f = bench.fields(bench.run([trend, "memory", "1000000"]))
    section = "trend: history memory"
    bench.row(section, "peak resident memory after 1,000,000 samples",
              "%.1f MB (+%.1f MB)" % (f["hwm_after_kb"] / 1024, (f["hwm_after_kb"] - f["hwm_before_kb"]) / 1024),
              "before: %.1f MB" % (f["hwm_before_kb"] / 1024), "",
              "history holds %.1f MB; at its bound of %s samples at most %.1f MB" % (
                  f["history_bytes"] / 1e6, "1,638,400", f["bound_bytes"] / 1e6))

    header = ("what", "figure", "reference", "ratio", "note")
    lines, section = [], None
    for s, *cells in bench.rows:
        if s != section:
            section = s
            lines += ["", "### " + s, "", "| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
        lines.append("| " + " | ".join(cells) + " |")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
