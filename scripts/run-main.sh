#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the main job on the bundled data.
# Until the first program lands, the main job is the build itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
BUILD_DIR=$build_dir bash "$root/scripts/build.sh"
echo "run-main: build finished in $build_dir"
