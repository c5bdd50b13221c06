#!/usr/bin/env bash
# Configures and builds the project. BUILD_DIR (default: build), extra CMAKE_ARGS and JOBS (parallel
# compiles, default: every core) may be set.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
bash "$root/scripts/install-deps.sh"
# shellcheck disable=SC2086
cmake -S "$root" -B "$build_dir" -G Ninja ${CMAKE_ARGS:-}
cmake --build "$build_dir" --parallel "${JOBS:-$(nproc)}"
