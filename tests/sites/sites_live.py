#!/usr/bin/env python3
"""Two sites under one real Prometheus, with the rules and the scrape config
that ship in dist/prometheus.

Two headless monitors (two sites) with simulated rigs, and a Prometheus that
scrapes them through the shipped prometheus-sites.yml (its file_sd targets
filled in here, a short scrape interval, the rules' `for:` shortened). Checks,
through Prometheus' HTTP API: the recording rules' per-coin totals across both
sites; every dashboard query runs; a killed rigagent makes the offline alert
fire; a stopped monitor makes the site-down alert fire.

usage: sites_live.py DIST_DIR   (RIGMON_BIN_DIR names the built programs)
"""

import ctypes
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request

DEADLINE = 60  # seconds; a fault blows it by far, a slow machine does not
FOR_IN_TEST = "5s"
SITE_A = "一号矿场"
SITE_B = "二号矿场"
LISTENING = "指标服务已启动，地址："
LINK_PORT = "监控服务端口："

# Loopback only, whatever proxy the environment names.
OPENER = urllib.request.build_opener(urllib.request.ProxyHandler({}))


class Failure(Exception):
    pass


def die_with_parent():
    # Children end with this script, even when CTest kills it at its timeout.
    libc = ctypes.CDLL("libc.so.6", use_errno=True)
    libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


class Child:
    """A program started for the test, its output gathered line by line."""

    def __init__(self, name, args, env=None, log=None):
        self.name = name
        self.log = log
        self.lines = []
        self._lock = threading.Lock()
        self.proc = subprocess.Popen(
            args, env=env, stdin=subprocess.DEVNULL,
            stdout=log if log else subprocess.PIPE,
            stderr=subprocess.STDOUT, preexec_fn=die_with_parent)
        if not log:
            threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.proc.stdout:
            with self._lock:
                self.lines.append(raw.decode("utf-8", "replace").rstrip("\n"))

    def find(self, text):
        with self._lock:
            for line in self.lines:
                if text in line:
                    return line[line.index(text) + len(text):]
        return None

    def running(self):
        return self.proc.poll() is None

    def stop(self, sig=signal.SIGTERM):
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if self.log:
            self.log.close()

    def tail(self, n=15):
        with self._lock:
            return "\n".join(f"  {self.name}: {line}" for line in self.lines[-n:])


def wait_for(what, check, deadline=DEADLINE):
    """check() until it returns something true; fails with `what` after the deadline."""
    end = time.monotonic() + deadline
    last_error = None
    while time.monotonic() < end:
        try:
            result = check()
            if result:
                return result
        except (OSError, ValueError, KeyError) as error:
            last_error = error
        time.sleep(0.5)
    raise Failure(f"not within {deadline} s: {what}" + (f" (last error: {last_error})" if last_error else ""))


def http_get(url, timeout=10):
    with OPENER.open(url, timeout=timeout) as reply:
        return reply.read().decode("utf-8")


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def coin_totals(exposition):
    """{(coin, unit): value} of rigmonitor_coin_hashrate in a monitor's answer."""
    totals = {}
    pattern = re.compile(r'^rigmonitor_coin_hashrate\{coin="([^"]*)",unit="([^"]*)"\} (\S+)$')
    for line in exposition.splitlines():
        m = pattern.match(line)
        if m:
            totals[(m.group(1), m.group(2))] = float(m.group(3))
    return totals


def gauge(exposition, name):
    m = re.search(rf"^{name} (\S+)$", exposition, re.M)
    return float(m.group(1)) if m else None


class Prometheus:
    def __init__(self, base):
        self.base = base

    def api(self, path, **params):
        url = f"{self.base}/api/v1/{path}"
        if params:
            url += "?" + urllib.parse.urlencode(params)
        answer = json.loads(http_get(url))
        if answer.get("status") != "success":
            raise Failure(f"{path} {params}: {answer}")
        return answer["data"]

    def query(self, expr):
        return self.api("query", query=expr)["result"]

    def alerts(self, name, state="firing"):
        return [a for a in self.api("alerts")["alerts"] if a["labels"].get("alertname") == name and a["state"] == state]


def prepare_config(dist, folder, targets):
    """A copy of the shipped configuration: the same files, with the test's
    targets, short intervals, short `for:` and no Alertmanager."""
    source = os.path.join(dist, "prometheus")
    with open(os.path.join(source, "prometheus-sites.yml"), encoding="utf-8") as f:
        config = f.read()
    changed = re.sub(r"(scrape_interval|evaluation_interval): \d+[smh]", r"\1: 1s", config)
    changed = re.sub(r"^alerting:\n(?:[ #].*\n|\n)*", "", changed, flags=re.M)
    if "scrape_interval: 1s" not in changed or "evaluation_interval: 1s" not in changed or "alerting:" in changed:
        raise Failure("prometheus-sites.yml has changed shape: update this test's copy of it")
    with open(os.path.join(folder, "prometheus-sites.yml"), "w", encoding="utf-8") as f:
        f.write(changed)
    for rules in re.findall(r"^  - (\S+\.yml)$", config, re.M):
        with open(os.path.join(source, rules), encoding="utf-8") as f:
            text = f.read()
        with open(os.path.join(folder, rules), "w", encoding="utf-8") as f:
            f.write(re.sub(r"^(\s+for:) \d+[smh]$", rf"\1 {FOR_IN_TEST}", text, flags=re.M))
    os.makedirs(os.path.join(folder, "targets"))
    with open(os.path.join(folder, "targets", "sites.json"), "w", encoding="utf-8") as f:
        json.dump([{"targets": [address], "labels": {"site": site}} for site, address in targets], f,
                  ensure_ascii=False)


def dashboard_queries(dist):
    with open(os.path.join(dist, "grafana", "rigmonitor-dashboard.json"), encoding="utf-8") as f:
        dashboard = json.load(f)
    panels = list(dashboard["panels"])
    for panel in list(panels):
        panels.extend(panel.get("panels", []))
    return [(panel["title"], target["expr"]) for panel in panels for target in panel.get("targets", [])]


def run(dist, bin_dir, work, children):
    env = dict(os.environ)

    def monitor(site_key):
        data = os.path.join(work, site_key)
        os.makedirs(data)
        env_site = dict(env, RIGMON_INSTANCE_KEY=f"sites-{os.getpid()}-{site_key}")
        child = Child(f"monitor-{site_key}",
                      [os.path.join(bin_dir, "rigmonitor"), "--headless", "--start", "--link-port", "0",
                       "--update-port", "0", "--metrics-port", "0", "--data-dir", data],
                      env=env_site)
        children.append(child)
        return child

    def agent(name, port, rigs, coins, prefix):
        child = Child(name, [os.path.join(bin_dir, "rigagent"), "--host", "127.0.0.1", "--port", str(port),
                             "--rigs", str(rigs), "--coins", coins, "--interval", "1", "--name-prefix", prefix,
                             "--silent-after", "15"])
        children.append(child)
        return child

    monitor_a, monitor_b = monitor("a"), monitor("b")
    urls, link_ports = {}, {}
    for key, child in (("a", monitor_a), ("b", monitor_b)):
        urls[key] = wait_for(f"{child.name} names its metrics address", lambda c=child: c.find(LISTENING))
        link_ports[key] = int(wait_for(f"{child.name} names its link port", lambda c=child: c.find(LINK_PORT)))
    # Site A mines ETH and ZEC; site B ZEC only: the ZEC total spans both sites.
    agent("agent-a", link_ports["a"], 3, "ETH,ZEC", "north")
    lone = agent("agent-a-lone", link_ports["a"], 1, "ETH", "lone")
    agent("agent-b", link_ports["b"], 2, "ZEC", "south")

    # The agents fall silent after 15 s with their connections open: from
    # then on every figure holds still, so Prometheus' totals can be compared
    # with what each monitor itself serves.
    for child in children[2:]:
        wait_for(f"{child.name} falls silent", lambda c=child: c.find("silent from now on") is not None)
    served = {}
    for key, expected_online in (("a", 4), ("b", 2)):
        text = wait_for(f"monitor {key} serves {expected_online} rigs online",
                        lambda k=key, n=expected_online: (lambda t: t if gauge(t, "rigmonitor_rigs_online") == n
                                                          else None)(http_get(urls[k])))
        served[key] = coin_totals(text)
    expected = {}
    for totals in served.values():
        for coin_unit, value in totals.items():
            expected[coin_unit] = expected.get(coin_unit, 0.0) + value
    for coin_unit in (("ETH", "Mh/s"), ("ZEC", "H/s")):
        if expected.get(coin_unit, 0) <= 0:
            raise Failure(f"the rigs reported no {coin_unit[0]} hashrate before falling silent: {served}")

    port = free_port()
    config_dir = os.path.join(work, "prometheus")
    os.makedirs(config_dir)
    prepare_config(dist, config_dir, [(SITE_A, urllib.parse.urlsplit(urls["a"]).netloc),
                                      (SITE_B, urllib.parse.urlsplit(urls["b"]).netloc)])
    prometheus_log = open(os.path.join(work, "prometheus.log"), "wb")
    prometheus = Child("prometheus",
                       [shutil.which("prometheus") or "/usr/bin/prometheus",
                        f"--config.file={os.path.join(config_dir, 'prometheus-sites.yml')}",
                        f"--storage.tsdb.path={os.path.join(work, 'tsdb')}",
                        f"--web.listen-address=127.0.0.1:{port}"],
                       log=prometheus_log)
    children.append(prometheus)
    prom = Prometheus(f"http://127.0.0.1:{port}")

    def ready():
        if not prometheus.running():
            raise Failure("prometheus ended at start; its log follows")
        return http_get(f"{prom.base}/-/ready") is not None

    wait_for("prometheus is ready", ready)

    def sites_up():
        up = {s["metric"].get("site"): s["value"][1] for s in prom.query('up{job="rigmonitor"}')}
        return up == {SITE_A: "1", SITE_B: "1"}

    wait_for("prometheus scrapes both sites (up == 1)", sites_up)

    # The recording rules' totals per coin, across both sites and per site.
    def totals_match():
        got = {(s["metric"]["coin"], s["metric"]["unit"]): float(s["value"][1])
               for s in prom.query("coin:rigmonitor_coin_hashrate:sum")}
        return got.keys() == expected.keys() and all(
            abs(got[k] - v) <= 1e-9 * max(1.0, abs(v)) for k, v in expected.items())

    wait_for(f"coin:rigmonitor_coin_hashrate:sum gives the farm's totals {expected}", totals_match)
    for key, site in (("a", SITE_A), ("b", SITE_B)):
        got = {(s["metric"]["coin"], s["metric"]["unit"]): float(s["value"][1])
               for s in prom.query(f'site_coin:rigmonitor_coin_hashrate:sum{{site="{site}"}}')}
        if got != served[key]:
            raise Failure(f"site_coin:rigmonitor_coin_hashrate:sum for {site}: {got}, its monitor serves {served[key]}")
    online = prom.query(":rigmonitor_rigs_online:sum")
    if [s["value"][1] for s in online] != ["6"]:
        raise Failure(f":rigmonitor_rigs_online:sum is {online}, not 6")
    print(f"totals across sites: {expected}")

    # Every dashboard query runs against the real series ($site as All).
    for title, expr in dashboard_queries(dist):
        prom.query(expr.replace("$site", ".*"))
    online_panel = [expr for title, expr in dashboard_queries(dist) if title == "在线矿机"]
    if [s["value"][1] for s in prom.query(online_panel[0].replace("$site", ".*"))] != ["6"]:
        raise Failure("the dashboard's online count is not 6")

    if prom.alerts("RigmonitorRigOffline") or prom.alerts("RigmonitorSiteDown"):
        raise Failure("alerts fire before anything went wrong")

    # One rig of site A goes away with its agent.
    lone.stop(signal.SIGKILL)

    def offline_fires():
        firing = prom.alerts("RigmonitorRigOffline")
        return firing if any(a["labels"].get("rig") == "lone0001" for a in firing) else None

    firing = wait_for("RigmonitorRigOffline fires for lone0001", offline_fires)
    labels = firing[0]["labels"]
    if len(firing) != 1 or labels.get("site") != SITE_A or labels.get("severity") != "warning":
        raise Failure(f"the offline alerts are {firing}")
    print(f"offline alert: {labels} {firing[0]['annotations'].get('summary')}")
    # A quarter of site A's rigs went: the farm's fall fires too.
    wait_for("RigmonitorFarmOnlineDrop fires for site A",
             lambda: any(a["labels"].get("site") == SITE_A for a in prom.alerts("RigmonitorFarmOnlineDrop")))

    # Site B's monitor stops.
    monitor_b.stop(signal.SIGTERM)

    def site_down_fires():
        firing = prom.alerts("RigmonitorSiteDown")
        return firing if any(a["labels"].get("site") == SITE_B for a in firing) else None

    firing = wait_for("RigmonitorSiteDown fires for site B", site_down_fires)
    if len(firing) != 1 or firing[0]["labels"].get("severity") != "critical":
        raise Failure(f"the site-down alerts are {firing}")
    print(f"site-down alert: {firing[0]['labels']} {firing[0]['annotations'].get('summary')}")
    # Site A still answers.
    if not any(s["metric"].get("site") == SITE_A and s["value"][1] == "1" for s in prom.query('up{job="rigmonitor"}')):
        raise Failure("site A's monitor reads down too")


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    dist = sys.argv[1]
    bin_dir = os.environ.get("RIGMON_BIN_DIR", "")
    missing = [p for p in ("rigmonitor", "rigagent") if not os.access(os.path.join(bin_dir, p), os.X_OK)]
    if missing:
        print(f"RIGMON_BIN_DIR={bin_dir!r} holds no {', '.join(missing)}: run through ctest", file=sys.stderr)
        return 1
    if not (shutil.which("prometheus") or os.access("/usr/bin/prometheus", os.X_OK)):
        print("prometheus is not installed (Debian package prometheus; scripts/setup.sh installs it)",
              file=sys.stderr)
        return 1
    children = []
    with tempfile.TemporaryDirectory(prefix="rigmon-sites-") as work:
        try:
            run(dist, bin_dir, work, children)
            print("PASS")
            return 0
        except Failure as failure:
            print(f"FAIL: {failure}", file=sys.stderr)
            for child in children:
                if child.name != "prometheus":
                    print(child.tail(), file=sys.stderr)
            log = os.path.join(work, "prometheus.log")
            if os.path.exists(log):
                with open(log, encoding="utf-8", errors="replace") as f:
                    print("".join(f.readlines()[-20:]), file=sys.stderr)
            return 1
        finally:
            for child in reversed(children):
                child.stop()


if __name__ == "__main__":
    sys.exit(main())
