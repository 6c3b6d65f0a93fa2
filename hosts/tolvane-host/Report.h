// The report tolvane-host prints after a run: what was played, the current mode's readouts as the
// plug-in published them, the channels measured, the settings; with --all the other mode's outputs
// and every parameter. One model, printed as text for a person or as JSON for a script.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SignalSource.h"

namespace tolvane_host {

// One parameter as the plug-in reports it at the end of the run.
struct ParamRow {
  uint32_t id = 0;
  std::string title;
  std::string units;
  std::string text;  // the plug-in's own value text
  double value = 0.0;  // plain value
  double normalized = 0.0;
  std::string flags;  // "auto,list", "read-only", ...
  // For readouts: -1 at the bottom of the published range, +1 at its top, else 0.
  int bound = 0;
  bool canGoBelowFloor = true;
  std::string abbrev;  // "IL"; empty when the parameter is no known readout
  std::string name;    // "Integrated loudness"
};

struct ChannelReport {
  bool known = false;  // false: the plug-in's channel configurations are not known to the host
  int total = 0;       // channels played
  std::string parameter;  // "EBU Channel Config"
  std::string choice;     // "2.0 Stereo"
  std::vector<int> measured;  // from 0
  std::vector<int> leftOut;   // from 0
  std::string fitChoice;      // a configuration of this mode measuring every channel it can; empty if none
  std::string otherMode;
  std::string otherParameter;
  std::string otherFitChoice;  // the same for the other mode, when its own configuration leaves channels out
  bool beyondLimit = false;    // the file has more channels than the meter ever reads
  bool arrangementRefused = false;
};

struct Report {
  std::string plugin;  // class name
  std::string vendor;
  std::string version;
  std::string bundle;

  SourceDescription source;
  GeneratorSettings generator;  // when source.generated
  double sampleRate = 0.0;
  int channels = 0;
  int64_t framesAnnounced = 0;  // what the file's header gives
  int64_t framesPlayed = 0;

  int blockSize = 0;
  bool use64 = false;
  bool playing = true;

  std::string mode;       // the mode's value text; empty when the plug-in has no mode parameter
  std::string otherMode;  // empty when there is no other
  std::vector<ParamRow> readouts;
  std::vector<ParamRow> otherReadouts;
  std::vector<ParamRow> settings;
  std::vector<ParamRow> all;  // every parameter in the plug-in's order
  ChannelReport channelReport;
  std::vector<std::string> notes;  // what a person should know to read the numbers right
};

std::string ReportText(const Report& report, bool all);
std::string ReportJson(const Report& report, bool all);

// "10.000 s", "2:05.250" (minutes), "1:02:03.000" (hours).
std::string DurationText(double seconds);
// "1", "1-3", "1, 3, 5-6": channel numbers from 1 for people.
std::string ChannelListText(const std::vector<int>& channels);

}  // namespace tolvane_host
