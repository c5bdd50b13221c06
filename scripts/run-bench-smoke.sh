#!/usr/bin/env bash
# Runs every benchmark once with the shortest time, so a broken benchmark fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
# Benchmarks that would take long shrink themselves when this is set.
export ZR_BENCH_SMOKE=1
# The build lists its benchmarks; a program whose name ends in Bench is none.
benches=()
if [ -f "$build_dir/benchmarks.txt" ]; then
  while IFS= read -r name; do
    if [ -n "$name" ] && [ -x "$build_dir/bin/$name" ]; then
      benches+=("$build_dir/bin/$name")
    fi
  done < "$build_dir/benchmarks.txt"
fi
if [ ${#benches[@]} -eq 0 ]; then
  echo "run-bench-smoke: no benchmarks in $build_dir/bin" >&2
  exit 1
fi
for bench in "${benches[@]}"; do
  start=$(date +%s)
  if ! "$bench" --benchmark_min_time=0 > "$build_dir/$(basename "$bench").smoke.txt" 2>&1; then
    echo "run-bench-smoke: $(basename "$bench") failed:" >&2
    tail -n 20 "$build_dir/$(basename "$bench").smoke.txt" >&2
    exit 1
  fi
  echo "run-bench-smoke: $(basename "$bench") ok ($(( $(date +%s) - start )) s)"
  # Readers timed beside their limit: each figure with ours/limit (one run, so only a rough look).
  awk '{ for (i = 2; i <= NF; i++) if ($i ~ /^ours\/limit=/) { print "  " $1 " " $i; break } }' \
    "$build_dir/$(basename "$bench").smoke.txt"
done
