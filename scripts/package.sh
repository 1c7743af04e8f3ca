#!/usr/bin/env bash
# Builds the .deb for Debian and Ubuntu and prints its path. Usage: scripts/package.sh [build-dir]
# Install it with: sudo apt-get install ./meterhost_<version>_<arch>.deb
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-package}

bash "$here/scripts/deps.sh"
# Only the programs go into the package, so only they are built (not the tests).
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target meterhost meterhost-cli
rm -f "$build"/meterhost_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/meterhost_*.deb
