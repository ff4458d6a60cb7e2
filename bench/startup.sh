#!/usr/bin/env bash
# Start-up of the whole program, offscreen, to the main window shown and ended again, against the
# same for a bare Qt main window with a menu bar (bench/bare/barewindow.cpp) on the same machine.
# The two run in turns, so that a machine busy for a while slows both alike. Printed: for each, the
# median wall time of the runs with their fastest and slowest and the peak memory of one run; then
# the program's median over the bare window's, and the median of the ratios of the pairs.
# Usage: bench/startup.sh [path/to/talvoragx] [runs] [path/to/tgx_bare_window]
# Without paths it times the release build, building the two programs first where they are missing
# (a tree built with "scripts/setup run" has the program but not the bare window).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build/release/app/talvoragx}
runs=${2:-20}
bare=${3:-$(dirname "$program")/../bench/tgx_bare_window}
if [ -z "${1:-}" ] && [ -z "${3:-}" ] && { [ ! -x "$program" ] || [ ! -x "$bare" ]; }; then
  (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release --target talvoragx tgx_bare_window) >&2
fi
for p in "$program" "$bare"; do
  [ -x "$p" ] || { echo "startup.sh: no program at $p (build the release preset)" >&2; exit 1; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export QT_QPA_PLATFORM=offscreen TALVORAGX_EXIT_WHEN_SHOWN=1 XDG_CONFIG_HOME="$scratch"

# Wall time of one run in microseconds.
timed() {
  local start end
  start=$(date +%s%N)
  "$1" >/dev/null 2>&1 || { echo "startup.sh: $1 failed" >&2; exit 1; }
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 ))
}

# One run of each first, not counted: the first start of a program fills the file cache.
timed "$program" >/dev/null
timed "$bare" >/dev/null
programTimes=() bareTimes=() ratios=()
for i in $(seq "$runs"); do
  # The order within a pair alternates, so neither always runs on a cache the other warmed.
  if (( i % 2 )); then
    p=$(timed "$program"); b=$(timed "$bare")
  else
    b=$(timed "$bare"); p=$(timed "$program")
  fi
  programTimes+=("$p") bareTimes+=("$b")
  ratios+=($(( p * 1000 / b )))  # per mille
done

median() {
  local sorted n
  sorted=($(printf '%s\n' "$@" | sort -n))
  n=${#sorted[@]}
  if (( n % 2 )); then echo "${sorted[n / 2]}"; else echo $(( (sorted[n / 2 - 1] + sorted[n / 2]) / 2 )); fi
}
extreme() { printf '%s\n' "${@:2}" | sort -n | "$1" -1; }
ms() { printf '%d.%03d' $(( $1 / 1000 )) $(( $1 % 1000 )); }
ratio() { printf '%d.%02d' $(( $1 / 1000 )) $(( $1 % 1000 / 10 )); }
peak() {
  if [ -x /usr/bin/time ]; then echo "$(/usr/bin/time -f %M "$1" 2>&1 >/dev/null | tail -1) KiB"; else echo "not measured"; fi
}
report() {
  local name=$1 path=$2; shift 2
  echo "$name: median $(ms "$(median "$@")") ms (fastest $(ms "$(extreme head "$@")") ms," \
       "slowest $(ms "$(extreme tail "$@")") ms); peak memory $(peak "$path")"
}
echo "start-up to main window shown and ended, $runs runs of each, in turns"
report "program     " "$program" "${programTimes[@]}"
report "bare window " "$bare" "${bareTimes[@]}"
pm=$(median "${programTimes[@]}") bm=$(median "${bareTimes[@]}")
echo "ratio program/bare: $(ratio $(( pm * 1000 / bm ))) of the medians, $(ratio "$(median "${ratios[@]}")") median of the pairs"
