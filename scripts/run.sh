#!/usr/bin/env bash
# Builds the plug-in and tolvane-host, installs Tolvane.vst3 for the user (~/.vst3, or the folder
# TOLVANE_VST3_INSTALL_DIR names) and meters a sound file given on the command line, or else a
# built-in test signal (a 1 kHz sine at -20 dBFS on two channels, 10 s), through the installed
# bundle in both modes ("RMS" and "EBU R128").
set -euo pipefail

input=()
if [ $# -ge 1 ]; then
  if [ ! -f "$1" ]; then
    echo "run.sh: no such file: $1" >&2
    exit 1
  fi
  input=(--input "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")")
else
  input=(--signal sine --freq 1000 --level -20 --length 10 --channels 2 --rate 48000)
fi

cd "$(dirname "$0")/.."
source scripts/deps.sh
tolvane_install_deps

echo "== build" >&2
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target tolvane_vst3_module tolvane-host
echo "== install" >&2
# One folder for the install and for the host that runs the installed bundle.
dest="${TOLVANE_VST3_INSTALL_DIR:-$HOME/.vst3}"
cmake --install build --component vst3 --prefix "$dest"
bundle="$dest/Tolvane.vst3"
host=build/hosts/tolvane-host/tolvane-host

for mode in "RMS" "EBU R128"; do
  echo
  echo "== Type=$mode, $bundle"
  "$host" "$bundle" "${input[@]}" --set "Type=$mode"
done
