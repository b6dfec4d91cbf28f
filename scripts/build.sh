#!/usr/bin/env bash
# Configures (once) and builds incrementally into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
jobs=$(nproc)
# Qt's headers make each compiler process large; keep some memory per job.
[ "$jobs" -gt 8 ] && jobs=8
cmake --build build -j "$jobs"
