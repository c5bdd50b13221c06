#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the main job: a map generated on sod_base
# from a random-map template shipped beside the programs (native map and h3m), then that h3m
# converted to the native form and back with the converter's round-trip check.
# MAIN_JOB_DIR sets where the files go (default: <build>/main-job); SEED the seed (default: 42);
# TEMPLATE a template of build/bin/templates (default: 2sm4d_3, the legacy 2SM4d(3)); MAP_SIZE the
# side of the map (default: 144). BIN_DIR runs the programs of that folder instead (an installed
# tree's lib/zarovia, where they keep their names, for example) and builds nothing; the templates are
# then those of TEMPLATES_DIR (default: <BIN_DIR>/templates).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
if [ -n "${BIN_DIR:-}" ]; then
  bin=$BIN_DIR
else
  BUILD_DIR=$build_dir bash "$root/scripts/build.sh"
  bin=$build_dir/bin
fi

templates=${TEMPLATES_DIR:-$bin/templates}
out=${MAIN_JOB_DIR:-$build_dir/main-job}
seed=${SEED:-42}
template=${TEMPLATE:-2sm4d_3}
map_size=${MAP_SIZE:-144}
rm -rf "$out"
mkdir -p "$out/roundtrip"

# The user's choices: two players, red against blue, on a square map of the chosen side.
printf '%s\n' '{"players": {"sod.player.red": {"enabled": true, "team": 0}, "sod.player.blue": {"enabled": true, "team": 1}},' \
  " \"mapSize\": $map_size}" >"$out/user_settings.json"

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

step generate "$bin/MapGenerateTool" \
  --input-zrTpl "$templates/$template.json" \
  --rng-settings-file "$out/user_settings.json" \
  --seed "$seed" \
  --output-zrMap "$out/generated.json" \
  --output-h3m "$out/generated.h3m" \
  --tasks ZRTplToZRMap,SaveH3M
echo "run-main: generate: template $template.json on sod_base, ${map_size}x${map_size}, seed $seed -> $out/generated.json ($(size "$out/generated.json") bytes), $out/generated.h3m ($(size "$out/generated.h3m") bytes)"

step roundtrip "$bin/MapConvertTool" \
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
