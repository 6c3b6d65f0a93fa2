// What tolvane-host knows of the meter's parameters to word its report for a person: a plain name
// for each output parameter, and which input channels each channel configuration measures. A
// plug-in whose parameters are not these gets the plain parameter table instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tolvane_host {

struct ReadoutName {
  const char* parameter;  // "OUT:EBU IL"
  const char* abbrev;     // "IL"
  const char* name;       // "Integrated loudness"
  bool canGoBelowFloor;   // the engine's value can lie under the published minimum (levels, crest)
  const char* meaning;    // one line for --info
};

const std::vector<ReadoutName>& AllReadoutNames();

// Null when the parameter is no known readout.
const ReadoutName* FindReadoutName(const std::string& parameter);

// The mode parameter, and the output parameters of a mode: "OUT:" and the mode's first word.
constexpr const char* kModeParameter = "Type";
std::string ReadoutPrefixOfMode(const std::string& modeText);

struct ChannelConfigChoice {
  const char* choice;  // value text of the configuration parameter
  uint32_t channels;   // bit k set: input channel k (from 0) is measured
};

struct ModeChannels {
  const char* mode;       // "RMS", "EBU R128"
  const char* parameter;  // "RMS Channel Config"
  std::vector<ChannelConfigChoice> choices;  // in choice order
};

// Null for a mode of which nothing is known.
const ModeChannels* ChannelsOfMode(const std::string& modeText);
const std::vector<ModeChannels>& AllModeChannels();

// The meter reads at most this many input channels; any further ones are never measured.
constexpr int kMeasuredChannelLimit = 6;

// The integrated loudness keeps 36000 blocks of 400 ms, 100 ms apart, and the loudness range 3600
// short-term values, 1 s apart: after this much measured audio each starts over.
constexpr double kEbuRestartSeconds = 3600.0;
// Before its window has filled once, a loudness readout has no value (it publishes the floor).
constexpr double kMomentaryWindowSeconds = 0.4;
constexpr double kShortTermWindowSeconds = 3.0;

// The first configuration of the mode that measures channels 0 .. min(total, limit) - 1, or null.
const ChannelConfigChoice* ConfigCovering(const ModeChannels& mode, int totalChannels);

}  // namespace tolvane_host
