#!/usr/bin/env bash
# Builds the Debian package of a build (cpack -G DEB in the build folder, into the build folder) and
# shows its fields and lintian's report; fails when it lacks the computed dependencies or the
# programs, or when lintian (Debian: lintian) reports an error, a warning or a hardening tag (of
# any level: the binaries are built with Debian's hardening flags).
# Usage: build-package.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-${BUILD_DIR:-$root/build}}" && pwd)

fail() {
  echo "build-package: $*" >&2
  exit 1
}

rm -f "$build"/zarovia_*.deb
if ! (cd "$build" && cpack -G DEB) >"$build/cpack.log" 2>&1; then
  tail -n 30 "$build/cpack.log" >&2
  fail "cpack failed; the log is $build/cpack.log"
fi
debs=("$build"/zarovia_*.deb)
[ -f "${debs[0]}" ] || fail "cpack wrote no zarovia_*.deb"
deb=${debs[0]}
dpkg-deb --field "$deb" Package Version Architecture Maintainer Section Depends Recommends
grep -q "libqt5widgets5" <<<"$(dpkg-deb --field "$deb" Depends)" || fail "the dependencies are not computed from the binaries"
# The package carries the programs' version, the project's.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "the package's version is not the project's $version"
contents=$(dpkg-deb --contents "$deb")
for path in ./usr/bin/zarovia-launcher ./usr/lib/zarovia/Launcher ./usr/share/zarovia/gameResources/bundled.zrmod \
  ./usr/share/applications/zarovia-launcher.desktop ./usr/share/doc/zarovia/copyright ./usr/share/doc/zarovia/README.md; do
  grep -qF " $path" <<<"$contents" || fail "$deb lacks $path"
done
# lintian's tags down to information tags (-I), which are shown and pass, except the hardening ones.
status=0
report=$(lintian -I --fail-on error,warning "$deb" 2>&1) || status=$?
grep -v '^running with root privileges is not recommended!$' <<<"$report" || true
[ "$status" -eq 0 ] || fail "lintian reports errors or warnings for $deb (above)"
if grep -q '^[A-Z]: [^ ]*: hardening-' <<<"$report"; then
  fail "lintian reports binaries without Debian's hardening for $deb (above)"
fi
echo "build-package: $deb ($(stat -c %s "$deb") bytes, $(wc -l <<<"$contents") entries)"
