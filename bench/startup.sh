#!/usr/bin/env bash
# Start-up of the whole program, offscreen, to the main window shown: the median wall time of the
# runs with their fastest and slowest, and the peak memory of one run.
# Usage: bench/startup.sh [path/to/talvoragx] [runs]
set -euo pipefail
program=${1:-build/release/app/talvoragx}
runs=${2:-10}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export QT_QPA_PLATFORM=offscreen TALVORAGX_EXIT_WHEN_SHOWN=1 XDG_CONFIG_HOME="$scratch"
times=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  "$program" >/dev/null 2>&1 || { echo "startup.sh: $program failed" >&2; exit 1; }
  end=$(date +%s%N)
  times+=($(( (end - start) / 1000 )))  # microseconds
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
n=${#sorted[@]}
if (( n % 2 )); then
  median=${sorted[n / 2]}
else
  median=$(( (sorted[n / 2 - 1] + sorted[n / 2]) / 2 ))
fi
ms() { printf '%d.%03d' $(( $1 / 1000 )) $(( $1 % 1000 )); }
peak="not measured (no /usr/bin/time)"
if [ -x /usr/bin/time ]; then
  peak="$(/usr/bin/time -f %M "$program" 2>&1 >/dev/null | tail -1) KiB"
fi
echo "start-up to main window shown, $runs runs: median $(ms "$median") ms" \
     "(fastest $(ms "${sorted[0]}") ms, slowest $(ms "${sorted[n - 1]}") ms); peak memory $peak"
