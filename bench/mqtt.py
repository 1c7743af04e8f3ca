#!/usr/bin/python3
"""The reading rate of `meterhost-cli log --period 0 --mqtt` against the
simulated meter paced at 115200 baud: without MQTT, with the broker running,
and with the broker killed two seconds into the run (so that every reading
after it waits in the queue while the connection is retried). The rate is
the log's lines a second from the elapsed_s of its first and last line, as
bench/cli.py measures it.

Usage: mqtt.py --build DIR [--runs N] [--seconds S] [--baud B]
DIR is any build with the targets meter-sim and meterhost-cli.
"""
import argparse
import csv
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import time


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def start_broker(folder, port):
    conf = os.path.join(folder, "mosquitto.conf")
    with open(conf, "w") as f:
        f.write("listener %d 127.0.0.1\nallow_anonymous true\n" % port)
        if os.geteuid() == 0:
            f.write("user root\n")
    p = subprocess.Popen(["mosquitto", "-c", conf], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(250):
        try:
            socket.create_connection(("127.0.0.1", port), 0.1).close()
            return p
        except OSError:
            time.sleep(0.02)
    sys.exit("mosquitto did not start")


def stop(p, kill=False):
    if p.poll() is not None:
        return
    p.kill() if kill else p.terminate()
    try:
        p.wait(10)
    except subprocess.TimeoutExpired:
        p.kill()


def rate(path):
    with open(path, newline="") as f:
        rows = list(csv.reader(f))[1:]
    rows = [r for r in rows if len(r) >= 44]
    first, last = float(rows[0][1]), float(rows[-1][1])
    return (len(rows) - 1) / (last - first), len(rows)


def run(build, mode, seconds, baud):
    sim_path = os.path.join(build, "tools/meter-sim/meter-sim")
    cli_path = os.path.join(build, "src/cli/meterhost-cli")
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, XDG_CONFIG_HOME=folder, LANG="C.UTF-8")
        sim = subprocess.Popen([sim_path, "--frozen", "--baud", str(baud)], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
        device = sim.stdout.readline().strip()
        broker = None
        command = [cli_path, "log", "--port", device, "--baud", str(baud), "--period", "0",
                   "--duration", str(seconds), "--output", os.path.join(folder, "log.csv")]
        if mode != "off":
            port = free_port()
            broker = start_broker(folder, port)
            command += ["--mqtt", "mqtt://127.0.0.1:%d" % port]
        cli = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if mode == "killed":
            time.sleep(2)
            stop(broker, kill=True)
        _, err = cli.communicate(timeout=seconds + 60)
        if cli.returncode != 0:
            sys.exit("meterhost-cli failed (%d): %s" % (cli.returncode, err[-1000:]))
        if broker:
            stop(broker)
        stop(sim)
        r, lines = rate(os.path.join(folder, "log.csv"))
        return r, lines, err.count("MQTT: ")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seconds", type=int, default=20)
    parser.add_argument("--baud", type=int, default=115200)
    args = parser.parse_args()
    limit = args.baud / ((8 + 89 + 3.5) * 10)
    results = {m: [] for m in ("off", "running", "killed")}
    # Interleaved, so that a change of the machine's load hits every mode alike.
    for _ in range(args.runs):
        for mode in results:
            results[mode].append(run(args.build, mode, args.seconds, args.baud))
    print("| MQTT | lines/s | of the line limit (%.1f/s) | lines | MQTT error lines on stderr |" % limit)
    print("|---|---|---|---|---|")
    for mode, rs in results.items():
        rates = [r for r, _, _ in rs]
        print("| %s | %.1f (%.1f-%.1f) | %.3f | %s | %s |" % (
            mode, statistics.median(rates), min(rates), max(rates), statistics.median(rates) / limit,
            ", ".join(str(n) for _, n, _ in rs), ", ".join(str(e) for _, _, e in rs)))
    running = statistics.median(r for r, _, _ in results["running"])
    killed = statistics.median(r for r, _, _ in results["killed"])
    print("\nbroker killed against running: %+.2f %% (goal: within 2 %%)" % ((killed - running) / running * 100))


if __name__ == "__main__":
    main()
