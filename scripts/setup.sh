#!/usr/bin/env bash
# Installs everything the monitor needs to build, run and test on Debian.
# Idempotent: silent when all is in place already.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-charts-dev libqt6opengl6-dev qt6-qpa-plugins
    libgl-dev libasio-dev libsodium-dev libssl-dev zlib1g-dev
    # the history database's driver (loaded at run time)
    libqt6sql6-sqlite
    # run: Chinese glyphs, Qt's own Chinese texts, MP3 playback and an audio sink
    fonts-wqy-microhei qt6-translations-l10n
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-alsa
    # tests: a virtual display with a window manager (how windows stack) and
    # the X client library the stacking test talks to it with, certificates,
    # the metrics format's own parser, and Prometheus with promtool for the
    # shipped rules (tests/sites starts its own; the system service is not used)
    xvfb xauth x11-utils openbox libxcb1-dev openssl python3 python3-prometheus-client prometheus
    # the .deb (scripts/package.sh): CPack finds its library dependencies with
    # file and dpkg-shlibdeps
    file dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
