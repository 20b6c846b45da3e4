#!/usr/bin/env python3
"""Rig link benchmark: the monitor's cost at 10,000 rigs, and its peak ingestion
measured side by side with a bare epoll reader fed by the same load.

  bench/link_bench.py [--build build] [--rigs 10000] [--steady 60]
                      [--flood-rigs 1000] [--flood-seconds 8] [--rounds 3]

Steady state: `rigmonitor --headless --start` with N rigs reporting every 10 s;
prints CPU (% of one core) and resident memory per rig beyond the idle size.
Peak: `rigagent --flood` sends status lines as fast as the reader takes them
(its write queue is bounded, so its send rate is the reader's rate); the
monitor and the bare reader take turns, round after round, and the medians of
their per-second rates are compared.
"""
import argparse
import os
import re
import select
import socket
import statistics
import subprocess
import sys
import tempfile
import time

CLK_TCK = os.sysconf("SC_CLK_TCK")
PAGE = os.sysconf("SC_PAGE_SIZE")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def rss_bytes(pid):
    with open(f"/proc/{pid}/statm") as f:
        return int(f.read().split()[1]) * PAGE


class Lines:
    """Follows a process's output without blocking it and keeps every line."""

    def __init__(self, stream):
        self.stream = stream
        os.set_blocking(stream.fileno(), False)
        self.pending = b""
        self.lines = []

    def poll(self, timeout=0.2):
        if not isinstance(self.stream, str):
            ready, _, _ = select.select([self.stream], [], [], timeout)
            chunk = (self.stream.read() or b"") if ready else b""
        else:
            time.sleep(timeout)
            with open(self.stream, "rb") as f:
                f.seek(self.offset)
                chunk = f.read()
                self.offset += len(chunk)
        self.pending += chunk
        *done, self.pending = self.pending.split(b"\n")
        self.lines += [d.decode("utf-8", "replace") for d in done]

    def count(self, text):
        return sum(1 for l in self.lines if text in l)


class FileLines(Lines):
    """A monitor writes its run log to a file here, so it never waits on us."""

    def __init__(self, path):
        self.stream = path
        self.offset = 0
        self.pending = b""
        self.lines = []


def start_monitor(build, port, data_dir):
    env = dict(os.environ, RIGMON_INSTANCE_KEY=f"bench-{os.getpid()}-{port}")
    log_path = os.path.join(data_dir, "stdout.txt")
    with open(log_path, "wb") as log:
        proc = subprocess.Popen(
            [f"{build}/bin/rigmonitor", "--headless", "--start", "--link-port", str(port), "--data-dir", data_dir],
            stdout=log, stderr=subprocess.DEVNULL, env=env)
    out = FileLines(log_path)
    deadline = time.time() + 20
    while time.time() < deadline and not out.count("监控服务启动成功"):
        out.poll()
    if not out.count("监控服务启动成功"):
        proc.kill()
        sys.exit("the monitor did not start")
    return proc, out


def start_agent(build, port, rigs, extra):
    return subprocess.Popen(
        [f"{build}/bin/rigagent", "--port", str(port), "--rigs", str(rigs), *extra],
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def stop(proc):
    proc.terminate()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def steady_state(args):
    port = free_port()
    with tempfile.TemporaryDirectory() as data_dir:
        monitor, out = start_monitor(args.build, port, data_dir)
        time.sleep(3)
        idle_rss = rss_bytes(monitor.pid)
        agent = start_agent(args.build, port, args.rigs, ["--interval", "10"])
        deadline = time.time() + 120
        while time.time() < deadline and out.count("上线") < args.rigs:
            out.poll()
        online = out.count("上线")
        # Let the first reports and their records settle.
        settle = time.time() + 12
        while time.time() < settle:
            out.poll()
        cpu0, t0 = cpu_seconds(monitor.pid), time.time()
        end = t0 + args.steady
        while time.time() < end:
            out.poll()
        cpu = (cpu_seconds(monitor.pid) - cpu0) / (time.time() - t0) * 100
        rss = rss_bytes(monitor.pid)
        lost = out.count("断开连接")
        stop(agent)
        stop(monitor)
    print(f"steady: {online}/{args.rigs} rigs online, {lost} lost during the run")
    print(f"steady: monitor CPU {cpu:.2f} % of one core over {args.steady} s (budget 2 %)")
    per_rig = (rss - idle_rss) / max(online, 1)
    print(f"steady: resident {idle_rss / 2**20:.1f} MiB idle, {rss / 2**20:.1f} MiB loaded, "
          f"{per_rig / 1024:.2f} KiB per rig (budget 4 KiB)")


RATE = re.compile(r"(\d+) lines/s")


def flood_rates(args, port, reader_pid):
    """Per-second send rates after the first two seconds, and the reader's CPU
    seconds per million lines over the whole flood."""
    agent = start_agent(args.build, port, args.flood_rigs, ["--flood", "--stats", "--interval", "10"])
    err = Lines(agent.stderr)
    cpu0 = cpu_seconds(reader_pid)
    end = time.time() + args.flood_seconds + 2
    while time.time() < end:
        err.poll()
    stop(agent)
    cpu = cpu_seconds(reader_pid) - cpu0
    rates = [int(m.group(1)) for l in err.lines if (m := RATE.search(l))]
    # The first seconds fill the socket buffers.
    return rates[2:] or rates, cpu / max(sum(rates), 1) * 1e6


def peak(args):
    monitor_rates, reader_rates, monitor_cpu, reader_cpu = [], [], [], []
    for _ in range(args.rounds):
        port = free_port()
        with tempfile.TemporaryDirectory() as data_dir:
            monitor, out = start_monitor(args.build, port, data_dir)
            rates, cpu = flood_rates(args, port, monitor.pid)
            monitor_rates += rates
            monitor_cpu.append(cpu)
            stop(monitor)
        port = free_port()
        reader = subprocess.Popen([f"{args.build}/bin/epoll_reader", str(port)], stdout=subprocess.DEVNULL)
        time.sleep(0.5)
        rates, cpu = flood_rates(args, port, reader.pid)
        reader_rates += rates
        reader_cpu.append(cpu)
        stop(reader)
    m, r = statistics.median(monitor_rates), statistics.median(reader_rates)
    mc, rc = statistics.median(monitor_cpu), statistics.median(reader_cpu)
    print(f"peak: {args.flood_rigs} rigs flooding, {args.rounds} rounds, medians of per-second rates")
    print(f"peak: monitor     {m:12,.0f} lines/s, {mc:.3f} CPU seconds per million lines")
    print(f"peak: bare reader {r:12,.0f} lines/s, {rc:.3f} CPU seconds per million lines")
    print(f"peak: ratio monitor/reader {m / r:.2f} (budget >= 0.50); CPU per line {mc / rc:.2f} x the reader's")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "build"))
    p.add_argument("--rigs", type=int, default=10000)
    p.add_argument("--steady", type=int, default=60)
    p.add_argument("--flood-rigs", type=int, default=1000)
    p.add_argument("--flood-seconds", type=int, default=8)
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--skip-steady", action="store_true")
    p.add_argument("--skip-peak", action="store_true")
    args = p.parse_args()
    if not args.skip_steady:
        steady_state(args)
    if not args.skip_peak:
        peak(args)


if __name__ == "__main__":
    main()
