#!/usr/bin/env bash
# Many temples, timed whole: N default temples into CSV folders and into one SQLite database on
# every core, then the rate per temple on 2 cores against the rate on every core (the work should
# scale with the cores: 2 cores' rate near every core's times 2 / cores). Figures by /usr/bin/time.
#   bash bench/temples.sh [BATCH_TOOL] [N]     (defaults: build/bin/duzavuru-batch, 10000)
set -euo pipefail
tool=${1:-build/bin/duzavuru-batch}
n=${2:-10000}
cores=$(nproc)
[ -x /usr/bin/time ] || { echo "bench/temples.sh needs /usr/bin/time (Debian package time)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/duz-temples-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
run=(--seed 1 --today 2026-12-30 -q)

# Prints the wall seconds and the peak memory of one run of the tool with its arguments.
timed() {
  local what=$1; shift
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" > "$work/summary"
  read -r secs kib < "$work/time"
  printf '%-44s %8.2f s  %7d MiB peak  %s\n' "$what" "$secs" $((kib / 1024)) "$(grep -o '"persons":[0-9]*' "$work/summary")"
  echo "$secs" > "$work/last"
}

timed "$n temples into folders, $cores workers" "$tool" "${run[@]}" --temples "$n" --out "$work/out"
rm -rf "$work/out"
timed "$n temples into one SQLite database" "$tool" "${run[@]}" --temples "$n" --sqlite "$work/t.db"
rm -f "$work/t.db"

# The rate per temple: a tenth of the run (at least 200 temples) on every core and on cores 0 and 1.
m=$(( n / 10 > 200 ? n / 10 : 200 ))
timed "$m temples into folders, $cores workers" "$tool" "${run[@]}" --temples "$m" --jobs "$cores" --out "$work/all"
all=$(cat "$work/last")
rm -rf "$work/all"
timed "$m temples into folders, 2 workers on 2 cores" taskset -c 0,1 "$tool" "${run[@]}" --temples "$m" --jobs 2 --out "$work/two"
two=$(cat "$work/last")
awk -v a="$all" -v t="$two" -v c="$cores" 'BEGIN {
  printf "2 cores: %.1f temples/s; %d cores: %.1f temples/s; 2-core rate / (all-core rate x 2/%d) = %.2f\n",
         '"$m"' / t, c, '"$m"' / a, c, ('"$m"' / t) / (('"$m"' / a) * 2 / c) }'
