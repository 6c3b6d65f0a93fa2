#!/usr/bin/env bash
# A real host: Ardour's scanner must index the bundle, and a session saved with the plug-in (its
# settings changed) must reopen with those settings. Skipped (exit 77) where Ardour 7 is not installed.
set -euo pipefail
bundle=$1
lua=$(command -v ardour7-lua || true)
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [ -z "$lua" ] || [ ! -x "$scanner" ]; then
  echo "Ardour 7 is not installed; skipped"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Ardour finds VST 3 bundles in ~/.vst3; give it a home of its own holding only this bundle.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
mkdir -p "$HOME/.vst3"
cp -r "$bundle" "$HOME/.vst3/"
# Ardour trusts its scan cache only when the cache is newer than the module (to the second).
find "$HOME/.vst3" -exec touch -d "@$(( $(date +%s) - 60 ))" {} +

LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -f "$HOME/.vst3/Tolvane.vst3" > "$work/scan.log" 2>&1 ||
  { cat "$work/scan.log"; echo "the scanner refused the bundle"; exit 1; }
grep -qs 'uid="0DE7AEF2DE004E4F4D5246444D524635" name="Tolvane" vendor="Marrowfeld" category="Fx|Analyzer"' \
  "$XDG_CACHE_HOME"/ardour7/vst/*.v3i || { cat "$work/scan.log"; echo "the scanner did not index the class"; exit 1; }

cat > "$work/save.lua" <<LUA
AudioEngine:set_backend("None (Dummy)", "", "")
assert(create_session("$work/sess", "sess", 48000), "no session")
local t = Session:new_audio_track(2, 2, nil, 1, "T", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
local p = ARDOUR.LuaAPI.new_plugin(Session, "Tolvane", ARDOUR.PluginType.VST3, "")
assert(not p:isnil(), "Ardour did not find the plug-in")
t:add_processor_by_index(p, 0, nil, true)
ARDOUR.LuaAPI.set_processor_param(p, 0, 1)    -- Type: EBU R128
ARDOUR.LuaAPI.set_processor_param(p, 4, 1000) -- RMS Window
ARDOUR.LuaAPI.set_processor_param(p, 11, 3)   -- EBU Channel Config: 5.1 Surround
Session:save_state("", false, false, false, false, false)
close_session()
LUA

cat > "$work/load.lua" <<LUA
AudioEngine:set_backend("None (Dummy)", "", "")
assert(load_session("$work/sess", "sess"), "the session did not reopen")
for t in Session:get_tracks():iter() do
  local p = t:nth_plugin(0)
  assert(not p:isnil(), "the plug-in is gone")
  for _, k in ipairs({0, 1, 4, 11}) do
    print(string.format("param %d = %.3f", k, ARDOUR.LuaAPI.get_processor_param(p, k, true)))
  end
end
close_session()
LUA

timeout 120 "$lua" "$work/save.lua" > "$work/save.log" 2>&1 || { cat "$work/save.log"; exit 1; }
timeout 120 "$lua" "$work/load.lua" > "$work/load.log" 2>&1 || { cat "$work/load.log"; exit 1; }
cat "$work/load.log"
for expected in "param 0 = 1.000" "param 1 = 0.000" "param 4 = 1000.000" "param 11 = 3.000"; do
  grep -q "$expected" "$work/load.log" || { echo "expected \"$expected\" after reopening"; exit 1; }
done
echo "the session reopened with its settings"
