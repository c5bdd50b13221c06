#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. JOBS (default: every core) is the
# number of parallel compiles and tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
BUILD_DIR=$build_dir bash "$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build_dir" --output-on-failure --timeout 600 -j "${JOBS:-$(nproc)}"
