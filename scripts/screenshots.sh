#!/usr/bin/env bash
# Makes the screenshots of the windows shown in the README: the main window after a run, the house
# record window, the branch-house chart, the death register and the statistics, as PNG files. The
# program runs on Qt's offscreen platform with a fixed clock and seed, so the same build makes the
# same pictures; run this again after changing what a window shows and commit the files.
#
#   bash scripts/screenshots.sh [OUTDIR]      # default docs/screens
#
# DUZ_SCREENS=PROGRAM takes an already built duzavuru-screens; otherwise it is built into build/
# (JOBS compiler processes, default the number of cores up to 8).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs/screens}
program=${DUZ_SCREENS:-}
if [ -z "$program" ]; then
  [ -f "$root/build/build.ninja" ] || cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  jobs=${JOBS:-$(nproc)}
  [ "$jobs" -gt 8 ] && jobs=8
  cmake --build "$root/build" -j "$jobs" --target duzavuru-screens
  program=$root/build/bin/duzavuru-screens
fi
mkdir -p "$out"
log=$(mktemp)
# A chart link of its own, so that a program already running does not make it the second instance.
runtime=$(mktemp -d)
trap 'rm -rf "$log" "$runtime"' EXIT
# The offscreen platform says that it cannot raise windows; everything else it says is shown.
status=0
QT_QPA_PLATFORM=offscreen WMCD_RUNTIME_DIR="$runtime" "$program" "$out" 2>"$log" || status=$?
grep -v 'This plugin does not support' "$log" >&2 || true
exit "$status"
