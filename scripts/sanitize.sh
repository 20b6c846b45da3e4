#!/usr/bin/env bash
# Builds the monitor, the agent and every test with AddressSanitizer and
# UndefinedBehaviorSanitizer (RIGMON_SANITIZE=ON, a Debug build) and runs the
# whole suite there. A finding fails the test that meets it; a monitor or
# agent process a test starts fails that test too (its report is in the
# process's stderr: run it by hand to read it).
#
#   scripts/sanitize.sh [ctest arguments...]     e.g. scripts/sanitize.sh -R test_base
#
# The build goes to build-asan/ (RIGMON_SANITIZE_DIR to put it elsewhere);
# RIGMON_JOBS sets the build's and the suite's parallelism (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
dir=${RIGMON_SANITIZE_DIR:-build-asan}
jobs=${RIGMON_JOBS:-$(nproc)}
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRIGMON_SANITIZE=ON >/dev/null
fi
cmake --build "$dir" -j "$jobs"
ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
