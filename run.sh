#!/usr/bin/env bash
# Installs what is missing, builds Velnomark and starts it.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target Velnomark
if [ "$(id -u)" -eq 0 ]; then
  # Chromium refuses its sandbox when run as root.
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
exec "$BUILD_DIR/Velnomark/Velnomark" "$@"
