#!/usr/bin/env bash
# Installs what is missing, builds everything (benchmarks included) and runs every test suite:
# in a normal build, under AddressSanitizer + UndefinedBehaviorSanitizer and under ThreadSanitizer;
# then the Windows builds (32-bit and 64-bit) under Wine; then the fuzz targets, built with clang,
# for a minute each (scripts/fuzz.sh).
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
# The Windows bundle, built with MinGW-w64 and tested under Wine against the Linux build above.
bash scripts/win-bundle.sh
for preset in win32 win64; do
  echo "== $preset tests" >&2
  ctest --preset "$preset" -j "$jobs"
done
bash scripts/fuzz.sh
echo "All tests passed." >&2
