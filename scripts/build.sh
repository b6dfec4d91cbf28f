#!/usr/bin/env bash
# Configures (once) and builds incrementally into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
# Options given (-DNAME=VALUE) are applied to an existing tree as well.
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
elif [ $# -gt 0 ]; then
  cmake -S . -B build "$@" >/dev/null
fi
jobs=$(nproc)
# Qt's headers make each compiler process large; keep some memory per job.
[ "$jobs" -gt 8 ] && jobs=8
cmake --build build -j "$jobs"
