#!/usr/bin/env python3
"""Rig link benchmark: the monitor's cost at 10,000 rigs, and its peak ingestion
measured side by side with a bare epoll reader fed by the same load.

  bench/link_bench.py [--build build[,other]] [--rigs 10000[,1000]] [--steady 60]
                      [--flood-rigs 1000] [--flood-seconds 8] [--rounds 3]
                      [--hostile-seconds 20] [--skip-steady] [--skip-hostile] [--skip-peak]

Steady state: `rigmonitor --headless --start --stats` with N rigs reporting
every 10 s; prints CPU (% of one core), CPU per report (the reports counted by
the monitor itself) and resident memory per rig beyond the idle size. Several
builds run in alternating rounds, so that they are compared side by side.
Hostile: 200 connections flood records or hold unfinished lines beside the
largest farm; prints the peak memory above idle and the farm's report rate.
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


def supports_stats(build):
    out = subprocess.run([f"{build}/bin/rigmonitor", "--help"], capture_output=True, text=True).stdout
    return "--stats" in out


def start_monitor(build, port, data_dir, stats=False):
    env = dict(os.environ, RIGMON_INSTANCE_KEY=f"bench-{os.getpid()}-{port}")
    log_path = os.path.join(data_dir, "stdout.txt")
    err_path = os.path.join(data_dir, "stderr.txt")
    args = [f"{build}/bin/rigmonitor", "--headless", "--start", "--link-port", str(port), "--data-dir", data_dir]
    if stats:
        args.append("--stats")
    with open(log_path, "wb") as log, open(err_path, "wb") as err:
        proc = subprocess.Popen(args, stdout=log, stderr=err, env=env)
    out = FileLines(log_path)
    deadline = time.time() + 20
    while time.time() < deadline and not out.count("监控服务启动成功"):
        out.poll()
    if not out.count("监控服务启动成功"):
        proc.kill()
        sys.exit("the monitor did not start")
    proc.err_path = err_path
    return proc, out


STAT = re.compile(r"(\w+)=(\d+)")


def last_stats(proc):
    """The monitor's own counters from its last --stats line."""
    with open(proc.err_path, "rb") as f:
        lines = [l for l in f.read().decode("utf-8", "replace").splitlines() if l.startswith("stats ")]
    return {k: int(v) for k, v in STAT.findall(lines[-1])} if lines else {}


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


def status_kib(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def farm_online(build, rigs, port, data_dir, stats):
    """A monitor with `rigs` rigs reporting every 10 s, all online and settled."""
    monitor, out = start_monitor(build, port, data_dir, stats)
    time.sleep(3)
    idle_rss = rss_bytes(monitor.pid)
    agent = start_agent(build, port, rigs, ["--interval", "10"])
    deadline = time.time() + 120
    while time.time() < deadline and out.count("上线") < rigs:
        out.poll()
    # Let the first reports and their records settle.
    settle = time.time() + 12
    while time.time() < settle:
        out.poll()
    return monitor, out, agent, idle_rss


# The alarm settings of a steady run: every rule off, or every rule on with a temperature limit
# that the agent's hot GPUs (82-88 °C, now and then) cross.
ALARM_SETTINGS = {
    "off": {"上线告警": "假", "断线告警": "假", "告警温度": "0", "Z和X算力": "", "E算力": ""},
    "on": {"上线告警": "真", "断线告警": "真", "告警温度": "80", "Z和X算力": "99", "E算力": "9"},
}


def write_alarm_settings(data_dir, alarms):
    lines = ["[告警设置]"] + [f"{k}={v}" for k, v in ALARM_SETTINGS[alarms].items()]
    with open(os.path.join(data_dir, "config.ini"), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("gbk"))


def steady_once(build, rigs, seconds, alarms=None):
    """CPU (% of one core), CPU per report (µs), resident bytes per rig."""
    stats = supports_stats(build)
    port = free_port()
    with tempfile.TemporaryDirectory() as data_dir:
        if alarms:
            write_alarm_settings(data_dir, alarms)
        monitor, out, agent, idle_rss = farm_online(build, rigs, port, data_dir, stats)
        notices0 = out.count("温度告警")
        online = out.count("上线")
        cpu0, t0, reports0 = cpu_seconds(monitor.pid), time.time(), last_stats(monitor).get("reports", 0)
        end = t0 + seconds
        while time.time() < end:
            out.poll()
        elapsed = time.time() - t0
        cpu = cpu_seconds(monitor.pid) - cpu0
        # A build without --stats merges a rig's lines per batch too: one report per rig per interval.
        reports = last_stats(monitor).get("reports", 0) - reports0 if stats else online * elapsed / 10
        rss = rss_bytes(monitor.pid)
        lost = out.count("断开连接")
        notices = out.count("温度告警") - notices0
        stop(agent)
        stop(monitor)
    return {"online": online, "lost": lost, "notices": notices, "cpu": cpu / elapsed * 100, "us_per_report": cpu / max(reports, 1) * 1e6,
            "kib_per_rig": (rss - idle_rss) / max(online, 1) / 1024, "idle_mib": idle_rss / 2**20}


def steady_state(args):
    """Each build at each farm size (and alarm setting), in alternating rounds; medians."""
    if args.alarms:
        return steady_alarms(args)
    results = {}
    for _ in range(args.rounds):
        for build in args.builds:
            for rigs in args.rigs:
                r = steady_once(build, rigs, args.steady)
                results.setdefault((build, rigs), []).append(r)
                print(f"steady round: {build} {rigs} rigs: {r['cpu']:.2f} % CPU, {r['us_per_report']:.1f} µs/report, "
                      f"{r['kib_per_rig']:.2f} KiB/rig, {r['online']} online, {r['lost']} lost", flush=True)
    for build in args.builds:
        per = {}
        for rigs in args.rigs:
            rounds = results[(build, rigs)]
            med = {k: statistics.median(r[k] for r in rounds) for k in ("cpu", "us_per_report", "kib_per_rig")}
            per[rigs] = med
            print(f"steady: {build}: {rigs} rigs: CPU {med['cpu']:.2f} % of one core (budget 2 % at 10,000), "
                  f"{med['us_per_report']:.1f} µs of monitor CPU per report, "
                  f"{med['kib_per_rig']:.2f} KiB per rig (budget 4 KiB)")
        if len(args.rigs) > 1:
            small, large = min(args.rigs), max(args.rigs)
            print(f"steady: {build}: cost per report at {small} rigs is "
                  f"{per[small]['us_per_report'] / per[large]['us_per_report']:.2f} x the cost at {large} "
                  f"(budget 1.5)")


def steady_alarms(args):
    """One build, alarms off and on in alternating rounds: what the rules add to the monitor's CPU."""
    build, rigs = args.builds[0], max(args.rigs)
    results = {}
    for _ in range(args.rounds):
        for alarms in args.alarms:
            r = steady_once(build, rigs, args.steady, alarms)
            results.setdefault(alarms, []).append(r)
            print(f"alarms round: {alarms}: {rigs} rigs: {r['cpu']:.2f} % CPU, {r['us_per_report']:.1f} µs/report, "
                  f"{r['notices']} temperature notices, {r['online']} online, {r['lost']} lost", flush=True)
    med = {a: statistics.median(r["cpu"] for r in results[a]) for a in args.alarms}
    for a in args.alarms:
        print(f"alarms: {a}: CPU {med[a]:.2f} % of one core (median of {args.rounds})")
    if "off" in med and "on" in med and med["off"] > 0:
        print(f"alarms: on / off = {med['on'] / med['off']:.3f} (budget 1.10)")


def hostile(args):
    """10,000 rigs reporting while 200 connections flood records or hold unfinished lines."""
    import threading
    build = args.builds[0]
    for kind in ("records", "partial lines"):
        port = free_port()
        with tempfile.TemporaryDirectory() as data_dir:
            monitor, out, agent, _ = farm_online(build, args.rigs[-1], port, data_dir, True)
            idle = status_kib(monitor.pid, "VmRSS")
            before = last_stats(monitor)
            t0 = time.time()
            done = threading.Event()

            def flood():
                peers = []
                for _ in range(200):
                    s = socket.create_connection(("127.0.0.1", port))
                    s.setblocking(False)
                    peers.append(s)
                if kind == "records":
                    chunk = b"%a:b!%wallet:0x1234!\n" * 3000
                    while not done.is_set():
                        for s in peers:
                            try:
                                s.send(chunk)
                            except (BlockingIOError, OSError):
                                pass
                else:
                    for s in peers:
                        try:
                            s.send(b"x" * 60000)
                        except (BlockingIOError, OSError):
                            pass
                    done.wait()
                for s in peers:
                    s.close()

            thread = threading.Thread(target=flood)
            thread.start()
            end = time.time() + args.hostile_seconds
            while time.time() < end:
                out.poll()
            after = last_stats(monitor)
            elapsed = time.time() - t0
            done.set()
            thread.join()
            peak = status_kib(monitor.pid, "VmHWM")
            stop(agent)
            stop(monitor)
        rate = (after.get("reports", 0) - before.get("reports", 0)) / elapsed
        print(f"hostile: 200 connections sending {kind} for {args.hostile_seconds} s beside {args.rigs[-1]} rigs: "
              f"peak {(peak - idle) / 1024:.1f} MiB above idle (budget 64), rigs online {after.get('online')}, "
              f"their reports {rate:,.0f}/s (expected {args.rigs[-1] / 10:,.0f}/s), "
              f"lines read {after.get('lines', 0) - before.get('lines', 0):,}, held closes {after.get('held_closes')}")


RATE = re.compile(r"(\d+) lines/s")


def flood_rates(args, port, reader_pid):
    """Per-second send rates after the first two seconds, and the reader's CPU
    seconds per million lines over the whole flood."""
    agent = start_agent(args.builds[0], port, args.flood_rigs, ["--flood", "--stats", "--interval", "10"])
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
            monitor, out = start_monitor(args.builds[0], port, data_dir)
            rates, cpu = flood_rates(args, port, monitor.pid)
            monitor_rates += rates
            monitor_cpu.append(cpu)
            stop(monitor)
        port = free_port()
        reader = subprocess.Popen([f"{args.builds[0]}/bin/epoll_reader", str(port)], stdout=subprocess.DEVNULL)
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
    p.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "build"),
                   help="build folder, or several separated by commas to compare them round by round")
    p.add_argument("--rigs", default="10000", help="farm sizes, separated by commas (e.g. 1000,10000)")
    p.add_argument("--steady", type=int, default=60)
    p.add_argument("--flood-rigs", type=int, default=1000)
    p.add_argument("--flood-seconds", type=int, default=8)
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--hostile-seconds", type=int, default=20)
    p.add_argument("--alarms", default="", help="off,on: the steady phase with every alarm rule off and on, "
                   "alternating, for the first build and the largest farm")
    p.add_argument("--skip-steady", action="store_true")
    p.add_argument("--skip-peak", action="store_true")
    p.add_argument("--skip-hostile", action="store_true")
    args = p.parse_args()
    args.builds = args.build.split(",")
    args.rigs = [int(r) for r in args.rigs.split(",")]
    args.alarms = [a for a in args.alarms.split(",") if a]
    if not args.skip_steady:
        steady_state(args)
    if not args.skip_hostile:
        hostile(args)
    if not args.skip_peak:
        peak(args)


if __name__ == "__main__":
    main()
