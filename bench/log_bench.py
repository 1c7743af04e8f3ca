#!/usr/bin/python3
"""The measurement log's benchmarks: the shipped window reading back to back at
115200 baud with the log on and off (alternating runs, each against a fresh
meter-sim paced at the baud rate), and the instructions per logged line
(callgrind over bench_log).

Usage: log_bench.py --build DIR [--runs N] [--seconds S]
(bash bench/run.sh builds DIR; or cmake -DMETERHOST_BENCH=ON and build the
targets meter-sim meterhost meterbench bench_log.)
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile


def start_sim(sim, *options):
    p = subprocess.Popen([sim, *options], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    device = p.stdout.readline().strip()
    if not device:
        sys.exit("meter-sim did not start")
    return p, device


def fields(text):
    return {k: float(v) for k, v in re.findall(r"(\w+)=([-\d.]+)(?=\s|$)", text)}


def window_run(build, device, log, seconds):
    config = tempfile.mkdtemp(prefix="meter-logbench-")
    folder = os.path.join(config, "logs")
    with open(os.path.join(config, "QRVL_PM4.conf"), "w") as f:
        f.write("[General]\nlogFolder=%s\n\n[ports]\nCOM1=%s\n" % (folder, device))
    out = os.path.join(config, "driver.out")
    options = "period=0.001 seconds=%d warmup=2 out=%s%s" % (seconds, out, " log=1" if log else "")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=config,
               QT_PLUGIN_PATH=os.path.join(build, "bench/plugins"), QT_QPA_GENERIC_PLUGINS="meterbench",
               METER_BENCH=options)
    done = subprocess.run([os.path.join(build, "src/app/meterhost")], env=env, capture_output=True, text=True,
                          timeout=seconds + 120)
    if done.returncode != 0:
        sys.exit("meterhost failed: " + done.stderr[-2000:])
    with open(out) as f:
        result = fields(f.read())
    lines = 0
    if log:
        files = os.listdir(folder)
        if len(files) != 1:
            sys.exit("expected one log file, found %s" % files)
        with open(os.path.join(folder, files[0]), "rb") as f:
            lines = f.read().count(b"\r\n") - 1
    result["lines"] = lines
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seconds", type=int, default=20)
    parser.add_argument("--lines", type=int, default=5000)
    args = parser.parse_args()
    sim_bin = os.path.join(args.build, "tools/meter-sim/meter-sim")
    limit = 115200 / 10 / (8 + 89)

    rates = {False: [], True: []}
    logged = []
    for _ in range(args.runs):
        for log in (False, True):
            sim, device = start_sim(sim_bin, "--frozen", "--baud", "115200")
            try:
                r = window_run(args.build, device, log, args.seconds)
            finally:
                sim.terminate()
                sim.wait(5)
            rates[log].append(r["rendered"] / r["wall_s"])
            if log:
                logged.append((r["lines"], r["requests"]))

    off, on = statistics.median(rates[False]), statistics.median(rates[True])
    print("| what | figure | reference | ratio | note |")
    print("|---|---|---|---|---|")
    print("| the shipped window at 115200 baud, refresh 0.001 s, log on | median %.1f tables/s (%.1f-%.1f) "
          "| log off: median %.1f tables/s (%.1f-%.1f) | %.3f | %d runs of %d s each, alternating; line limit %.1f/s |"
          % (on, min(rates[True]), max(rates[True]), off, min(rates[False]), max(rates[False]), on / off,
             args.runs, args.seconds, limit))

    folder = tempfile.mkdtemp(prefix="meter-logbench-lines-")
    timed = fields(subprocess.run([os.path.join(args.build, "bench/bench_log"), "lines", folder, str(args.lines)],
                                  capture_output=True, text=True, check=True).stdout)
    folder = tempfile.mkdtemp(prefix="meter-logbench-cg-")
    cg = os.path.join(folder, "log.out")
    subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + cg,
                    os.path.join(args.build, "bench/bench_log"), "lines", folder, str(args.lines)],
                   capture_output=True, text=True, check=True)
    annotated = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--auto=no", "--threshold=100", cg],
                               capture_output=True, text=True).stdout
    names = ["MeasurementLog::writeTable(", "ReadingNumbers::numbersOf(", "CsvLine::appendDataLine(",
             "lineTimeToDateTime(", "DurableFile::append(", "QDateTime::offsetFromUtc("]
    costs = {n: 0 for n in names}
    for line in annotated.splitlines():
        m = re.match(r"\s*([\d,]+)\s+\([^)]*\)\s+(.*)$", line)
        if m:
            for n in names:
                if (":" + n) in m.group(2) or m.group(2).startswith(n):
                    costs[n] = max(costs[n], int(m.group(1).replace(",", "")))
    per = {n: costs[n] / args.lines for n in names}
    print("| bench_log lines, the log alone | %.1f µs a line | | | %d lines, %.0f bytes a line, no sync in between |"
          % (timed["ns_per_line"] / 1000, args.lines, timed["bytes"] / args.lines))
    print("| instructions per logged line (callgrind, %d lines) | %s | | | numbers %s, line text %s, "
          "line time to wall time %s, its UTC offset %s, the write call %s (its kernel time not counted) "
          "|"
          % (args.lines, format(round(per[names[0]]), ","), format(round(per[names[1]]), ","),
             format(round(per[names[2]]), ","), format(round(per[names[3]]), ","), format(round(per[names[5]]), ","),
             format(round(per[names[4]]), ",")))
    for lines, requests in logged:
        print("log on: %d lines in the file (warm-up included), %d requests measured" % (lines, requests))


if __name__ == "__main__":
    main()
