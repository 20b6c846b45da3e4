#!/usr/bin/env bash
# Configures (once) and builds into build/. Extra arguments are ninja targets.
# RIGMON_WERROR=ON (as test.sh and CI set it) turns compiler warnings into
# errors; unset, the build keeps whatever it was configured with.
set -euo pipefail
cd "$(dirname "$0")/.."
args=()
[ -n "${RIGMON_WERROR:-}" ] && args+=("-DRIGMON_WERROR=${RIGMON_WERROR}")
if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${args[@]}" >/dev/null
elif [ -n "${RIGMON_WERROR:-}" ] && ! grep -qx "RIGMON_WERROR:BOOL=${RIGMON_WERROR}" build/CMakeCache.txt; then
    cmake build "${args[@]}" >/dev/null
fi
cmake --build build -- "$@"
