#!/usr/bin/env bash
# Runs a command with DISPLAY set to a virtual X server of its own, started here and stopped after,
# so tests running side by side never share a server. Exits 77 (skipped) when none can be started.
# The test list query of GoogleTest needs no server.
set -u
for a in "$@"; do
  [ "$a" = "--gtest_list_tests" ] && exec "$@"
done
if ! command -v Xvfb > /dev/null; then
  echo "Xvfb is not installed; the editor window tests are skipped"
  exit 77
fi
out=$(mktemp)
# -displayfd picks a free display number and writes it once the server accepts connections.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3> "$out" 2> "$out.log" &
server=$!
for _ in $(seq 1 100); do
  [ -s "$out" ] && break
  kill -0 "$server" 2> /dev/null || break
  sleep 0.1
done
number=$(head -n 1 "$out" | tr -dc 0-9)
rm -f "$out"
if [ -z "$number" ]; then
  echo "no virtual X server could be started; the editor window tests are skipped"
  cat "$out.log"
  rm -f "$out.log"
  kill "$server" 2> /dev/null
  exit 77
fi
rm -f "$out.log"
DISPLAY=:$number "$@"
status=$?
kill "$server" 2> /dev/null
wait "$server" 2> /dev/null
exit $status
