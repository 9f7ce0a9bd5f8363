#!/usr/bin/env bash
# Installs what is missing, builds and starts the configurator.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh" -DCFG_BUILD_TESTS=OFF -DCFG_BUILD_BENCH=OFF
exec "${BUILD_DIR:-$root/build}/src/Configurator" "$@"
