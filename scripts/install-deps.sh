#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Idempotent: quick when all is present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git lld
  zlib1g-dev libdeflate-dev rapidjson-dev liblua5.4-dev
  qtbase5-dev qtmultimedia5-dev qttools5-dev-tools
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xdg-utils clang-format python3 ffmpeg
  clang libclang-rt-14-dev
  xvfb imagemagick x11-utils  # looking at the GUI programs: a virtual display, its screenshots, xprop
  dpkg-dev file desktop-file-utils  # the package's dependencies (dpkg-shlibdeps), the desktop entries' check
  help2man lintian  # the console tools' manual pages, the package's check
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
