#!/usr/bin/env bash
# Configures the other builds the README documents (AddressSanitizer + UBSan, ThreadSanitizer, the
# clang fuzz build) in temporary folders, so that a change to the build files that breaks one of
# them is seen at once. Their compile and test runs are the README's commands.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

configure() {
  local name=$1
  shift
  if ! cmake -S "$root" -B "$work/$name" -G Ninja "$@" > "$work/$name.log" 2>&1; then
    echo "check-configurations: the $name build does not configure:" >&2
    tail -n 20 "$work/$name.log" >&2
    return 1
  fi
  echo "check-configurations: $name ok"
}

# The three configure at once: each waits mostly on the compiler checks it starts.
configure asan -DZR_ASAN=ON -DZR_WERROR=ON &
asan=$!
configure tsan -DZR_TSAN=ON -DZR_WERROR=ON &
tsan=$!
configure fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZR_FUZZ=ON -DZR_BUILD_TESTS=OFF -DZR_BUILD_BENCH=OFF &
fuzz=$!
status=0
for pid in $asan $tsan $fuzz; do
  wait "$pid" || status=1
done
exit $status
