/*
 * Holds fixed tables that describe the meter's output parameters and its channel configurations,
 * with lookups over them. Parameter names and mode texts are matched exactly, and an unknown one
 * gives null. Channel sets are bit masks, which lets ConfigCovering test coverage with one AND.
 * The tables have static storage, so the pointers and references handed out stay valid while the
 * program runs.
 */
#include "MeterProfile.h"

#include <algorithm>

namespace tolvane_host {

namespace {

const std::vector<ReadoutName> kReadouts = {
    {"OUT:RMS IL", "IL", "Integrated RMS level", true, "RMS level of everything measured since the start, ungated"},
    {"OUT:RMS ML", "ML", "Momentary RMS level", true, "RMS level of the last \"RMS Window\" (300 ms unless set)"},
    {"OUT:RMS ML Max", "ML Max", "Highest momentary RMS level", true, "the highest ML since the start"},
    {"OUT:RMS Peak Max", "Peak Max", "Highest sample peak", true, "the largest sample value since the start"},
    {"OUT:RMS TP Max", "TP Max", "Highest true peak", true, "the largest peak between samples (4x oversampled) since the start"},
    {"OUT:RMS Crest", "Crest", "Crest factor", true, "Peak Max minus IL"},
    {"OUT:EBU IL", "IL", "Integrated loudness", true, "gated loudness of everything measured since the start (BS.1770)"},
    {"OUT:EBU ML", "ML", "Momentary loudness", true, "loudness of the last 400 ms"},
    {"OUT:EBU ML Max", "ML Max", "Highest momentary loudness", true, "the highest ML since the start"},
    {"OUT:EBU SL", "SL", "Short-term loudness", true, "loudness of the last 3 s"},
    {"OUT:EBU SL Max", "SL Max", "Highest short-term loudness", true, "the highest SL since the start"},
    {"OUT:EBU TP Max", "TP Max", "Highest true peak", true, "the largest peak between samples (4x oversampled) since the start"},
    // A range is never negative: 0 is a real value (a steady signal), not a floor.
    {"OUT:EBU LRA", "LRA", "Loudness range", false, "the spread of the short-term loudness (10th to 95th percentile, gated)"},
};

// Makes a mask of count channels starting at first: Channels(1, 1) is (2 - 1) << 1 = 2, and
// Channels(0, 6) is 0x3F. The count must stay below 32, the width of the shifted type.
constexpr uint32_t Channels(int first, int count) { return ((uint32_t(1) << count) - 1) << first; }

}  // namespace

const std::vector<ReadoutName>& AllReadoutNames() { return kReadouts; }

const ReadoutName* FindReadoutName(const std::string& parameter) {
  for (const ReadoutName& r : kReadouts)
    if (parameter == r.parameter) return &r;
  return nullptr;
}

std::string ReadoutPrefixOfMode(const std::string& modeText) {
  // "EBU R128" gives "OUT:EBU ". A text with no space, such as "RMS", makes find return npos, so
  // substr keeps it whole and the result is "OUT:RMS ". The closing space stops the prefix from
  // matching a longer first word.
  return "OUT:" + modeText.substr(0, modeText.find(' ')) + " ";
}

const std::vector<ModeChannels>& AllModeChannels() {
  static const std::vector<ModeChannels> modes = {
      {"RMS", "RMS Channel Config",
       {{"Stereo", Channels(0, 2)}, {"Left", Channels(0, 1)}, {"Right", Channels(1, 1)},
        {"4 Channel", Channels(0, 4)}, {"6 Channel", Channels(0, 6)}}},
      {"EBU R128", "EBU Channel Config",
       {{"2.0 Stereo", Channels(0, 2)}, {"4.0 Surround", Channels(0, 4)}, {"4.1 Surround", Channels(0, 5)},
        {"5.1 Surround", Channels(0, 6)}}},
  };
  return modes;
}

const ModeChannels* ChannelsOfMode(const std::string& modeText) {
  for (const ModeChannels& m : AllModeChannels())
    if (modeText == m.mode) return &m;
  return nullptr;
}

const ChannelConfigChoice* ConfigCovering(const ModeChannels& mode, int totalChannels) {
  // Eight channels are treated as six. A count of 0 or less gives an empty mask that each
  // configuration covers, so the smallest one wins.
  const int wanted = std::clamp(totalChannels, 0, kMeasuredChannelLimit);
  const ChannelConfigChoice* best = nullptr;
  int bestCount = 0;
  for (const ChannelConfigChoice& c : mode.choices) {
    if ((c.channels & Channels(0, wanted)) != Channels(0, wanted)) continue;
    const int count = __builtin_popcount(c.channels);
    // The fewest measured channels win, and the strict comparison keeps the earlier choice on a
    // tie. For three channels in RMS mode, Stereo lacks bit 2, "4 Channel" is taken, and "6
    // Channel" does not replace it.
    if (!best || count < bestCount) {
      best = &c;
      bestCount = count;
    }
  }
  return best;
}

}  // namespace tolvane_host
