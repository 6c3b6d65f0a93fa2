#!/usr/bin/env bash
# Builds the Windows bundle with MinGW-w64: presets win32 and win64, then one Tolvane.vst3 holding
# both modules (Contents/x86-win and Contents/x86_64-win) in build-win/. Installs what is missing
# when run as root. Copy build-win/Tolvane.vst3 into C:\Program Files\Common Files\VST3 on Windows.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
tolvane_install_deps tests
bash scripts/win-sources.sh build-win-deps
jobs=$(nproc)
for preset in win32 win64; do
  echo "== $preset build" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done
rm -rf build-win/Tolvane.vst3
mkdir -p build-win/Tolvane.vst3/Contents
cp -r build-win32/Tolvane.vst3/Contents/x86-win build-win64/Tolvane.vst3/Contents/x86_64-win \
  build-win/Tolvane.vst3/Contents/
echo "Windows bundle: build-win/Tolvane.vst3" >&2
