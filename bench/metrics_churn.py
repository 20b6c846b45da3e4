#!/usr/bin/env python3
"""/metrics under scrapers that connect and drop.

A headless monitor (`rigmonitor --headless --start --metrics-port P`) with a
rigagent farm (1,000 rigs by default, reporting every 10 s). A scraper asks
for /metrics one request after another, first alone, then while 200 clients
keep connecting, sending the request and closing before the answer; prints the
median and worst scrape time of each phase (a scrape turned away because every
place was taken asks again at once; the time counts from its first try, and
the turn-aways are counted). Then, with the churn still on, SIGTERM: the time
until the process has ended (killed after --term-wait seconds).

With several builds (--build old/build,build) the builds run in alternating
rounds on the same machine. --hostile N adds N link peers whose GPU text is
"GPU0[" twelve thousand times.

    python3 bench/metrics_churn.py --build build
    python3 bench/metrics_churn.py --build /tmp/old/build,build --rounds 2
"""

import argparse
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def read_lines(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8", "replace").splitlines()


def scrape_once(port, timeout):
    """One GET /metrics: the answer's bytes (empty when turned away or timed out)."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
            s.settimeout(timeout)
            s.sendall(b"GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            chunks = []
            while True:
                chunk = s.recv(1 << 16)
                if not chunk:
                    break
                chunks.append(chunk)
            return b"".join(chunks)
    except OSError:
        return b""


def scrape(port, timeout):
    """(seconds, turn-aways, answered): asks again while turned away, until timeout."""
    start = time.monotonic()
    turned_away = 0
    while time.monotonic() - start < timeout:
        answer = scrape_once(port, timeout - (time.monotonic() - start))
        if answer.startswith(b"HTTP/1.1 200"):
            return time.monotonic() - start, turned_away, True
        turned_away += 1
        time.sleep(0.005)
    return time.monotonic() - start, turned_away, False


def online(port):
    answer = scrape_once(port, 30)
    for line in answer.split(b"\n"):
        if line.startswith(b"rigmonitor_rigs_online "):
            return int(line.split()[1])
    return 0


def churn(port, stop, counter):
    """Connects, asks, and drops before the answer, until stopped."""
    while not stop.is_set():
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=2) as s:
                s.sendall(b"GET /metrics HTTP/1.1\r\n\r\n")
            counter[0] += 1
        except OSError:
            time.sleep(0.01)


def hostile_peers(port, count):
    text = b"GPU0[" * 12000
    peers = []
    for i in range(count):
        s = socket.create_connection(("127.0.0.1", port))
        s.sendall(f"<矿工:gpu{i}><总算力:1><GPU:".encode() + text + f"><币种:ETH><code:>{{%pcid:GPU{i}!}}\n".encode())
        peers.append(s)
    return peers


def summary(times):
    if not times:
        return "none"
    return f"median {statistics.median(times) * 1000:.0f} ms, worst {max(times) * 1000:.0f} ms"


def round_of(build, args):
    data_dir = tempfile.mkdtemp(prefix="metrics_churn-")
    link, update, metrics = free_port(), free_port(), free_port()
    env = dict(os.environ, RIGMON_INSTANCE_KEY=f"metrics-bench-{os.getpid()}-{metrics}")
    out_path = os.path.join(data_dir, "stdout.txt")
    with open(out_path, "wb") as out, open(os.path.join(data_dir, "stderr.txt"), "wb") as err:
        monitor = subprocess.Popen(
            [f"{build}/bin/rigmonitor", "--headless", "--start", "--data-dir", data_dir, "--link-port", str(link),
             "--update-port", str(update), "--metrics-port", str(metrics)], stdout=out, stderr=err, env=env)
    agent = None
    peers = []
    stop = threading.Event()
    threads = []
    try:
        deadline = time.time() + 20
        while time.time() < deadline and not any("指标服务已启动" in l for l in read_lines(out_path)):
            time.sleep(0.1)
        agent = subprocess.Popen([f"{build}/bin/rigagent", "--host", "127.0.0.1", "--port", str(link), "--rigs",
                                  str(args.rigs), "--interval", "10", "--name-prefix", "farm"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        peers = hostile_peers(link, args.hostile)
        want = args.rigs + args.hostile
        deadline = time.time() + 120
        while time.time() < deadline and online(metrics) < want:
            time.sleep(0.5)
        got = online(metrics)
        if got < want:
            print(f"  {build}: only {got} of {want} rigs online, figures below are of those")

        quiet = [scrape(metrics, args.timeout) for _ in range(args.scrapes)]

        counter = [0]
        threads = [threading.Thread(target=churn, args=(metrics, stop, counter), daemon=True)
                   for _ in range(args.clients)]
        for t in threads:
            t.start()
        time.sleep(1)
        busy = []
        for _ in range(args.scrapes):
            busy.append(scrape(metrics, args.timeout))
            time.sleep(0.2)
        dropped = counter[0]

        term = time.monotonic()
        monitor.send_signal(signal.SIGTERM)
        try:
            monitor.wait(args.term_wait)
            ended = time.monotonic() - term
        except subprocess.TimeoutExpired:
            ended = None
        return {"quiet": quiet, "busy": busy, "dropped": dropped, "term": ended}
    finally:
        stop.set()
        for t in threads:
            t.join()
        for s in peers:
            s.close()
        if monitor.poll() is None:
            monitor.kill()
            monitor.wait()
        if agent:
            agent.kill()
            agent.wait()
        shutil.rmtree(data_dir, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build", help="build folders, comma-separated")
    parser.add_argument("--rigs", type=int, default=1000)
    parser.add_argument("--clients", type=int, default=200, help="clients that connect and drop")
    parser.add_argument("--scrapes", type=int, default=10, help="scrapes in each phase")
    parser.add_argument("--hostile", type=int, default=0, help="link peers with a hostile GPU text")
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--timeout", type=float, default=20, help="seconds a scrape may take")
    parser.add_argument("--term-wait", type=float, default=30, help="seconds to wait for the exit after SIGTERM")
    args = parser.parse_args()
    builds = args.build.split(",")
    for build in builds:
        if not os.path.exists(f"{build}/bin/rigmonitor") or not os.path.exists(f"{build}/bin/rigagent"):
            sys.exit(f"{build}/bin has no rigmonitor or rigagent")
    results = {b: [] for b in builds}
    for r in range(args.rounds):
        for build in builds:
            results[build].append(round_of(build, args))
    print(f"/metrics at {args.rigs} rigs (+{args.hostile} hostile), {args.clients} clients connecting and dropping, "
          f"{args.scrapes} scrapes per phase, {args.rounds} round(s)")
    for build in builds:
        rounds = results[build]
        for phase, name in (("quiet", "alone"), ("busy", "during the churn")):
            done = [t for r in rounds for (t, _, ok) in r[phase] if ok]
            failed = sum(1 for r in rounds for (_, _, ok) in r[phase] if not ok)
            turned = sum(n for r in rounds for (_, n, _) in r[phase])
            print(f"  {build}: scrape {name}: {summary(done)}; {turned} turn-aways, "
                  f"{failed} without an answer in {args.timeout:.0f} s")
        print(f"  {build}: abandoned requests during the churn: "
              f"{', '.join(str(r['dropped']) for r in rounds)}")
        terms = ", ".join(f"{r['term']:.2f} s" if r["term"] is not None else f"still running after {args.term_wait:.0f} s"
                          for r in rounds)
        print(f"  {build}: SIGTERM to exit during the churn: {terms}")


if __name__ == "__main__":
    main()
