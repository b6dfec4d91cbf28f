#!/usr/bin/env bash
# Builds the whole project under AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/
# and runs the test suite there, windows included: any invalid memory access, leak or undefined
# behaviour fails its test. scripts/test.sh calls it after the normal run.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build-asan/build.ninja ]; then
  # Line tables only and light optimisation: the reports keep file and line, the build stays quick.
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DDUZAVURU_SANITIZE=ON -DDUZAVURU_BENCH=OFF
fi
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
cd build-asan
# The package check only repeats the normal tree's; the sanitized programs are not for installing.
ctest --output-on-failure -j "$(nproc)" --timeout 900 -E '^install_and_package$'
