#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. Without a display it runs the batch
# tool instead, so a headless machine still shows the program doing its main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/duzavuru
fi
echo "No display found: running the batch tool with default settings instead."
out=$(pwd)/sample
mkdir -p "$out"
build/bin/duzavuru-batch --out "$out"
echo "The sample is in $out (persons.csv, houses.csv)."
