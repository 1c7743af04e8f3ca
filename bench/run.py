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

args = None
BIN = {}


def start_sim(*options):
    sim = subprocess.Popen([BIN["sim"], *options], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    device = sim.stdout.readline().strip()
    if not device:
        sys.exit("meter-sim did not start")
    return sim, device


def stop(sim):
    sim.terminate()
    try:
        sim.wait(5)
    except subprocess.TimeoutExpired:
        sim.kill()


def run(command, env=None, timeout=600):
    full_env = dict(os.environ, QT_QPA_PLATFORM="offscreen", **(env or {}))
    done = subprocess.run(command, capture_output=True, text=True, env=full_env, timeout=timeout)
    if done.returncode not in (0, 1):
        sys.exit("%s failed (%d): %s" % (command[0], done.returncode, done.stderr[-2000:]))
    return done.stdout


def fields(text):
    return {k: float(v) for k, v in re.findall(r"(\w+)=([-\d.]+)", text)}


def read_times(output):
    words = output.split()
    head = fields(" ".join(words[:2]))
    return head, [float(w) for w in words[2:]]


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


rows = []


def row(section, what, figure, reference="", ratio="", note=""):
    rows.append((section, what, figure, reference, ratio, note))


def us(x):
    return "%.0f µs" % x if x < 10000 else "%.1f ms" % (x / 1000)


def round_trip():
    reads = 200 if args.quick else 1000
    rounds = 2 if args.quick else 3
    samples = {"ours": [], "view": [], "moving": [], "libmodbus": []}
    medians = {k: [] for k in samples}
    failed = {k: 0 for k in samples}
    for _ in range(rounds):
        sim, device = start_sim("--frozen")
        try:
            for name, command in (
                ("ours", [BIN["reads"], "roundtrip", device, str(reads)]),
                ("libmodbus", [BIN["libmodbus"], device, str(reads)]),
                ("view", [BIN["reads"], "roundtrip", device, str(reads), "--view"]),
            ):
                head, times = read_times(run(command))
                samples[name] += times
                medians[name].append(statistics.median(times))
                failed[name] += int(head.get("failed", 0))
        finally:
            stop(sim)
        # The same into the list view while the meter's values move, so that
        # renderings change cells and the list repaints.
        sim, device = start_sim()
        try:
            head, times = read_times(run([BIN["reads"], "roundtrip", device, str(reads), "--view"]))
            samples["moving"] += times
            medians["moving"].append(statistics.median(times))
            failed["moving"] += int(head.get("failed", 0))
        finally:
            stop(sim)

    ref = statistics.median(samples["libmodbus"])
    for name, label in (("libmodbus", "libmodbus modbus_read_registers(42)"),
                        ("ours", "ours, headless (channel, assembly, rendering)"),
                        ("view", "ours, into the real list view (offscreen)"),
                        ("moving", "ours, into the real list view, values moving")):
        t = samples[name]
        med = statistics.median(t)
        spread = "%s-%s" % (us(min(medians[name])), us(max(medians[name])))
        row("1 round trip, %d x %d reads" % (rounds, reads), label,
            "median %s, p99 %s" % (us(med), us(percentile(t, 99))),
            "median of rounds %s" % spread,
            "" if name == "libmodbus" else "%.1f x libmodbus" % (med / ref),
            "%d failed" % failed[name])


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
    seconds = 4 if args.quick else 10
    for baud in (115200, 9600):
        limit = baud / 10 / (8 + 89)
        sim, device = start_sim("--frozen", "--baud", str(baud))
        try:
            results = [
                ("ours, headless", fields(run([BIN["reads"], "line", device, str(seconds)]))),
                ("libmodbus", fields(run([BIN["libmodbus"], device, str(-seconds)]))),
            ]
            if baud == 115200:
                results.append(("ours, real list view", fields(run([BIN["reads"], "line", device, str(seconds), "--view"]))))
        finally:
            stop(sim)
        for label, f in results:
            rate = f["rendered"] / f["seconds"]
            row("2 line at %d baud, %d s back to back" % (baud, seconds), label,
                "%.1f replies/s" % rate, "line limit %.1f/s" % limit, "%.3f of the limit" % (rate / limit),
                "bad %d, lost %d" % (f.get("bad", 0), f.get("lost", 0)))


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

    names = ["ReplyAssembly::onReplyByte(", "renderRegisters(", "SerialChannel::deliverPending(",
             "SerialChannel::sendBytes(", "MemoryTable::deleteRow(", "MemoryTable::insertRow(",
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
    assembly = main["ReplyAssembly::onReplyByte("] - rendering
    channel = (main["SerialChannel::deliverPending("] - main["ReplyAssembly::onReplyByte("]
               + main["SerialChannel::sendBytes("] + reader_total - reader_open)
    ours = assembly + rendering + channel
    section = "3 instructions (callgrind), %d replies" % replies
    per = lambda x: "%s/reply, %s/byte" % (format(round(x / replies), ","), format(round(x / replies / 89), ","))
    row(section, "reply assembly (onReplyByte without rendering)", per(assembly))
    row(section, "rendering (renderRegisters)", per(rendering), "",
        "", "of which the in-memory table %s/reply" % format(round(table / replies), ","))
    row(section, "channel (hand-off, delivery, reader thread)", per(channel))
    lib = ref_costs["modbus_read_registers"]
    row(section, "ours in all", per(ours), "libmodbus read: %s/reply" % format(round(lib / reads), ","),
        "%.1f x libmodbus" % ((ours / replies) / (lib / reads)),
        "channel and assembly alone: %.1f x" % (((assembly + channel) / replies) / (lib / reads)))

    _, v = callgrind_inclusive(view, ["renderRegisters(", "QTreeView::paintEvent(", "QWidgetRepaintManager::paintAndFlush("])
    calls = subprocess.run(["callgrind_annotate", "--tree=calling", "--inclusive=yes", "--auto=no", view],
                           capture_output=True, text=True).stdout
    paints = sum(int(n) for n in re.findall(r">\s+\S*QTreeView::paintEvent\(QPaintEvent\*\) \((\d+)x\)", calls))
    view_replies = view_reads + 10
    row(section, "rendering into the real list view (%d replies)" % view_replies,
        "%s/reply" % format(round(v["renderRegisters("] / view_replies), ","), "", "",
        "%.1f x the in-memory table" % ((v["renderRegisters("] / view_replies) / (rendering / replies)))
    row(section, "painting the list view after it", "%s/reply" % format(round(v["QTreeView::paintEvent("] / view_replies), ","),
        "", "", "%.2f list paints per reply" % (paints / view_replies))


def idle():
    seconds = 15 if args.quick else 60
    launches = 3 if args.quick else 5
    config = tempfile.mkdtemp(prefix="meter-bench-config-")
    sim, device = start_sim("--baud", "9600")
    try:
        with open(os.path.join(config, "QRVL_PM4.conf"), "w") as f:
            f.write("[ports]\nCOM1=%s\n" % device)
        env = {"XDG_CONFIG_HOME": config}

        def launch(kind, secs):
            start = time.monotonic_ns()
            out = run([BIN["idle"], kind, str(secs)], env=env, timeout=secs + 120)
            f = fields(out)
            f["start_ms"] = (f["shown_ns"] - start) / 1e6
            f["main_ms"] = (f["shown_ns"] - f["main_ns"]) / 1e6
            return f

        starts = {"window": [], "empty": []}
        for _ in range(launches):
            for kind in starts:
                starts[kind].append(launch(kind, 0))
        # Both idle runs at once: each measures its own CPU time.
        procs = {}
        for kind in ("window", "empty"):
            start = time.monotonic_ns()
            procs[kind] = (start, subprocess.Popen([BIN["idle"], kind, str(seconds)], stdout=subprocess.PIPE,
                                                   stderr=subprocess.DEVNULL, text=True,
                                                   env=dict(os.environ, QT_QPA_PLATFORM="offscreen", **env)))
        results = {k: fields(p.communicate(timeout=seconds + 120)[0]) for k, (s, p) in procs.items()}
    finally:
        stop(sim)

    w, e = results["window"], results["empty"]
    section = "4 idle, offscreen, reading every 1 s for %d s" % seconds
    cpu = lambda f: 100 * f["cpu_s"] / f["wall_s"]
    row(section, "CPU, % of one core", "%.2f %% (%.2f s)" % (cpu(w), w["cpu_s"]),
        "empty window %.2f %% (%.2f s)" % (cpu(e), e["cpu_s"]), "",
        "%d tables rendered, %d bad" % (w["rendered"], w["bad"]))
    row(section, "peak resident memory (VmHWM)", "%.1f MB" % (w["hwm_kb"] / 1024),
        "empty window %.1f MB" % (e["hwm_kb"] / 1024), "%.2f x" % (w["hwm_kb"] / e["hwm_kb"]))
    for label, key in (("start to window shown (from exec)", "start_ms"), ("of which main() to first paint", "main_ms")):
        ws = [f[key] for f in starts["window"]]
        es = [f[key] for f in starts["empty"]]
        row("4 start, %d launches each" % launches, label,
            "median %.0f ms (%.0f-%.0f)" % (statistics.median(ws), min(ws), max(ws)),
            "empty window %.0f ms (%.0f-%.0f)" % (statistics.median(es), min(es), max(es)),
            "%.2f x" % (statistics.median(ws) / statistics.median(es)))


def main():
    global args
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--quick", action="store_true", help="fewer reads and shorter runs, for a first look")
    parser.add_argument("--only", default="1234", help="which benchmarks, e.g. 13")
    args = parser.parse_args()
    BIN.update(sim=os.path.join(args.build, "tools/meter-sim/meter-sim"),
               reads=os.path.join(args.build, "bench/bench_reads"),
               idle=os.path.join(args.build, "bench/bench_idle"),
               libmodbus=os.path.join(args.build, "bench/bench_libmodbus"))

    started = datetime.datetime.now(datetime.timezone.utc)
    for key, bench in (("1", round_trip), ("1", rendering_alone), ("2", line_rate), ("3", instructions), ("4", idle)):
        if key in args.only:
            bench()

    header = ("what", "figure", "reference", "ratio", "note")
    lines = ["Benchmarks %s, %d cores, %s" % (started.strftime("%Y-%m-%d %H:%M UTC"), os.cpu_count(),
                                              "quick" if args.quick else "full"), ""]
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
