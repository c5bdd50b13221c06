#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the main job: a map generated from the
# template shipped beside the programs (native map and h3m), then that h3m converted to the native
# form and back with the converter's round-trip check. Until the shipped databases hold map objects
# the map tools run on the fixture database (build/bin/fixture-tools).
# MAIN_JOB_DIR sets where the files go (default: <build>/main-job); SEED the seed (default: 42).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
BUILD_DIR=$build_dir bash "$root/scripts/build.sh"

bin=$build_dir/bin
# The map tools that run on the fixture database: the shipped databases hold no map objects yet.
tools=$bin/fixture-tools
out=${MAIN_JOB_DIR:-$build_dir/main-job}
seed=${SEED:-42}
rm -rf "$out"
mkdir -p "$out/roundtrip"

# Runs one step with its log in $out/<name>.log; on failure shows the log's end and stops.
step() {
  local name=$1
  shift
  if ! "$@" >"$out/$name.log" 2>&1; then
    echo "run-main: $name FAILED (exit $?); the end of $out/$name.log:" >&2
    tail -n 20 "$out/$name.log" >&2
    exit 1
  fi
}

size() { stat -c %s "$1"; }

step generate "$tools/MapGenerateTool" \
  --input-zrTpl "$bin/templates/fixture_template.json" \
  --rng-settings-file "$bin/templates/fixture_user_settings.json" \
  --seed "$seed" \
  --output-zrMap "$out/generated.json" \
  --output-h3m "$out/generated.h3m" \
  --tasks ZRTplToZRMap,SaveH3M
echo "run-main: generate: template fixture_template.json, seed $seed -> $out/generated.json ($(size "$out/generated.json") bytes), $out/generated.h3m ($(size "$out/generated.h3m") bytes)"

step roundtrip "$tools/MapConvertTool" \
  --input-h3m "$out/generated.h3m" \
  --input-zrMap "$out/roundtrip/input.json" \
  --output-zrMap "$out/roundtrip/map.json" \
  --output-h3m "$out/roundtrip/map.h3m" \
  --dump-uncompressed 1 --dump-json 1 \
  --tasks H3MRoundTripZR
grep -q "Round-trip binary result: PASSED" "$out/roundtrip.log" || {
  echo "run-main: roundtrip did not report a passed binary comparison; see $out/roundtrip.log" >&2
  exit 1
}
echo "run-main: roundtrip: h3m -> native $out/roundtrip/map.json -> h3m $out/roundtrip/map.h3m: JSON and bytes equal"
echo "run-main: done; files and logs in $out"
