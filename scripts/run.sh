#!/usr/bin/env bash
# The README's run command: builds the plug-in and tolvane-host, installs Tolvane.vst3 for the user
# and meters each sound file given (or a built-in test signal) through the installed bundle.
set -uo pipefail

usage() {
  cat <<'EOF'
usage: scripts/run.sh [options] [FILE...]

Builds Tolvane and tolvane-host (quietly: the build's log is kept in build/run-build.log and shown
if the build fails), installs Tolvane.vst3 for you (into ~/.vst3, or the folder named by
TOLVANE_VST3_INSTALL_DIR), then meters each FILE in turn through the installed plug-in and prints
what it publishes. Without a FILE it meters a built-in test signal: a 1 kHz sine at -20 dBFS peak
on two channels, 10 s at 48 kHz. Any format libsndfile reads: WAV, FLAC, AIFF, Ogg, ...

options:
  --mode MODE         rms, ebu or both (default: both, one report each; with --preset or
                      --set "Type=..." and no --mode, the one mode they choose)
  --set NAME=VALUE    a setting, e.g. --set "EBU Channel Config=5.1 Surround" or
                      --set "RMS Window=400" (repeatable; --info lists every choice and range)
  --preset NAME       a factory preset: "Default", "RMS 300 ML" or "EBU R128"
  --all               also the other mode's outputs and every parameter
  --json              the reports as one JSON array, one object per file and mode
  --info              what the plug-in offers (parameters, their ranges and choices), then stop
  -h, --help          this text
Other options of tolvane-host are passed on as they are (build/hosts/tolvane-host/tolvane-host --help).
The report names each readout in words ("Integrated loudness (IL)"); the README's "Reading the
meter" says what each means, why values stop at -60, and which channel configuration to choose.

exit status: 0 every file metered; 1 the build, the install or a run failed; 2 a wrong option;
3 a FILE cannot be used (missing, a directory, unreadable, not a sound file)
EOF
}

say() { echo "run.sh: $*" >&2; }

root="$(cd "$(dirname "$0")/.." && pwd)"
host="$root/build/hosts/tolvane-host/tolvane-host"

# Host options that take a value: asked of the built tool when there is one, so options it gains
# later pass through too.
value_options=" --input --output --signal --freq --level --length --channels --on --rate --seed --block --precision
  --state-in --state-out "
if [ -x "$host" ]; then
  value_options=" $("$host" --list-options 2>/dev/null | awk '$2 == "value" { printf "%s ", $1 }') "
fi

mode=both
mode_given=0
type_given=0
json=0
info=0
host_args=()
files=()
while [ $# -gt 0 ]; do
  arg="$1"
  shift
  case "$arg" in
    -h|--help) usage; exit 0 ;;
    --mode|--set|--preset)
      if [ $# -eq 0 ]; then say "$arg needs a value"; exit 2; fi
      value="$1"
      shift
      case "$arg" in
        --mode)
          case "${value,,}" in
            rms) mode=rms ;;
            ebu|"ebu r128") mode=ebu ;;
            both) mode=both ;;
            *) say "--mode: rms, ebu or both, not \"$value\""; exit 2 ;;
          esac
          mode_given=1 ;;
        --set)
          case "${value,,}" in type=*) type_given=1 ;; esac
          host_args+=(--set "$value") ;;
        --preset)
          type_given=1
          host_args+=(--preset "$value") ;;
      esac ;;
    --json) json=1 ;;
    --info) info=1 ;;
    --input) say "give sound files without --input: scripts/run.sh FILE..."; exit 2 ;;
    --) files+=("$@"); break ;;
    -*)
      host_args+=("$arg")
      if [[ "$value_options" == *" $arg "* ]]; then
        if [ $# -eq 0 ]; then say "$arg needs a value"; exit 2; fi
        host_args+=("$1")
        shift
      fi ;;
    *) files+=("$arg") ;;
  esac
done
[ $mode_given -eq 0 ] && [ $type_given -eq 1 ] && mode=given

# Every file is checked before anything is built.
for f in ${files[@]+"${files[@]}"}; do
  if [ -d "$f" ]; then say "$f is a directory; give the sound files in it, e.g. $f/*.wav"; exit 3; fi
  if [ ! -e "$f" ]; then say "no such file: $f"; exit 3; fi
done

cd "$root" || exit 1
source scripts/deps.sh
tolvane_install_deps || exit 1

mkdir -p build
log="$root/build/run-build.log"
say "building Tolvane and tolvane-host (log: build/run-build.log) ..."
if ! { cmake --preset default && cmake --build --preset default -j "$(nproc)" --target tolvane_vst3_module tolvane-host; } \
    >"$log" 2>&1; then
  say "the build failed; the end of its log ($log):"
  tail -n 60 "$log" >&2
  exit 1
fi
dest="${TOLVANE_VST3_INSTALL_DIR:-$HOME/.vst3}"
if ! cmake --install build --component vst3 --prefix "$dest" >>"$log" 2>&1; then
  say "installing into $dest failed; the end of the log ($log):"
  tail -n 20 "$log" >&2
  exit 1
fi
bundle="$dest/Tolvane.vst3"
say "installed $bundle"
cd - >/dev/null || exit 1

if [ $info -eq 1 ]; then
  exec "$host" "$bundle" --info
fi

case "$mode" in
  both) modes=(rms ebu) ;;
  given) modes=("") ;;
  *) modes=("$mode") ;;
esac
if [ ${#files[@]} -eq 0 ]; then
  sources=("")
else
  sources=("${files[@]}")
fi

status=0
first=1
[ $json -eq 1 ] && echo "["
for f in "${sources[@]}"; do
  for m in "${modes[@]}"; do
    args=("$bundle")
    if [ -n "$f" ]; then args+=(--input "$f"); else args+=(--signal sine --freq 1000 --level -20 --length 10); fi
    [ -n "$m" ] && args+=(--mode "$m")
    args+=(${host_args[@]+"${host_args[@]}"})
    if [ $json -eq 1 ]; then
      out="$("$host" "${args[@]}" --json)"
      rc=$?
      if [ $rc -eq 0 ]; then
        [ $first -eq 0 ] && echo ","
        printf '%s' "$out"
        first=0
      fi
    else
      [ $first -eq 0 ] && echo
      first=0
      "$host" "${args[@]}"
      rc=$?
    fi
    if [ $rc -ne 0 ]; then
      [ $status -eq 0 ] && status=$rc
      # A file that cannot be read fails the same way in the other mode.
      [ $rc -eq 3 ] && break
      # A wrong option is wrong for every file.
      [ $rc -eq 2 ] && break 2
    fi
  done
done
[ $json -eq 1 ] && printf '\n]\n'
exit $status
