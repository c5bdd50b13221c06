#!/usr/bin/env bash
# Installs a build into a temporary tree (DESTDIR and a prefix that holds a space) and runs it from
# there as a user does: no LD_LIBRARY_PATH, a home folder of its own, started outside the build.
# Checks that no installed binary or link reaches outside the tree (RUNPATH, ldd, link targets), that
# no test, benchmark, fuzz target or demo is installed and that bin/ holds each program under its
# command name (zarovia-<words of its name>); that the README and a machine-readable copyright file
# are in share/doc/zarovia; runs the main job (scripts/run-main.sh) with the installed tools; starts
# the GUI programs offscreen until they have loaded the installed packs and named the installed
# README; validates the desktop entries, starts the Launcher by the command of its entry and checks
# on a virtual X display (Xvfb, xprop) that each entry's StartupWMClass is its program's window class.
# Usage: check-install.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-${BUILD_DIR:-$root/build}}" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "check-install: $*" >&2
  exit 1
}

prefix="/opt/Zarovia test"
dest=$work/dest
tree=$dest$prefix
programs=$tree/lib/zarovia
if ! DESTDIR=$dest cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  tail -n 20 "$work/install.log" >&2
  fail "cmake --install failed"
fi
echo "check-install: installed $(find "$dest" -type f | wc -l) files into $tree"

# The links (bin/, the data folders beside the programs) resolve inside the tree.
while IFS= read -r -d '' link; do
  target=$(readlink -f "$link") || fail "broken link $link"
  [[ $target == "$tree"/* ]] || fail "link $link points outside the tree: $target"
done < <(find "$dest" -type l -print0)

# The command of a program in bin/: MapRenderTool is zarovia-map-render-tool.
command_name() { echo "zarovia-$(sed -E 's/([a-z0-9])([A-Z])/\1-\2/g' <<<"$1" | tr '[:upper:]' '[:lower:]')"; }

# Every program has its link in bin/ under its command name, and nothing else is there.
benchmarks=$(cat "$build/benchmarks.txt")
count=0
while IFS= read -r -d '' file; do
  name=${file##*/}
  if [[ $name == *Test || $name == *Fuzz || $name == *Demo ]] || grep -qxF "$name" <<<"$benchmarks"; then
    fail "$name is installed: tests, benchmarks, fuzz targets and demos are not"
  fi
  command=$(command_name "$name")
  [ "$(readlink -f "$tree/bin/$command")" = "$file" ] || fail "bin/$command does not lead to $file"
  count=$((count + 1))
done < <(find "$programs" -maxdepth 1 -type f -perm -u+x ! -name '*.so' -print0)
[ "$(find "$tree/bin" -mindepth 1 | wc -l)" -eq "$count" ] || fail "bin/ holds more than the links to the $count programs"

# The binaries find their libraries in their own folder and the system's, never in the build; ldd
# resolves each program's libraries as its start does, in parallel (each call takes a while).
while IFS= read -r -d '' file; do
  runpath=$(readelf -d "$file" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]/\2/p') || fail "${file#"$tree"/} is no ELF file"
  [ -z "$runpath" ] || [ "$runpath" = '$ORIGIN' ] || fail "${file#"$tree"/}: RUNPATH '$runpath', expected \$ORIGIN"
done < <(find "$programs" -type f -print0)
libs=$(find "$programs" -maxdepth 1 -type f ! -name '*.so' -print0 | env -u LD_LIBRARY_PATH xargs -0 -n 1 -P 4 ldd)
if grep -q "not found" <<<"$libs"; then
  fail "libraries not found: $(grep "not found" <<<"$libs" | sort -u | tr -s '\t\n' ' ')"
fi
if grep -qF "$root" <<<"$libs"; then
  fail "libraries loaded from the sources or the build: $(grep -F "$root" <<<"$libs" | sort -u | tr -s '\t\n' ' ')"
fi
grep -qF "$programs/libZRCoreApplication.so" <<<"$libs" || fail "the programs do not load their libraries from $programs"
echo "check-install: $count programs linked from bin/, RUNPATH \$ORIGIN, every library found outside $root"

# The README and the copyright file; the programs find the README through the link beside them.
doc=$tree/share/doc/zarovia
[ -f "$doc/README.md" ] || fail "no $doc/README.md"
[ "$(readlink -f "$programs/README.md")" = "$doc/README.md" ] || fail "$programs/README.md does not lead to $doc/README.md"
[ "$(head -n 1 "$doc/copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "$doc/copyright is not in the machine-readable form"
for field in Upstream-Name Files Copyright License; do
  grep -q "^$field: " "$doc/copyright" || fail "$doc/copyright has no $field field"
done

# The installed programs run with an environment of their own, outside the build and the sources.
home=$work/home
mkdir -p "$home"
run_env=(env -i "PATH=/usr/bin:/bin" "HOME=$home" "LANG=C.UTF-8" "QT_QPA_PLATFORM=offscreen")

(cd "$work" && "${run_env[@]}" BIN_DIR="$programs" MAIN_JOB_DIR="$work/main-job" bash "$root/scripts/run-main.sh") ||
  fail "the main job failed with the installed tools"

# Starts a GUI program and waits (at most a minute) until its output holds every given line and it
# still runs; then ends it.
start_gui() {
  local name=$1 program=$2
  shift 2
  local log=$work/$name.log
  (cd "$work" && exec "${run_env[@]}" "$program") >"$log" 2>&1 &
  local pid=$!
  pids+=("$pid")
  local waited=0 line missing
  while :; do
    missing=""
    for line in "$@"; do
      grep -qF -- "$line" "$log" || missing=$line
    done
    [ -z "$missing" ] && [ "$waited" -ge 10 ] && break
    kill -0 "$pid" 2>/dev/null || {
      tail -n 20 "$log" >&2
      fail "$name ended early"
    }
    [ "$waited" -lt 600 ] || fail "$name: no '$missing' in its output within a minute"
    sleep 0.1
    waited=$((waited + 1))
  done
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

shipped="Registered mod 'bundled' at '$programs/gameResources/bundled.zrmod'"
notice="($doc/README.md, \"Importing the legacy game's pictures\")"
start_gui SkirmishBench "$tree/bin/zarovia-skirmish-bench" "$shipped" "End of UI construct" "$notice"
start_gui ScenarioStudio "$tree/bin/zarovia-scenario-studio" "$shipped" "Application::load - end" "$notice"
start_gui SoundCheck "$tree/bin/zarovia-sound-check" "$shipped" "Application::load - end" "$notice"
start_gui Setup "$tree/bin/zarovia-setup"
if grep -rqF "$root" "$work"/*.log "$work/main-job"/*.log; then
  fail "a program's output names the sources or the build: $(grep -rlF "$root" "$work"/*.log "$work/main-job"/*.log | tr '\n' ' ')"
fi
ls "$home/.local/share/Zarovia/Logs/"* >/dev/null 2>&1 || fail "no log files in the per-user data folder"
echo "check-install: SkirmishBench, ScenarioStudio and SoundCheck loaded the installed packs; Setup started"

# The desktop entries validate, name the installed programs and have their icons.
for entry in zarovia-launcher zarovia-skirmish-bench zarovia-scenario-studio; do
  file=$tree/share/applications/$entry.desktop
  [ -f "$file" ] || fail "no desktop entry $file"
  desktop-file-validate "$file" || fail "$file does not validate"
  exec_line=$(sed -n 's/^Exec=//p' "$file")
  [ "$exec_line" = "\"$prefix/bin/$entry\"" ] || fail "$file: Exec=$exec_line does not name $prefix/bin/$entry"
  icon=$(sed -n 's/^Icon=//p' "$file")
  [ -f "$tree/share/icons/hicolor/64x64/apps/$icon.png" ] || fail "$file: no icon $icon.png"
done
launcher_exec=$(sed -n 's/^Exec="\(.*\)"$/\1/p' "$tree/share/applications/zarovia-launcher.desktop")
start_gui Launcher "$dest$launcher_exec"
echo "check-install: desktop entries valid with their icons; the Launcher started by its entry's command"

# Each entry's StartupWMClass is the class (WM_CLASS) of its program's windows on an X display, so
# that a dock groups them under the entry: the Launcher started by its entry's command, the others
# from the programs' folder, as the Launcher starts them.
exec 3>"$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 >"$work/xvfb.log" 2>&1 &
pids+=("$!")
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=:$(head -n 1 "$work/display")
[ "$display" != ":" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
x_env=(env -i "PATH=/usr/bin:/bin" "HOME=$home" "LANG=C.UTF-8" "DISPLAY=$display")
for started in "zarovia-launcher $dest$launcher_exec" "zarovia-skirmish-bench $programs/SkirmishBench" \
  "zarovia-scenario-studio $programs/ScenarioStudio"; do
  entry=${started%% *}
  program=${started#* }
  wm_class=$(sed -n 's/^StartupWMClass=//p' "$tree/share/applications/$entry.desktop")
  (cd "$work" && exec "${x_env[@]}" "$program") >"$work/$entry-x.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  classes=""
  for _ in $(seq 600); do
    classes=$(xwininfo -display "$display" -root -children | awk '/^ +0x/ {print $1}' |
      xargs -r -n 1 xprop -display "$display" WM_CLASS -id 2>/dev/null | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\(.*\)"$/\1/p')
    [ -n "$classes" ] && break
    kill -0 "$pid" 2>/dev/null || fail "$program ended early on $display: $(tail -n 5 "$work/$entry-x.log")"
    sleep 0.1
  done
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  [ -n "$classes" ] || fail "$program showed no window on $display within a minute"
  [ "$classes" = "$wm_class" ] || fail "$entry.desktop: StartupWMClass=$wm_class, but $program's window class is '$classes'"
done
echo "check-install: each desktop entry's StartupWMClass is its program's window class"
echo "check-install: passed"
