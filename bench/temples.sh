#!/usr/bin/env bash
# Many temples, timed whole: N default temples into CSV folders and into one SQLite database on
# every core, then the rate per temple on 2 cores against the rate of the first run on every core
# (the work should scale with the cores: 2 cores' rate near every core's times 2 / cores), by wall
# clock and by processor time per temple. Figures by /usr/bin/time.
#   bash bench/temples.sh [BATCH_TOOL] [N]     (defaults: build/bin/duzavuru-batch, 10000)
set -euo pipefail
tool=${1:-build/bin/duzavuru-batch}
n=${2:-10000}
cores=$(nproc)
[ -x /usr/bin/time ] || { echo "bench/temples.sh needs /usr/bin/time (Debian package time)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/duz-temples-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
run=(--seed 1 --today 2026-12-30 -q)

# Prints the wall seconds, the processor seconds (user + system) and the peak memory of one run of
# the tool with its arguments; keeps the wall and processor seconds in $work/last.
timed() {
  local what=$1; shift
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" > "$work/summary"
  read -r secs user sys kib < "$work/time"
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')
  printf '%-44s %8.2f s  %8.2f s cpu  %7d MiB peak  %s\n' "$what" "$secs" "$cpu" $((kib / 1024)) \
    "$(grep -o '"persons":[0-9]*' "$work/summary")"
  echo "$secs $cpu" > "$work/last"
}

timed "$n temples into folders, $cores workers" "$tool" "${run[@]}" --temples "$n" --jobs "$cores" --out "$work/out"
read -r all all_cpu < "$work/last"
rm -rf "$work/out"
timed "$n temples into one SQLite database" "$tool" "${run[@]}" --temples "$n" --sqlite "$work/t.db"
rm -f "$work/t.db"

# The rate per temple on cores 0 and 1: a tenth of the run (at least 200 temples), against the
# first run's on every core (long enough that the start and the end weigh little).
m=$(( n / 10 > 200 ? n / 10 : 200 ))
timed "$m temples into folders, 2 workers on 2 cores" taskset -c 0,1 "$tool" "${run[@]}" --temples "$m" --jobs 2 --out "$work/two"
read -r two two_cpu < "$work/last"
awk -v n="$n" -v m="$m" -v a="$all" -v ac="$all_cpu" -v t="$two" -v tc="$two_cpu" -v c="$cores" 'BEGIN {
  printf "2 cores: %.1f temples/s; %d cores: %.1f temples/s; 2-core rate / (all-core rate x 2/%d) = %.2f\n",
         m / t, c, n / a, c, (m / t) / ((n / a) * 2 / c)
  printf "processor time a temple: %.2f ms on 2 cores, %.2f ms on %d cores (%.2fx)\n",
         1000 * tc / m, 1000 * ac / n, c, (ac / n) / (tc / m) }'
