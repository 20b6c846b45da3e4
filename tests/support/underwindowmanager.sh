#!/usr/bin/env bash
# Runs one test program on a real X server of its own (xvfb-run) with a
# window manager (openbox), so that the test sees the stacking order a
# desktop gives its windows. Needs no display: CI runs it as root without one.
#   underwindowmanager.sh PROGRAM [ARGUMENTS...]
set -euo pipefail

# Exit status of the inner part when the display was not ours to use.
display_lost=75

if [ -z "${RIGMON_UNDER_WM:-}" ]; then
    export RIGMON_UNDER_WM=1
    # -a: a free display number. Two servers started at the same moment may
    # pick the same one; the one that loses tries again.
    for attempt in 1 2 3 4 5; do
        status=0
        xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" "$0" "$@" || status=$?
        [ "$status" -ne "$display_lost" ] && exit "$status"
        echo "display taken by another program (attempt $attempt); trying another one" >&2
        sleep "$attempt"
    done
    exit 1
fi

wm_log=$(mktemp)
openbox --sm-disable >"$wm_log" 2>&1 &
wm=$!
stop_wm() {
    kill "$wm" 2>/dev/null || true
    wait "$wm" 2>/dev/null || true
    rm -f "$wm_log"
}
trap stop_wm EXIT

# The window manager is ready once it announces itself on the root window.
for _ in $(seq 1 200); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
        break
    fi
    if ! kill -0 "$wm" 2>/dev/null; then
        cat "$wm_log" >&2
        exit "$display_lost"
    fi
    sleep 0.1
done
if ! kill -0 "$wm" 2>/dev/null || ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
    echo "openbox did not take the display within 20 s" >&2
    cat "$wm_log" >&2
    exit "$display_lost"
fi

export QT_QPA_PLATFORM=xcb
status=0
"$@" || status=$?
exit "$status"
