#!/usr/bin/env bash
# Installs what is missing, builds everything (benchmarks included) and runs every test suite:
# in a normal build, under AddressSanitizer + UndefinedBehaviorSanitizer and under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
tolvane_install_deps tests

jobs=$(nproc)
for preset in default asan tsan; do
  echo "== $preset build" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests" >&2
  ctest --preset "$preset" -j "$jobs"
done
echo "All tests passed." >&2
