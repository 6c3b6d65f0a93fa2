#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz) with clang, under AddressSanitizer, UndefinedBehavior-
# Sanitizer and LeakSanitizer, in build-fuzz/, and runs every target at once, each from its committed
# seeds (tests/fuzz/corpus/<target>/, never written to; tests/fuzz/<target>.dict, where there is one,
# gives it words to combine) for FUZZ_SECONDS seconds (60 by default).
# A crash, a leak, undefined behaviour or a failed check of a target fails the script; the input
# that caused it is left in build-fuzz/runs/<target>/ and its log printed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${FUZZ_SECONDS:-60}

echo "== fuzz build" >&2
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${FUZZ_JOBS:-$(nproc)}"

runs=$root/build-fuzz/runs
rm -rf "$runs"
declare -A pids
for seeds in tests/fuzz/corpus/*/; do
  name=$(basename "$seeds")
  exe=$root/build-fuzz/tests/fuzz/fuzz_$name
  [ -x "$exe" ] || { echo "no fuzz target for $seeds" >&2; exit 1; }
  mkdir -p "$runs/$name/found"
  dict=()
  [ -f "tests/fuzz/$name.dict" ] && dict=(-dict="$root/tests/fuzz/$name.dict")
  (cd "$runs/$name" &&
   exec "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=2048 \
     -print_final_stats=1 -artifact_prefix="$runs/$name/" "${dict[@]}" found "$root/$seeds" >log 2>&1) &
  pids[$name]=$!
done

echo "== fuzzing ${#pids[@]} targets for $seconds s" >&2
failed=0
for name in "${!pids[@]}"; do
  if wait "${pids[$name]}"; then
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$runs/$name/log")
    echo "fuzz_$name: ${execs:-?} inputs, nothing found" >&2
  else
    echo "fuzz_$name FAILED:" >&2
    tail -n 60 "$runs/$name/log" >&2
    failed=1
  fi
done
exit $failed
