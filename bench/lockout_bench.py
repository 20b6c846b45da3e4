#!/usr/bin/env python3
"""Lock-out attacks against a headless monitor with a farm of simulated rigs.

  bench/lockout_bench.py [--build build] [--rigs 500] [--fakes 21000]
                         [--sockets 25000] [--hold 40] [--addresses 1]
                         [--config KEY=VALUE ...] [--skip-fakes] [--skip-sockets]

Fakes: `peerflood oneline` opens --fakes short connections from 127.0.0.2,
each sending one status line with a pcid of its own; then a new real rig
connects. Prints the attack's time, the rows left, the monitor's memory above
idle (peak and after), whether the new rig got its row and how soon.
Sockets: two `peerflood hold` processes open --sockets connections without a
line (from --addresses loopback addresses) and hold them --hold seconds;
5 s in, 20 new rigs start. Prints the monitor's peak open files, the
connections refused and closed as unidentified, and when the new rigs came
online. The farm reports from 127.0.0.1 throughout; its losses are printed.
Settings for config.ini's [监控器] section go in with --config (e.g.
--config 每地址每小时新矿机上限=100000).
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

PAGE = os.sysconf("SC_PAGE_SIZE")


def status_kib(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def open_files(pid):
    try:
        return len(os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return 0


class Process:
    """A program whose output lines are gathered on threads of their own."""

    def __init__(self, args, env=None):
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        self.out, self.err = [], []
        for stream, lines in ((self.proc.stdout, self.out), (self.proc.stderr, self.err)):
            threading.Thread(target=self._read, args=(stream, lines), daemon=True).start()

    @staticmethod
    def _read(stream, lines):
        for raw in stream:
            lines.append(raw.decode("utf-8", "replace").rstrip("\n"))

    def stat(self, name):
        for line in reversed(self.err):
            m = re.search(rf"\b{name}=(\d+)", line)
            if m:
                return int(m.group(1))
        return -1

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()


def came_online(monitor, prefix):
    return sum(1 for l in list(monitor.out) if "矿工：" + prefix in l and l.endswith("上线"))


def went_offline(monitor, prefix):
    return sum(1 for l in list(monitor.out) if prefix in l and "与监控器断开连接" in l)


def wait_for(predicate, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.05)
    return predicate()


def start_monitor(build, config):
    data = tempfile.mkdtemp(prefix="lockout-bench-")
    if config:
        # config.ini is GBK (the settings' encoding on the operator's PCs).
        text = "[监控器]\r\n" + "".join(f"{k}={v}\r\n" for k, v in config)
        with open(os.path.join(data, "config.ini"), "wb") as f:
            f.write(text.encode("gbk"))
    env = dict(os.environ, RIGMON_INSTANCE_KEY=f"lockout-bench-{os.getpid()}-{time.monotonic_ns()}")
    monitor = Process([f"{build}/bin/rigmonitor", "--headless", "--start", "--stats", "--data-dir", data,
                       "--link-port", "0", "--update-port", "0"], env)
    if not wait_for(lambda: any("监控服务端口：" in l for l in monitor.out), 15):
        sys.exit("the monitor did not start: " + "\n".join(monitor.err[-5:]))
    port = int(next(l for l in monitor.out if "监控服务端口：" in l).split("监控服务端口：")[1])
    return monitor, port


def agent(build, port, prefix, rigs, interval):
    return Process([f"{build}/bin/rigagent", "--host", "127.0.0.1", "--port", str(port), "--rigs", str(rigs),
                    "--interval", str(interval), "--name-prefix", prefix])


def with_farm(args):
    monitor, port = start_monitor(args.build, args.config)
    farm = agent(args.build, port, "farm", args.rigs, 10)
    if not wait_for(lambda: came_online(monitor, "farm") >= args.rigs, 60):
        sys.exit(f"the farm did not come online: {came_online(monitor, 'farm')} of {args.rigs}")
    time.sleep(2)
    return monitor, port, farm


def fakes_attack(args):
    monitor, port, farm = with_farm(args)
    pid = monitor.proc.pid
    idle = status_kib(pid, "VmRSS")
    started = time.monotonic()
    flood = Process([f"{args.build}/bin/peerflood", "oneline", str(port), str(args.fakes), "2"])
    flood.proc.wait()
    took = time.monotonic() - started
    time.sleep(2)
    rows = monitor.stat("rigs")
    new = agent(args.build, port, "late", 1, 1)
    asked = time.monotonic()
    # Joined when counted online: its run-log line follows one report interval later.
    joined = wait_for(lambda: monitor.stat("online") > args.rigs, 20)
    joined_after = time.monotonic() - asked
    time.sleep(3)
    kept = joined and went_offline(monitor, "late") == 0
    print(f"fakes: {args.fakes} one-line connections from 127.0.0.2 in {took:.1f} s "
          f"({' '.join(flood.out)})")
    print(f"  rows after the attack {rows} (farm {args.rigs}); evicted {monitor.stat('evicted')}, "
          f"refused for the address budget {monitor.stat('budget_refused')}")
    print(f"  memory: idle {idle / 1024:.1f} MiB, peak +{(status_kib(pid, 'VmHWM') - idle) / 1024:.1f} MiB, "
          f"now +{(status_kib(pid, 'VmRSS') - idle) / 1024:.1f} MiB")
    print(f"  new real rig: " + (f"online after {joined_after:.2f} s, still online 3 s later: {kept}"
                                 if joined else "no row within 20 s"))
    print(f"  farm rigs that went offline: {went_offline(monitor, 'farm')}; online now {monitor.stat('online')}")
    for process in (new, farm, monitor):
        process.stop()


def sockets_attack(args):
    monitor, port, farm = with_farm(args)
    pid = monitor.proc.pid
    half = args.sockets // 2
    per = max(1, args.addresses // 2)
    floods = [Process([f"{args.build}/bin/peerflood", "hold", str(port), str(n), str(first), str(per), str(args.hold)])
              for n, first in ((half, 10), (args.sockets - half, 10 + per if args.addresses > 1 else 10))]
    started = time.monotonic()
    peak_files, late, joined_at, opened_at = 0, None, [], None
    new_rigs = 20
    while time.monotonic() - started < args.hold:
        now = time.monotonic() - started
        peak_files = max(peak_files, open_files(pid))
        if opened_at is None and all(f.out for f in floods):
            opened_at = now
        if late is None and now >= 5:
            late = agent(args.build, port, "late", new_rigs, 2)
            late_started = now
        if late is not None:
            while len(joined_at) < monitor.stat("online") - args.rigs:
                joined_at.append(now - late_started)
        time.sleep(0.1)
    print(f"sockets: {args.sockets} from {args.addresses} address(es), held {args.hold} s; all tried after "
          f"{opened_at if opened_at is not None else float('nan'):.1f} s ({', '.join(' '.join(f.out) for f in floods)})")
    print(f"  monitor open files: peak {peak_files}; connections refused at the cap {monitor.stat('refused')}, "
          f"closed as unidentified {monitor.stat('shed')}")
    if joined_at:
        print(f"  {len(joined_at)} of {new_rigs} rigs started 5 s into the flood came online; first after "
              f"{joined_at[0]:.2f} s, last after {joined_at[-1]:.2f} s")
    else:
        print(f"  none of {new_rigs} rigs started 5 s into the flood came online during it")
    print(f"  farm rigs that went offline: {went_offline(monitor, 'farm')}; online now {monitor.stat('online')}")
    for process in floods + [late, farm, monitor]:
        if process is not None:
            process.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--rigs", type=int, default=500)
    parser.add_argument("--fakes", type=int, default=21000)
    parser.add_argument("--sockets", type=int, default=25000)
    parser.add_argument("--hold", type=int, default=40)
    parser.add_argument("--addresses", type=int, default=1)
    parser.add_argument("--config", action="append", default=[],
                        type=lambda v: tuple(v.split("=", 1)), help="KEY=VALUE for [监控器]")
    parser.add_argument("--skip-fakes", action="store_true")
    parser.add_argument("--skip-sockets", action="store_true")
    args = parser.parse_args()
    if not args.skip_fakes:
        fakes_attack(args)
    if not args.skip_sockets:
        sockets_attack(args)


if __name__ == "__main__":
    main()
