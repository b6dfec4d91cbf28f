#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh -DDUZAVURU_WERROR=ON
(cd build && ctest --output-on-failure -j "$(nproc)" --timeout 600)
bash scripts/test-sanitized.sh
