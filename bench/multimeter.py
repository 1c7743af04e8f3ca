#!/usr/bin/python3
"""Several meters on one line: three live meters and one that never answers,
read back to back (log --period 0) by meterhost-cli, against meter-sim paced
at the baud rate. Each live meter's tables a second against a third of the
line limit (one table per 8 + 89 + 3.5 character times), over the whole run
and from --warm-up seconds on, once the silent meter is asked only every
10 s and more.

Usage: multimeter.py --build DIR [--seconds S] [--warm-up W] [--bauds 9600,115200] [--without-silent]
                      [--timeout MS]
--without-silent leaves the silent meter out: the three live meters alone, for reference.
--timeout is meterhost-cli's response timeout (default 1000 ms, the program's own): what each
request to the silent meter costs the line.
DIR is any build with the targets meter-sim and meterhost-cli.
"""
import argparse
import collections
import csv
import os
import subprocess
import sys
import tempfile

LIVE = (1, 2, 3)
DEAD = 4


def limit(baud):
    return baud / 10 / (8 + 89 + 3.5)


def rate(times):
    if len(times) < 2 or times[-1] <= times[0]:
        return 0.0
    return (len(times) - 1) / (times[-1] - times[0])


def run(build, baud, seconds, silent=True, timeout=1000):
    sim = os.path.join(build, "tools", "meter-sim", "meter-sim")
    cli = os.path.join(build, "src", "cli", "meterhost-cli")
    ids = ",".join(str(i) for i in LIVE + ((DEAD,) if silent else ()))
    p = subprocess.Popen([sim, "--baud", str(baud), "--id", ids] + (["--for", str(DEAD), "--silent"] if silent else []),
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    device = p.stdout.readline().strip()
    if not device:
        sys.exit("meter-sim did not start")
    try:
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "log.csv")
            env = dict(os.environ, LANG="C.UTF-8", XDG_CONFIG_HOME=folder)
            done = subprocess.run([cli, "log", "--port", device, "--baud", str(baud), "--id", ids, "--period", "0",
                                   "--timeout", str(timeout), "--duration", str(seconds), "--output", out],
                                  capture_output=True, text=True, env=env, timeout=seconds + 60)
            if done.returncode != 0:
                sys.exit("meterhost-cli log failed (%d): %s" % (done.returncode, done.stderr[-1000:]))
            with open(out, newline="", encoding="utf-8") as f:
                rows = list(csv.reader(f))
    finally:
        p.terminate()
        p.wait(5)
    header = rows[0]
    e, d = header.index("elapsed_s"), header.index("device")
    times = collections.defaultdict(list)
    for r in rows[1:]:
        if len(r) == len(header):
            times[int(r[d])].append(float(r[e]))
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--warm-up", type=float, default=10.0)
    parser.add_argument("--bauds", default="9600,115200")
    parser.add_argument("--without-silent", action="store_true")
    parser.add_argument("--timeout", type=int, default=1000)
    a = parser.parse_args()
    print("response timeout %d ms" % a.timeout)
    print()
    print("| baud | limit (tables/s) | a third | meter | tables | tables/s, whole run | x third | "
          "tables/s from %g s | x third |" % a.warm_up)
    print("|---|---|---|---|---|---|---|---|---|")
    worst = None
    for baud in (int(b) for b in a.bauds.split(",")):
        times = run(a.build, baud, a.seconds, not a.without_silent, a.timeout)
        third = limit(baud) / 3
        for meter in LIVE + (() if a.without_silent else (DEAD,)):
            t = times.get(meter, [])
            whole = rate(t)
            steady = rate([x for x in t if x >= a.warm_up])
            print("| %d | %.2f | %.2f | %d%s | %d | %.2f | %.3f | %.2f | %.3f |"
                  % (baud, limit(baud), third, meter, " (silent)" if meter == DEAD else "", len(t), whole,
                     whole / third, steady, steady / third))
            if meter != DEAD:
                worst = whole / third if worst is None else min(worst, whole / third)
    print()
    print("lowest live meter over the whole run: %.3f of a third of the limit (goal 0.9)" % worst)


if __name__ == "__main__":
    main()
