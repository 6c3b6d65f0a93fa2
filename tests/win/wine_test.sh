#!/usr/bin/env bash
# The Windows builds under Wine, driven the way a Windows host drives them: tolvane-host.exe loads
# the bundle's DLL with LoadLibrary, calls InitDll and GetPluginFactory. Where the Linux build is
# there (TOLVANE_LINUX_HOST, TOLVANE_LINUX_BUNDLE), every answer is compared with the Linux module's
# on the same input: the same text, the same state bytes.
#
# Usage: wine_test.sh CASE   (prefix | stop | exports | info | state | meter | state-cross | editor)
# Environment (set by tests/win/CMakeLists.txt): WINE, WINEPREFIX, TOLVANE_HOST_EXE, TOLVANE_BUNDLE,
# TOLVANE_DLL, TOLVANE_OBJDUMP, TOLVANE_WORK, TOLVANE_LINUX_HOST, TOLVANE_LINUX_BUNDLE.
set -euo pipefail
export WINEDEBUG=-all
# No Mono or Gecko install prompts in a new prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
case_name=$1
work="$TOLVANE_WORK/$case_name"
rm -rf "$work"
mkdir -p "$work"
# One virtual X server for the whole run, started with the prefix: Wine's desktop process takes the
# display of the first program, so every program of the prefix must see the same one.
display_file="$TOLVANE_WORK/xvfb.display"
pid_file="$TOLVANE_WORK/xvfb.pid"
[ -f "$display_file" ] && export DISPLAY=$(cat "$display_file")

fail() {
  echo "FAIL ($case_name): $*" >&2
  exit 1
}

# Wine reads a Unix path as a path on the current drive; Z: is the Unix root in every prefix.
winpath() { echo "Z:$1"; }

win_host() { "$WINE" "$TOLVANE_HOST_EXE" "$(winpath "$TOLVANE_BUNDLE")" "$@"; }

have_linux() { [ -x "${TOLVANE_LINUX_HOST:-}" ] && [ -d "${TOLVANE_LINUX_BUNDLE:-}" ]; }
linux_host() { "$TOLVANE_LINUX_HOST" "$TOLVANE_LINUX_BUNDLE" "$@"; }

# The host's report without the lines that name the module, the bundle or the input file (the places
# where the builds differ: Windows paths).
report() { grep -v -e '^module ' -e '^Tolvane ' -e '^Played ' | tr -d '\r'; }

same_text() {  # label, expected file, actual file
  if ! diff -u "$2" "$3" > "$work/$1.diff"; then
    cat "$work/$1.diff" >&2
    fail "$1: the Windows build answered differently from the Linux build (diff above)"
  fi
}

same_bytes() {  # label, expected file, actual file
  cmp "$2" "$3" >&2 || fail "$1: $(basename "$3") differs from $(basename "$2") (expected the same bytes)"
}

expect_line() {  # file, fixed text
  grep -qF -- "$2" "$1" || { cat "$1" >&2; fail "expected a line with: $2"; }
}

le32() { printf '\\%03o\\%03o\\%03o\\%03o' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }

# Two WAV files of the host's own form (a 44-byte header, then the samples) joined into one.
join_wav() {
  local a=$(($(stat -c %s "$1") - 44)) b=$(($(stat -c %s "$2") - 44))
  {
    printf 'RIFF'
    printf "$(le32 $((36 + a + b)))"
    head -c 40 "$1" | tail -c 32
    printf "$(le32 $((a + b)))"
    tail -c +45 "$1"
    tail -c +45 "$2"
  } > "$3"
}

case "$case_name" in
prefix)
  # A prefix of our own for the tests; windows unmanaged, so that closing one never waits for a
  # window manager that is not there.
  rm -rf "$WINEPREFIX"
  if [ -f "$pid_file" ]; then kill "$(cat "$pid_file")" 2>/dev/null || true; fi
  rm -f "$display_file" "$pid_file"
  for n in $(seq 73 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    echo $! > "$pid_file"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    if [ -e "/tmp/.X11-unix/X$n" ]; then echo ":$n" > "$display_file"; break; fi
    kill "$(cat "$pid_file")" 2>/dev/null || true
    rm -f "$pid_file"
  done
  [ -f "$display_file" ] || fail "no virtual X server could be started"
  export DISPLAY=$(cat "$display_file")
  "$WINE" wineboot -i >/dev/null 2>&1 || fail "wineboot could not make the prefix $WINEPREFIX"
  "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 ||
    fail "could not set the prefix's X11 driver to unmanaged windows"
  # Wine has no Verdana; the editor then takes DejaVu Sans from the font folder, the face fontconfig
  # gives the Linux build for Verdana, so that both draw the same text.
  for f in DejaVuSans.ttf DejaVuSans-Bold.ttf; do
    cp "/usr/share/fonts/truetype/dejavu/$f" "$WINEPREFIX/drive_c/windows/Fonts/" ||
      fail "fonts-dejavu-core's $f is missing"
  done
  ;;

stop)
  "${WINESERVER:-wineserver}" -k 2>/dev/null || true
  if [ -f "$pid_file" ]; then kill "$(cat "$pid_file")" 2>/dev/null || true; fi
  rm -f "$display_file" "$pid_file"
  ;;

exports)
  "$TOLVANE_OBJDUMP" -p "$TOLVANE_DLL" > "$work/pe.txt"
  # The export name table, between its heading and the next blank line.
  sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' "$work/pe.txt" | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort > "$work/exports.txt"
  printf 'ExitDll\nGetPluginFactory\nInitDll\n' > "$work/expected-exports.txt"
  same_text exports "$work/expected-exports.txt" "$work/exports.txt"
  # Nothing but Windows' own DLLs: the GCC, C++ and thread runtimes and zlib are linked in.
  sed -n 's/^\s*DLL Name: //p' "$work/pe.txt" | tr 'a-z' 'A-Z' | sort -u > "$work/imports.txt"
  while read -r dll; do
    case "$dll" in
      KERNEL32.DLL | USER32.DLL | GDI32.DLL | MSVCRT.DLL | ADVAPI32.DLL | OLE32.DLL | API-MS-WIN-*) ;;
      *) cat "$work/imports.txt" >&2; fail "the module needs $dll, which Windows does not have" ;;
    esac
  done < "$work/imports.txt"
  # The images: nine resources of type "PNG", ids 100 to 108, each a PNG.
  "$WINE" "$TOLVANE_RESOURCE_CHECK_EXE" "$(winpath "$TOLVANE_DLL")" > "$work/resources.txt" 2>&1 ||
    { cat "$work/resources.txt" >&2; fail "the module's PNG resources are not as expected"; }
  ;;

info)
  win_host --info | report > "$work/windows.txt"
  for line in 'factory   vendor "Marrowfeld"' 'flags 16' \
              'class 0   0DE7AEF2DE004E4F4D5246444D524635 "Tolvane" category "Audio Module Class" sub-categories "Fx|Analyzer" version "1.3.0" vendor "" flags 2' \
              'bus       in  0 "Main Input", 6 channels, arrangement 0x3F' \
              'preset 2  "EBU R128"' 'latency   0 samples'; do
    expect_line "$work/windows.txt" "$line"
  done
  [ "$(grep -cE '^ +[0-9]+  ' "$work/windows.txt")" -eq 19 ] || fail "expected 19 parameters of the plug-in's own"
  if have_linux; then
    linux_host --info | report > "$work/linux.txt"
    same_text info "$work/linux.txt" "$work/windows.txt"
  fi
  ;;

state)
  # The default state, before any block: 19 doubles and the bypass flag, 156 bytes.
  win_host --length 0 --quiet --state-out "$(winpath "$work/windows.state")" > /dev/null
  [ "$(stat -c %s "$work/windows.state")" -eq 156 ] ||
    fail "expected a 156-byte default state, got $(stat -c %s "$work/windows.state") bytes"
  if have_linux; then
    linux_host --length 0 --quiet --state-out "$work/linux.state" > /dev/null
    same_bytes "default state" "$work/linux.state" "$work/windows.state"
  fi
  ;;

meter)
  # Two stereo signals written by the Windows host (noise at one level; noise that steps from -20 to
  # -8 dBFS, so that the loudness range and the maxima move) and metered by both builds in both
  # modes. The final
  # state holds each published output value as the exact double, so equal bytes mean bit-identical
  # readouts; --every gives every text the plug-in reported on the way.
  win_host --signal noise --level -12 --length 6 --rate 44100 --channels 2 --seed 7 --quiet \
    --output "$(winpath "$work/noise.wav")" > /dev/null
  for level in -20 -8; do
    win_host --signal noise --level $level --length 6 --rate 48000 --channels 2 --seed 3 --quiet \
      --output "$(winpath "$work/step$level.wav")" > /dev/null
  done
  join_wav "$work/step-20.wav" "$work/step-8.wav" "$work/step.wav"
  for input in noise step; do
    [ -s "$work/$input.wav" ] || fail "the Windows host wrote no $input.wav"
    for mode in "RMS" "EBU R128"; do
      tag=$input-${mode// /}
      win_host --input "$(winpath "$work/$input.wav")" --set "Type=$mode" --every --all \
        --state-out "$(winpath "$work/windows-$tag.state")" | report > "$work/windows-$tag.txt"
      if [ "$mode" = RMS ]; then
        grep -qE '^ +6  OUT:RMS ML +-?[0-9.]+ +-[0-9]+\.[0-9] ' "$work/windows-$tag.txt" ||
          { cat "$work/windows-$tag.txt" >&2; fail "$tag: expected a momentary RMS readout"; }
      else
        grep -qE '^ +12  OUT:EBU IL +-?[0-9.]+ +-[0-9]+\.[0-9] ' "$work/windows-$tag.txt" ||
          { cat "$work/windows-$tag.txt" >&2; fail "$tag: expected an integrated loudness readout"; }
      fi
      if have_linux; then
        linux_host --input "$work/$input.wav" --set "Type=$mode" --every --all --state-out "$work/linux-$tag.state" |
          report > "$work/linux-$tag.txt"
        same_text "$tag" "$work/linux-$tag.txt" "$work/windows-$tag.txt"
        same_bytes "$tag state" "$work/linux-$tag.state" "$work/windows-$tag.state"
      fi
    done
  done
  grep -qE '^ +18  OUT:EBU LRA +[0-9.]+ +[1-9][0-9]*\.[0-9] ' "$work/windows-step-EBUR128.txt" ||
    { cat "$work/windows-step-EBUR128.txt" >&2; fail "step: expected a loudness range above 1 LU"; }
  ;;

state-cross)
  have_linux || { echo "no Linux build: nothing to cross-check" >&2; exit 77; }
  settings=(--set "Type=EBU R128" --set "Sync=on" --set "RMS Window=400" --set "EBU Channel Config=5.1 Surround")
  # Saved on Windows, read on Linux.
  win_host --length 0 --quiet "${settings[@]}" --state-out "$(winpath "$work/from-windows.state")" > /dev/null
  linux_host --length 0 --quiet "${settings[@]}" --state-out "$work/from-linux.state" > /dev/null
  same_bytes "saved settings" "$work/from-linux.state" "$work/from-windows.state"
  linux_host --length 0 --all --state-in "$work/from-windows.state" | report > "$work/linux-reads-windows.txt"
  expect_line "$work/linux-reads-windows.txt" "EBU Channel Config"
  grep -qE '^ +0  Type +1  EBU R128' "$work/linux-reads-windows.txt" ||
    { cat "$work/linux-reads-windows.txt" >&2; fail "Linux did not read Type = EBU R128 from the Windows state"; }
  # Saved on Linux, read on Windows: the same table either way.
  win_host --length 0 --all --state-in "$(winpath "$work/from-linux.state")" | report > "$work/windows-reads-linux.txt"
  same_text "state read back" "$work/linux-reads-windows.txt" "$work/windows-reads-linux.txt"
  ;;

editor)
  # The editor in a window on the run's virtual X server: its pixels against the background image and,
  # where the Linux build has its offscreen render tool, against the Linux renders of the same
  # states; the menu, the entry field and the wheel worked through the window's messages.
  refs=()
  if [ -x "${TOLVANE_LINUX_RENDER:-}" ]; then
    "$TOLVANE_LINUX_RENDER" --output "$work/linux-rms.png" --signal silence --seconds 0 >/dev/null
    "$TOLVANE_LINUX_RENDER" --output "$work/linux-ebu.png" --signal silence --seconds 0 --panel ebu >/dev/null
    refs=("$(winpath "$work/linux-rms.png")" "$(winpath "$work/linux-ebu.png")")
  fi
  "$WINE" "$TOLVANE_EDITOR_CHECK_EXE" "$(winpath "$TOLVANE_BUNDLE")" \
    "$(winpath "$work")" "$(winpath "$TOLVANE_IMAGE_DIR/background.png")" "${refs[@]}" > "$work/editor.txt" 2>&1 ||
    { cat "$work/editor.txt" >&2; fail "the editor under Wine did not behave as expected (pictures in $work)"; }
  cat "$work/editor.txt"
  # tolvane-host --editor: its window after a second of silence is the editor as drawn on Linux,
  # and its replayed input (SendInput) works the menu and the entry field. A Windows menu opened by
  # the mouse has no item highlighted: the first Down goes to its first item.
  win_host --editor 1 --signal silence --length 1 --quiet --screenshot "$(winpath "$work/host.png")" ||
    fail "tolvane-host --editor --screenshot failed"
  if [ ${#refs[@]} -gt 0 ]; then
    "$WINE" "$TOLVANE_EDITOR_CHECK_EXE" --compare "$(winpath "$work/host.png")" "${refs[0]}" ||
      fail "tolvane-host's screenshot differs from the Linux render"
  fi
  win_host --editor 0.5 --length 1 --click 45,43 --key Down --key Down --key Return | report > "$work/host-menu.txt"
  grep -qE '^  Type +EBU R128' "$work/host-menu.txt" ||
    { cat "$work/host-menu.txt" >&2; fail "expected Type = EBU R128 after choosing it in the host's editor"; }
  win_host --editor 0.5 --length 1 --double-click 333,43 --type 1000 --key Return | report > "$work/host-entry.txt"
  grep -qE '^  RMS Window +1000 ms' "$work/host-entry.txt" ||
    { cat "$work/host-entry.txt" >&2; fail "expected RMS Window = 1000 ms after typing it in the host's editor"; }
  ;;

*)
  fail "unknown case"
  ;;
esac
echo "ok ($case_name)"
