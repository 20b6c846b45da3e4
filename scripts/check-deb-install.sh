#!/usr/bin/env bash
# Builds the .deb, installs it with apt-get (so its Depends come in) and starts
# the installed monitor without a window until it says the service started.
# Meant for a brand-new Debian 12, as root:
#   ../shared/tools/fresh-debian-check scripts/check-deb-install.sh
set -euo pipefail
cd "$(dirname "$0")/.."

fail() { echo "check-deb-install: $*" >&2; exit 1; }

deb=$(scripts/package.sh | tee /dev/stderr | tail -n1)
echo "check-deb-install: installing $deb"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get install -y -qq "$deb" >/dev/null

for f in /usr/bin/rigmonitor /usr/bin/rigagent /etc/rigmonitor/install.ini \
    /usr/share/applications/rigmonitor.desktop /usr/share/icons/hicolor/256x256/apps/rigmonitor.png \
    /usr/lib/systemd/system/rigmonitor.service \
    /usr/share/rigmonitor/prometheus/prometheus-sites.yml /usr/share/rigmonitor/prometheus/rigmonitor-alerts.yml \
    /usr/share/rigmonitor/prometheus/rigmonitor-records.yml /usr/share/rigmonitor/grafana/rigmonitor-dashboard.json \
    /usr/share/doc/rigmonitor/multi-site.md; do
    [ -e "$f" ] || fail "$f is not installed"
done
dpkg-query -W -f='${Conffiles}' rigmonitor | grep -q /etc/rigmonitor/install.ini ||
    fail "install.ini is not a conffile"

work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

# Starts the installed monitor with the given arguments and waits (30 s at
# most) until its run log on stdout says the service started.
start_monitor() {
    rigmonitor --headless --start --link-port 0 "$@" >"$work/out" 2>&1 &
    pid=$!
    for _ in $(seq 300); do
        grep -q "监控服务启动成功！" "$work/out" && return 0
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    cat "$work/out" >&2
    fail "rigmonitor $* did not report the service started"
}

stop_monitor() {
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=""
}

metrics=()
if rigmonitor --help | grep -q -- "--metrics-port"; then
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    metrics=(--metrics-port "$port")
fi

start_monitor --data-dir /tmp/rigdata "${metrics[@]}"
[ -f /tmp/rigdata/LanmaiMonitor.log ] || fail "no run log in /tmp/rigdata"
if [ ${#metrics[@]} -gt 0 ]; then
    python3 -c 'import sys, urllib.request; sys.stdout.write(urllib.request.urlopen(sys.argv[1], timeout=10).read().decode())' \
        "http://127.0.0.1:${metrics[1]}/metrics" >"$work/metrics" || fail "no answer on /metrics"
    grep -q "^rigmonitor_" "$work/metrics" || fail "/metrics has no rigmonitor_ line"
    echo "check-deb-install: /metrics answers"
fi
stop_monitor
# The history's database driver comes with the package: the file is made and reads back.
[ -s /tmp/rigdata/history.sqlite ] || fail "no history.sqlite in /tmp/rigdata"
rigmonitor --data-dir /tmp/rigdata --history-export farm --since 1h >"$work/history" 2>&1 ||
    { cat "$work/history" >&2; fail "--history-export failed"; }
echo "check-deb-install: history is recorded and exported"

# Without --data-dir an installed monitor keeps its files in the user's XDG
# data folder, even for root, who could write /usr/bin.
export HOME="$work/home" XDG_DATA_HOME=""
start_monitor
stop_monitor
[ -f "$HOME/.local/share/rigmonitor/LanmaiMonitor.log" ] || fail "no run log in ~/.local/share/rigmonitor"
[ ! -e /usr/bin/LanmaiMonitor.log ] || fail "the run log went to /usr/bin"

echo "check-deb-install: $deb installs and the monitor starts"
