#!/usr/bin/python3
"""Runs every benchmark against meter-sim and prints one table.

Each figure is measured next to its reference in the same run, because the
machines are shared and noisy: medians, p99 and the min-max spread of the
per-round medians, and the ratio to the reference.

Usage: run.py --build DIR [--quick]
"""
import argparse
import datetime
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

import cli  # bench/cli.py: the rate of a log from its own line times

args = None
BIN = {}


def pinned(command, cpus=None):
    """The command on the cores given with --cpus (--sim-cpus for the meter)."""
    cpus = cpus if cpus is not None else args.cpus
    return ["taskset", "-c", cpus, *command] if cpus else list(command)


def start_sim(*options):
    sim = subprocess.Popen(pinned([BIN["sim"], *options], args.sim_cpus), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    device = sim.stdout.readline().strip()
    if not device:
        sys.exit("meter-sim did not start")
    return sim, device


def paced_meter(baud):
    """Options of the meter paced at BAUD for the line-rate figures. Unless
    --sleeping-meter, it spins instead of sleeping (on its own core, --sim-cpus):
    asleep it took about 50 µs longer before each answer's first byte (160 µs
    before its pacing was corrected), libmodbus's reads as much as the program's."""
    return ["--frozen", "--baud", str(baud)] + ([] if args.sleeping_meter else ["--spin"])


def stop(sim):
    sim.terminate()
    try:
        sim.wait(5)
    except subprocess.TimeoutExpired:
        sim.kill()


def run(command, env=None, timeout=600):
    """Runs one benchmark program; any exit code but 0 is a failure of the run."""
    full_env = dict(os.environ, QT_QPA_PLATFORM="offscreen", **(env or {}))
    done = subprocess.run(pinned(command), capture_output=True, text=True, env=full_env, timeout=timeout)
    if done.returncode != 0:
        sys.exit("%s failed (%d): %s %s" % (command[0], done.returncode, done.stdout[-500:], done.stderr[-2000:]))
    return done.stdout


def fields(text):
    return {k: float(v) for k, v in re.findall(r"(\w+)=([-\d.]+)(?=\s|$)", text)}


def read_times(output):
    words = output.split()
    head_words = [w for w in words if "=" in w]
    return fields(" ".join(head_words)), [float(w) for w in words if "=" not in w]


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


rows = []


def row(section, what, figure, reference="", ratio="", note=""):
    rows.append((section, what, figure, reference, ratio, note))


def us(x):
    return "%.0f µs" % x if x < 10000 else "%.1f ms" % (x / 1000)


def spread(values, fmt="%.1f"):
    return ("median " + fmt + " (" + fmt + "-" + fmt + ")") % (statistics.median(values), min(values), max(values))


def shipped_program(device, options, seconds_budget):
    """Runs the shipped program with the benchmark driver plugin loaded, COM1
    mapped to DEVICE in a settings folder of its own; returns the driver's
    fields and its per-second table counts."""
    config = tempfile.mkdtemp(prefix="meter-bench-config-")
    with open(os.path.join(config, "QRVL_PM4.conf"), "w") as f:
        f.write("[ports]\nCOM1=%s\n" % device)
    out = os.path.join(config, "driver.out")
    env = {"XDG_CONFIG_HOME": config, "QT_PLUGIN_PATH": BIN["plugins"], "QT_QPA_GENERIC_PLUGINS": "meterbench",
           "METER_BENCH": " ".join("%s=%s" % kv for kv in options.items()) + " out=" + out}
    launched = time.monotonic_ns()
    run([BIN["program"]], env=env, timeout=seconds_budget + 120)
    with open(out) as f:
        text = f.read()
    result = fields(text)
    result["launched_ns"] = launched
    per = re.search(r"per_second=([\d,]*)", text).group(1)
    result["per_second"] = [int(x) for x in per.split(",") if x]
    return result


def round_trip():
    reads = 200 if args.quick else 1000
    rounds = 2 if args.quick else 3
    names = ("libmodbus", "ours", "view", "moving")
    samples = {k: [] for k in names}
    medians = {k: [] for k in names}
    failed = {k: 0 for k in names}
    paints = {k: 0 for k in names}
    for _ in range(rounds):
        for sim_options, runs in (
            (["--frozen"], (("ours", [BIN["reads"], "roundtrip", None, str(reads)]),
                            ("libmodbus", [BIN["libmodbus"], None, str(reads)]),
                            ("view", [BIN["reads"], "roundtrip", None, str(reads), "--view"]))),
            # Every answer differs from the one before, so every rendering
            # changes cells and the list repaints before the read counts as done.
            (["--tick-every-read"], (("moving", [BIN["reads"], "roundtrip", None, str(reads), "--view"]),)),
        ):
            sim, device = start_sim(*sim_options)
            try:
                for name, command in runs:
                    command = [device if c is None else c for c in command]
                    head, times = read_times(run(command))
                    samples[name] += times
                    medians[name].append(statistics.median(times))
                    failed[name] += int(head.get("failed", 0))
                    paints[name] += int(head.get("paints", 0))
            finally:
                stop(sim)

    ref = statistics.median(samples["libmodbus"])
    for name, label in (("libmodbus", "libmodbus modbus_read_registers(42)"),
                        ("ours", "ours, headless (channel, line session, rendering into the test table)"),
                        ("view", "ours, into the real list view, to the end of its paint"),
                        ("moving", "ours, into the real list view, every value moving, to the end of its paint")):
        t = samples[name]
        med = statistics.median(t)
        spread_text = "%s-%s" % (us(min(medians[name])), us(max(medians[name])))
        note = "%d failed" % failed[name]
        if name in ("view", "moving"):
            note += ", %.2f paints per read" % (paints[name] / (rounds * reads))
        row("1 round trip, %d x %d reads after 10 warm-up reads each" % (rounds, reads), label,
            "median %s, p99 %s" % (us(med), us(percentile(t, 99))),
            "median of rounds %s" % spread_text,
            "" if name == "libmodbus" else "%.1f x libmodbus" % (med / ref), note)


def rendering_alone():
    count = 200 if args.quick else 1000
    results = {}
    for name, extra in (("memory", []), ("view", ["--view"])):
        head, times = read_times(run([BIN["reads"], "render", "-", str(count), *extra]))
        results[name] = times
    ref = statistics.median(results["memory"])
    for name, label in (("memory", "into the in-memory table"), ("view", "into the real list view, with its paint")):
        t = results[name]
        row("1b rendering alone, %d replies, every value changing" % count, label,
            "median %s, p99 %s" % (us(statistics.median(t)), us(percentile(t, 99))), "min-max %s-%s" % (us(min(t)), us(max(t))),
            "" if name == "memory" else "%.1f x the in-memory table" % (statistics.median(t) / ref))


def line_rate():
    """The shipped window on its shortest refresh period against a meter paced
    exactly at the baud rate, next to libmodbus reading back to back."""
    seconds = args.line_seconds or (5 if args.quick else 20)
    runs = 2 if args.quick else 3
    for baud in (115200, 9600):
        # A read's cycle on the line: the request, the reply and the 3.5
        # characters of silence kept before each request. The old limit,
        # without the silence, stays beside it so that older figures compare.
        limit = baud / 10 / (8 + 89 + 3.5)
        old_limit = baud / 10 / (8 + 89)
        window, reference = [], []
        for _ in range(runs):
            sim, device = start_sim(*paced_meter(baud))
            try:
                options = {"baud": baud, "period": "0.001", "seconds": seconds, "warmup": 2}
                if args.turnaround:
                    options["turnaround"] = 1
                window.append(shipped_program(device, options, seconds))
            finally:
                stop(sim)
            sim, device = start_sim(*paced_meter(baud))
            try:
                reference.append(fields(run([BIN["libmodbus"], device, str(-seconds)], timeout=seconds + 60)))
            finally:
                stop(sim)
        section = ("2 line at %d baud (limit %.1f tables/s: 8 + 89 bytes and 3.5 characters of silence; "
                   "%.1f without the silence), %d runs of %d s" % (baud, limit, old_limit, runs, seconds))
        old_ratio = lambda rates: spread([r / old_limit for r in rates], "%.3f") + " of 8 + 89 bytes"
        rates = [f["rendered"] / f["wall_s"] for f in window]
        slowest = min(min(f["per_second"]) if f["per_second"] else 0 for f in window)
        row(section, "the shipped window, refresh period 0.001 s", spread(rates) + " tables/s", old_ratio(rates),
            spread([r / limit for r in rates], "%.3f") + " of the limit",
            "requests %d, discarded %d, line lost %d, slowest second %d tables"
            % (sum(f["requests"] for f in window), sum(f["discarded"] for f in window),
               sum(f["lost"] for f in window), slowest))
        timed = [f for f in window if "turnaround_us" in f]
        if timed:
            char_us = 1e7 / baud
            row(section, "the window's cycle in line times, median of each run's medians",
                "request to the first byte of its answer %.0f µs, first to last byte %.0f µs, last byte to the next request %.0f µs (p90 %.0f µs)"
                % tuple(statistics.median(f[k] for f in timed)
                        for k in ("answer_us", "reply_us", "turnaround_us", "turnaround_p90_us")),
                "the line: request 8 characters %.0f µs, silence 3.5 characters %.0f µs" % (8 * char_us, 3.5 * char_us),
                "", "%d cycles" % sum(f["cycles"] for f in timed))
        cpu_per_read = [1e3 * f["cpu_s"] / max(1, f["rendered"]) for f in window]
        ref_cpu = [1e3 * f["cpu_s"] / max(1, f["rendered"]) for f in reference if "cpu_s" in f]
        row(section, "the shipped window: CPU a read; user-interface thread wake-ups a read",
            spread(cpu_per_read, "%.3f") + " ms; " + spread([f["ui_wakes"] / max(1, f["rendered"]) for f in window]) + " wake-ups",
            ("libmodbus " + spread(ref_cpu, "%.3f") + " ms a read") if ref_cpu else "",
            ("%.2f x libmodbus (medians)" % (statistics.median(cpu_per_read) / statistics.median(ref_cpu))) if ref_cpu else "",
            "reader thread %s wake-ups a read" % spread([f["reader_wakes"] / max(1, f["rendered"]) for f in window]))
        if all(f.get("drawn", -1) >= 0 for f in window):
            row(section, "the shipped window: the register list drawn a second",
                spread([f["drawn"] / f["wall_s"] for f in window]) + " drawings/s",
                "tables " + spread(rates) + "/s", "", "at most one a screen frame (60 Hz offscreen)")
        rates = [f["rendered"] / f["seconds"] for f in reference]
        row(section, "libmodbus back to back", spread(rates) + " reads/s", old_ratio(rates),
            spread([r / limit for r in rates], "%.3f") + " of the limit",
            "bad %d, lost %d" % (sum(f["bad"] for f in reference), sum(f["lost"] for f in reference)))


def cli_log(device, baud, seconds, out_file, extra=()):
    """meterhost-cli log --period 0 for SECONDS; its CPU and the lines it wrote."""
    command = pinned([BIN["cli"], "log", "--port", device, "--baud", str(baud), "--period", "0",
                      "--duration", str(seconds), "--output", out_file, *extra])
    started = time.monotonic()
    before = os.times()
    done = subprocess.run(command, capture_output=True, text=True, timeout=seconds + 60,
                          env=dict(os.environ, LANG="C.UTF-8"))
    after = os.times()
    wall = time.monotonic() - started
    if done.returncode != 0:
        sys.exit("meterhost-cli log failed (%d): %s" % (done.returncode, done.stderr[-2000:]))
    # From the log's own times of its first and last line (bench/cli.py), so
    # that the program's start and exit do not count.
    rate, tables = cli.log_rate(out_file)
    written = re.search(r"(\d+)", done.stderr.strip().splitlines()[-1])
    return {"tables": tables, "rate": rate, "said": int(written.group(1)) if written else -1, "wall_s": wall,
            "cpu_s": (after.children_user - before.children_user) + (after.children_system - before.children_system)}


def cli_rate():
    """meterhost-cli log --period 0: against the paced meter, as a share of the
    line limit; against a meter that answers at once, next to libmodbus
    reading back to back on the same kind of meter."""
    seconds = args.line_seconds or (5 if args.quick else 20)
    runs = 2 if args.quick else 3
    folder = tempfile.mkdtemp(prefix="meter-bench-cli-")
    for baud in (115200, 9600):
        limit = baud / 10 / (8 + 89 + 3.5)
        results = []
        for i in range(runs):
            sim, device = start_sim(*paced_meter(baud))
            try:
                results.append(cli_log(device, baud, seconds, os.path.join(folder, "paced-%d-%d.csv" % (baud, i))))
            finally:
                stop(sim)
        rates = [r["rate"] for r in results]
        row("5 meterhost-cli log --period 0, %d runs of %d s" % (runs, seconds),
            "against the paced meter at %d baud (limit %.1f tables/s)" % (baud, limit),
            spread(rates) + " tables/s", "", spread([x / limit for x in rates], "%.3f") + " of the limit",
            "lines in the log %s, said %s; CPU a read %s ms" % (
                "/".join(str(r["tables"]) for r in results), "/".join(str(r["said"]) for r in results),
                "/".join("%.3f" % (1e3 * r["cpu_s"] / max(1, r["tables"])) for r in results)))
    # A pseudo-terminal meter that answers at once. The program keeps 3.5
    # characters of silence before each request at the baud rate it is given:
    # 304 µs at 115200 would bound it to 3,300 reads/s whatever its speed, so
    # this runs at 4,000,000 baud (9 µs), where the silence does not decide.
    ours, ref = [], []
    for i in range(runs):
        sim, device = start_sim("--frozen")
        try:
            ours.append(cli_log(device, 4000000, seconds, os.path.join(folder, "instant-%d.csv" % i)))
        finally:
            stop(sim)
        sim, device = start_sim("--frozen")
        try:
            ref.append(fields(run([BIN["libmodbus"], device, str(-seconds)], timeout=seconds + 60)))
        finally:
            stop(sim)
    rates = [r["rate"] for r in ours]
    ref_rates = [f["rendered"] / f["seconds"] for f in ref]
    row("5 meterhost-cli log --period 0, %d runs of %d s" % (runs, seconds),
        "against a meter that answers at once (4,000,000 baud)", spread(rates, "%.0f") + " tables/s",
        "libmodbus back to back " + spread(ref_rates, "%.0f") + " reads/s",
        "%.2f x libmodbus (medians)" % (statistics.median(rates) / statistics.median(ref_rates)),
        "every table a line: %s (lines %s, said %s); the rate from the log's first to last line" % (
            all(r["tables"] == r["said"] for r in ours), "/".join(str(r["tables"]) for r in ours),
            "/".join(str(r["said"]) for r in ours)))


def callgrind_inclusive(path, names):
    """Inclusive cost of each named function in one callgrind file (the
    largest entry: callgrind_annotate lists inlined pieces separately)."""
    out = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--auto=no", "--threshold=100", path],
                         capture_output=True, text=True).stdout
    total = 0
    costs = {n: 0 for n in names}
    for line in out.splitlines():
        m = re.match(r"\s*([\d,]+)\s+\([^)]*\)\s+(.*)$", line)
        if not m:
            continue
        cost = int(m.group(1).replace(",", ""))
        what = m.group(2)
        if what.startswith("PROGRAM TOTALS"):
            total = cost
        for n in names:
            if (":" + n) in what:
                costs[n] = max(costs[n], cost)
    return total, costs


def instructions():
    reads = 100 if args.quick else 300
    replies = reads + 10  # the warm-up reads are counted too
    view_reads = 10 if args.quick else 30
    out_dir = tempfile.mkdtemp(prefix="meter-bench-")
    sim, device = start_sim("--frozen")
    try:
        base = os.path.join(out_dir, "ours.out")
        run(["valgrind", "--tool=callgrind", "--separate-threads=yes", "--callgrind-out-file=" + base,
             BIN["reads"], "roundtrip", device, str(reads)])
        view = os.path.join(out_dir, "view.out")
        run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + view,
             BIN["reads"], "roundtrip", device, str(view_reads), "--view"], timeout=1800)
        ref = os.path.join(out_dir, "libmodbus.out")
        run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + ref, BIN["libmodbus"], device, str(reads)])
    finally:
        stop(sim)

    names = ["LineSession::onReceived(", "renderRegisters(", "SerialChannel::deliverPending(",
             "SerialChannel::send(", "MemoryTable::deleteRow(", "MemoryTable::insertRow(",
             "MemoryTable::setCellText(", "SerialReader::open("]
    main_total, main = callgrind_inclusive(base + "-01", names)
    reader_total = 0
    reader_open = 0
    for f in sorted(os.listdir(out_dir)):
        if f.startswith("ours.out-") and not f.endswith("-01"):
            t, c = callgrind_inclusive(os.path.join(out_dir, f), names)
            reader_total += t
            reader_open += c["SerialReader::open("]
    ref_total, ref_costs = callgrind_inclusive(ref, ["modbus_read_registers"])

    rendering = main["renderRegisters("]
    table = main["MemoryTable::deleteRow("] + main["MemoryTable::insertRow("] + main["MemoryTable::setCellText("]
    # The table is drawn from within the session's handling of the reply's
    # last byte (readingReady), so the session's share is that less the drawing.
    assembly = main["LineSession::onReceived("] - rendering
    channel = (main["SerialChannel::deliverPending("] - main["LineSession::onReceived("]
               + main["SerialChannel::send("] + reader_total - reader_open)
    section = "3 instructions (callgrind), %d replies" % replies
    per = lambda x, n=replies: "%s/reply, %s/byte" % (format(round(x / n), ","), format(round(x / n / 89), ","))
    lib = ref_costs["modbus_read_registers"]

    _, v = callgrind_inclusive(view, ["renderRegisters(", "QTreeView::paintEvent(", "QWidgetRepaintManager::paintAndFlush("])
    calls = subprocess.run(["callgrind_annotate", "--tree=calling", "--inclusive=yes", "--auto=no", view],
                           capture_output=True, text=True).stdout
    paints = sum(int(n) for n in re.findall(r">\s+\S*QTreeView::paintEvent\(QPaintEvent\*\) \((\d+)x\)", calls))
    view_replies = view_reads + 10
    view_rendering = v["renderRegisters("] / view_replies
    ours = (assembly + channel) / replies + view_rendering

    row(section, "line session and reply assembly (onReceived without rendering)", per(assembly))
    row(section, "channel (hand-off, delivery, reader thread)", per(channel))
    row(section, "rendering into the real list view (%d replies)" % view_replies, per(view_rendering, 1), "", "",
        "into the in-memory test table: %s/reply, of which the table itself %s"
        % (format(round(rendering / replies), ","), format(round(table / replies), ",")))
    row(section, "the program's read path in all (assembly, channel, list view)", per(ours, 1),
        "libmodbus read: %s/reply" % format(round(lib / reads), ","), "%.1f x libmodbus" % (ours / (lib / reads)),
        "channel, session and assembly alone: %.1f x" % (((assembly + channel) / replies) / (lib / reads)))
    row(section, "painting the list view after it", "%s/reply" % format(round(v["QTreeView::paintEvent("] / view_replies), ","),
        "", "", "%.2f list paints per reply (values frozen)" % (paints / view_replies))


def idle():
    """The shipped program reading every second from a meter at 9600 baud (its
    replies arrive a byte at a time), next to a bare Qt window of the same size
    and a libmodbus client doing the same reads, each in a process of its own."""
    seconds = 15 if args.quick else 60
    launches = 3 if args.quick else 5

    starts = {"program": [], "bare": []}
    sim, device = start_sim("--frozen")
    try:
        for _ in range(launches):
            f = shipped_program(device, {}, 30)
            starts["program"].append((f["shown_ns"] - f["launched_ns"]) / 1e6)
            launched = time.monotonic_ns()
            f = fields(run([BIN["idle"], "0"]))
            starts["bare"].append((f["shown_ns"] - launched) / 1e6)
    finally:
        stop(sim)

    sims = [start_sim("--baud", "9600") for _ in range(2)]
    try:
        results = {}
        procs = {
            "bare": subprocess.Popen([BIN["idle"], str(seconds)], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     text=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen")),
            "libmodbus": subprocess.Popen([BIN["libmodbus"], sims[1][1], "idle", str(seconds)], stdout=subprocess.PIPE,
                                          stderr=subprocess.DEVNULL, text=True),
        }
        results["program"] = shipped_program(sims[0][1], {"baud": 9600, "period": "1", "seconds": seconds, "warmup": 2},
                                             seconds)
        for name, p in procs.items():
            out, _ = p.communicate(timeout=seconds + 120)
            if p.returncode != 0:
                sys.exit("%s failed (%d): %s" % (name, p.returncode, out))
            results[name] = fields(out)
    finally:
        for sim, _ in sims:
            stop(sim)

    w, b, m = results["program"], results["bare"], results["libmodbus"]
    section = "4 idle, offscreen, reading every 1 s for %d s from a meter at 9600 baud" % seconds
    cpu = lambda f: 100 * f["cpu_s"] / f["wall_s"]
    row(section, "CPU of the shipped program, % of one core", "%.3f %% (%.3f s)" % (cpu(w), w["cpu_s"]),
        "bare window %.3f %% (%.3f s)" % (cpu(b), b["cpu_s"]), "",
        "%d tables rendered, %d discarded, %d requests" % (w["rendered"], w["discarded"], w["requests"]))
    per_read = 1e3 * w["cpu_s"] / max(1, w["rendered"])
    lib_per_read = 1e3 * m["cpu_s"] / max(1, m["rendered"])
    row(section, "CPU per read, shipped program", "%.3f ms" % per_read,
        "libmodbus, read + format 42 values: %.3f ms" % lib_per_read, "%.2f x libmodbus" % (per_read / lib_per_read),
        "libmodbus %d reads, bad %d, lost %d" % (m["reads"], m["bad"], m["lost"]))
    for thread, key in (("user-interface thread", "ui"), ("reader thread", "reader")):
        row(section, "of which the %s" % thread, "%.3f ms a read" % (1e3 * w[key + "_cpu_s"] / max(1, w["rendered"])), "", "",
            "%.1f wake-ups a second" % (w[key + "_wakes"] / w["wall_s"]))
    row(section, "peak resident memory (VmHWM)", "%.1f MB" % (w["hwm_kb"] / 1024),
        "bare window %.1f MB" % (b["hwm_kb"] / 1024), "%.2f x" % (w["hwm_kb"] / b["hwm_kb"]))
    row("4 start, %d launches each" % launches, "launch to first paint of the window",
        spread(starts["program"], "%.0f") + " ms", "bare window " + spread(starts["bare"], "%.0f") + " ms",
        "%.2f x" % (statistics.median(starts["program"]) / statistics.median(starts["bare"])))


def main():
    global args
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--quick", action="store_true", help="fewer reads and shorter runs, for a first look")
    parser.add_argument("--only", default="1234", help="which benchmarks, e.g. 13")
    parser.add_argument("--line-seconds", type=int, default=0,
                        help="length of each line-rate run (default 20, 5 with --quick)")
    parser.add_argument("--cpus", default="", help="run the programs measured with taskset -c CPUS")
    parser.add_argument("--sim-cpus", default="", help="run the simulated meter with taskset -c CPUS")
    parser.add_argument("--sleeping-meter", action="store_true",
                        help="the paced meter sleeps between bytes, as before the meter could spin")
    parser.add_argument("--turnaround", action="store_true",
                        help="also time the window's cycle from its own line times (a call more for every byte)")
    args = parser.parse_args()
    BIN.update(sim=os.path.join(args.build, "tools/meter-sim/meter-sim"),
               program=os.path.join(args.build, "src/app/meterhost"),
               plugins=os.path.join(args.build, "bench/plugins"),
               reads=os.path.join(args.build, "bench/bench_reads"),
               cli=os.path.join(args.build, "src/cli/meterhost-cli"),
               idle=os.path.join(args.build, "bench/bench_idle"),
               libmodbus=os.path.join(args.build, "bench/bench_libmodbus"),
               machine=os.path.join(args.build, "bench/bench_machine"))

    # The same build measures differently where a wake-up or an instruction
    # costs more; this says which kind of machine the figures come from.
    if not os.path.exists(BIN["machine"]):
        sys.exit("%s is missing: cmake --build %s --target bench_machine" % (BIN["machine"], args.build))
    machine = fields(run([BIN["machine"]]))

    started = datetime.datetime.now(datetime.timezone.utc)
    for key, bench in (("1", round_trip), ("1", rendering_alone), ("2", line_rate), ("3", instructions), ("4", idle),
                       ("5", cli_rate)):
        if key in args.only:
            bench()

    header = ("what", "figure", "reference", "ratio", "note")
    lines = ["Benchmarks %s, %d cores, %s" % (started.strftime("%Y-%m-%d %H:%M UTC"), os.cpu_count(),
                                              "quick" if args.quick else "full"),
             "",
             "This machine: a wake-up of a thread asleep 250 ms in poll() costs %.1f µs of CPU, a step of a "
             "chain of dependent multiply-adds %.2f ns (bench/machine.c)." % (machine["wake_us"], machine["madd_ns"]),
             ""]
    section = None
    for s, *cells in rows:
        if s != section:
            section = s
            lines += ["", "### " + s, "", "| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
        lines.append("| " + " | ".join(cells) + " |")
    text = "\n".join(lines) + "\n"
    print(text)
    with open(os.path.join(args.build, "bench", "results.md"), "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
