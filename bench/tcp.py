#!/usr/bin/python3
"""Reads per second at the shortest period on a network line.

Against a local Modbus TCP server (libmodbus, bench_tcp_server on 127.0.0.1),
in the same run and alternating:
  - libmodbus as a Modbus TCP client reading back to back (bench_libmodbus_tcp);
  - the session on the gateway link, ticked every millisecond (bench_tcp);
  - meterhost-cli log --period 0 --port tcp://..., the whole program with
    its log (lines a second from the elapsed_s of its first and last line).

    python3 bench/tcp.py --build build-bench [--runs 3] [--seconds 10]
"""
import argparse
import os
import re
import socket
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli import log_rate  # noqa: E402  the log's lines a second, as cli.py reads them


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def fields(text):
    return {k: float(v) for k, v in re.findall(r"(\w+)=([-\d.]+)", text)}


def spread(values, fmt="%.0f"):
    return (fmt + " (" + fmt + "-" + fmt + ")") % (statistics.median(values), min(values), max(values))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seconds", type=int, default=10)
    args = parser.parse_args()
    b = os.path.abspath(args.build)
    server_bin = os.path.join(b, "bench", "bench_tcp_server")
    lib = os.path.join(b, "bench", "bench_libmodbus_tcp")
    ours = os.path.join(b, "bench", "bench_tcp")
    cli = os.path.join(b, "src", "cli", "meterhost-cli")
    port = free_port()
    values = [str(1000 + 37 * i) for i in range(42)]
    values[0] = "1"
    server = subprocess.Popen([server_bin, str(port), *values], stdout=subprocess.PIPE, text=True)
    if server.stdout.readline().strip() != "ready":
        sys.exit("the server did not start")
    config = tempfile.mkdtemp()
    env = dict(os.environ, XDG_CONFIG_HOME=config, LANG="C.UTF-8")
    address = "tcp://127.0.0.1:%d" % port
    refs, engine, logs, lines = [], [], [], 0
    try:
        for _ in range(args.runs):
            done = subprocess.run([lib, "127.0.0.1", str(port), str(args.seconds)], capture_output=True, text=True,
                                  check=True, timeout=args.seconds + 30)
            f = fields(done.stdout)
            refs.append(f["reads"] / f["seconds"])
            done = subprocess.run([ours, address, str(args.seconds)], capture_output=True, text=True, check=True,
                                  timeout=args.seconds + 30)
            f = fields(done.stdout)
            engine.append(f["reads"] / f["seconds"])
            out = os.path.join(config, "log.csv")
            subprocess.run([cli, "log", "--port", address, "--period", "0", "--duration", str(args.seconds),
                            "--output", out], env=env, check=True, capture_output=True, timeout=args.seconds + 30)
            rate, n = log_rate(out)
            logs.append(rate)
            lines += n
    finally:
        server.kill()
        server.wait()
    ratio_engine = [e / r for e, r in zip(engine, refs)]
    ratio_log = [l / r for l, r in zip(logs, refs)]
    print("Modbus TCP on 127.0.0.1 (libmodbus server), %d runs of %d s, alternating" % (args.runs, args.seconds))
    print("  libmodbus TCP client, back to back:      %s reads/s" % spread(refs))
    print("  session on TcpLink, 1 ms ticks:          %s reads/s, %s of libmodbus" % (
        spread(engine), spread(ratio_engine, "%.3f")))
    print("  meterhost-cli log --period 0:            %s lines/s, %s of libmodbus (%d lines)" % (
        spread(logs), spread(ratio_log, "%.3f"), lines))
    print("  goal >= 0.8 of libmodbus: engine %s, log %s" % (
        "met" if min(ratio_engine) >= 0.8 else "not met", "met" if min(ratio_log) >= 0.8 else "not met"))


main()
