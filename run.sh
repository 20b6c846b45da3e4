#!/usr/bin/env bash
# Builds and starts the monitor. All arguments go to rigmonitor, for example
#   ./run.sh --demo 20        also starts 20 simulated rigs
#   ./run.sh --headless --start
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh rigmonitor rigagent

headless=0
for arg in "$@"; do [ "$arg" = "--headless" ] && headless=1; done
if [ $headless -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found, so the window cannot open here."
    echo "Run the monitor without a window instead:"
    echo "    build/bin/rigmonitor --headless --start $*"
    echo "or start a virtual display:  xvfb-run -a ./run.sh $*"
    exit 2
fi
exec build/bin/rigmonitor "$@"
