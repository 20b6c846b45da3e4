#!/usr/bin/env bash
# Builds the monitor and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
# Warnings are errors here, as in CI.
RIGMON_WERROR=ON scripts/build.sh
cd build
ctest --output-on-failure -j "$(nproc)" "$@"
