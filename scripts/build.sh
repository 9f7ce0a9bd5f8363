#!/usr/bin/env bash
# Configures and builds into ${BUILD_DIR:-build}; SANITIZE=1 adds ASan and UBSan.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
    -DCFG_SANITIZE="${SANITIZE:-OFF}" "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
