#!/usr/bin/env bash
# Start-up of the whole program, offscreen, to the main window shown: wall time per run and peak
# memory. Usage: bench/startup.sh [path/to/talvoragx] [runs]
set -euo pipefail
program=${1:-build/release/app/talvoragx}
runs=${2:-10}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export QT_QPA_PLATFORM=offscreen TALVORAGX_EXIT_WHEN_SHOWN=1 XDG_CONFIG_HOME="$scratch"
best=""
for _ in $(seq "$runs"); do
  start=$(date +%s.%N)
  "$program" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  t=$(echo "$end - $start" | bc)
  if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
done
peak=$(/usr/bin/time -f %M "$program" 2>&1 >/dev/null | tail -1)
echo "start-up to main window shown: best of $runs runs ${best}s; peak memory ${peak} KiB"
