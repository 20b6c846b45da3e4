#!/usr/bin/env bash
# Builds a Release tree for prefix /usr in build-package/ and packs it as a
# Debian package; prints the .deb's path. Install it with
#   sudo apt-get install ./build-package/rigmonitor_*.deb
# Extra arguments go to CMake's configure step (e.g. -DRIGMON_WITH_GUI=OFF).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DBUILD_TESTING=OFF "$@" >/dev/null
# Everything, so that every installed program is built (tests are off).
cmake --build build-package -j "$(nproc)"
rm -f build-package/*.deb
(cd build-package && cpack -G DEB >/dev/null)
realpath build-package/*.deb
