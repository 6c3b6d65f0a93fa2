/*
 * Takes one snapshot of all the plug-in's parameters after a run and derives the rest of the
 * report from it. MakeReport first turns each parameter into a row, then settles the mode from the
 * value text of the mode parameter, and copies rows into the mode's readouts, the other mode's
 * outputs or the settings by read-only flag and title prefix. The channel report comes after that,
 * because its table is looked up by the mode's text.
 */
#include "ReportBuilder.h"

#include "MeterProfile.h"

namespace tolvane_host {

using Steinberg::Vst::ParamID;
using Steinberg::Vst::ParameterInfo;

// Joins the names with commas in the fixed order of the tests below, whatever the bit values; no
// known flag gives an empty string.
std::string FlagText(int32_t flags) {
  std::string s;
  auto add = [&](const char* t) { s += s.empty() ? t : std::string(",") + t; };
  if (flags & ParameterInfo::kCanAutomate) add("auto");
  if (flags & ParameterInfo::kIsReadOnly) add("read-only");
  if (flags & ParameterInfo::kIsList) add("list");
  if (flags & ParameterInfo::kIsHidden) add("hidden");
  if (flags & ParameterInfo::kIsBypass) add("bypass");
  if (flags & ParameterInfo::kIsProgramChange) add("program");
  return s;
}

namespace {

// The plain value and the text are both asked for the same normalized reading, so the three
// describe one state.
ParamRow MakeRow(PluginInstance& inst, const ParamEntry& p) {
  ParamRow r;
  r.id = p.id;
  r.title = p.title;
  r.units = p.units;
  r.normalized = inst.NormalizedValue(p.id);
  r.value = inst.PlainValue(p.id, r.normalized);
  r.text = inst.ValueText(p.id, r.normalized);
  r.flags = FlagText(p.flags);
  // A title with no known readout name keeps the row's defaults: empty abbrev and name,
  // canGoBelowFloor true.
  if (const ReadoutName* name = FindReadoutName(p.title)) {
    r.abbrev = name->abbrev;
    r.name = name->name;
    r.canGoBelowFloor = name->canGoBelowFloor;
  }
  // Output values travel as 32-bit floats: an end of the range arrives within a few ulps of 0 or 1.
  if (p.IsReadOnly()) r.bound = r.normalized <= 1e-6 ? -1 : r.normalized >= 1.0 - 1e-6 ? 1 : 0;
  return r;
}

// An unknown name gives an empty string, which the caller cannot tell from an empty value text.
std::string ParamText(PluginInstance& inst, const std::string& name) {
  const ParamEntry* p = inst.FindParam(name);
  return p ? inst.ValueText(p->id, inst.NormalizedValue(p->id)) : std::string();
}

// Leaves known false unless the mode has a channel table and the parameter's text equals one of
// its choices exactly; total and refused are filled in either way.
ChannelReport MakeChannelReport(PluginInstance& inst, const std::string& mode, int total, bool refused) {
  ChannelReport c;
  c.total = total;
  c.arrangementRefused = refused;
  const ModeChannels* m = ChannelsOfMode(mode);
  if (!m) return c;
  c.parameter = m->parameter;
  c.choice = ParamText(inst, m->parameter);
  const ChannelConfigChoice* chosen = nullptr;
  for (const ChannelConfigChoice& k : m->choices)
    if (c.choice == k.choice) chosen = &k;
  if (!chosen) return c;
  c.known = true;
  for (int k = 0; k < total; ++k) {
    // Bit k of the mask stands for channel k: a mask of binary 11 with 4 channels played gives
    // measured 0, 1 and leftOut 2, 3. Channels past the limit count as left out.
    const bool measured = k < kMeasuredChannelLimit && k < 32 && ((chosen->channels >> k) & 1u);
    (measured ? c.measured : c.leftOut).push_back(k);
  }
  c.beyondLimit = total > kMeasuredChannelLimit;
  // Other configurations are suggested only when the current one leaves a channel out.
  if (c.leftOut.empty()) return c;
  if (const ChannelConfigChoice* fit = ConfigCovering(*m, total)) c.fitChoice = fit->choice;
  for (const ModeChannels& other : AllModeChannels()) {
    if (&other == m) continue;
    const ChannelConfigChoice* fit = ConfigCovering(other, total);
    // Another mode already set to its fitting choice is not named. If several modes qualify, the
    // last one wins.
    if (fit && ParamText(inst, other.parameter) != fit->choice) {
      c.otherMode = other.mode;
      c.otherParameter = other.parameter;
      c.otherFitChoice = fit->choice;
    }
  }
  return c;
}

}  // namespace

Report MakeReport(PluginInstance& inst, const Vst3Module& module, const ClassEntry& cls, const Options& opt,
                  const SignalSource& source, int64_t framesPlayed, bool refused) {
  Report r;
  r.plugin = cls.name;
  r.vendor = cls.vendor.empty() ? std::string(module.FactoryInfo().vendor) : cls.vendor;
  r.version = cls.version;
  r.bundle = opt.bundle;
  r.source = source.Describe();
  r.generator = opt.generator;
  r.sampleRate = source.SampleRate();
  r.channels = source.Channels();
  r.framesAnnounced = source.TotalFrames();
  r.framesPlayed = framesPlayed;
  r.blockSize = opt.blockSize;
  r.use64 = opt.use64;
  r.playing = opt.playing;
  for (const ParamEntry& p : inst.Params()) r.all.push_back(MakeRow(inst, p));

  const ParamEntry* modeParam = inst.FindParam(kModeParameter);
  // The test for stepCount > 0 also protects the division by it below.
  if (modeParam && modeParam->stepCount > 0 && !modeParam->IsReadOnly()) {
    r.mode = ParamText(inst, kModeParameter);
    const std::string prefix = ReadoutPrefixOfMode(r.mode);
    for (int k = 0; k <= modeParam->stepCount; ++k) {
      // Steps are evenly spaced in 0 to 1: a stepCount of 1 asks for the texts at 0.0 and 1.0. The
      // first text unlike the current one becomes the other mode.
      const std::string other = inst.ValueText(modeParam->id, static_cast<double>(k) / modeParam->stepCount);
      if (other != r.mode && r.otherMode.empty()) r.otherMode = other;
    }
    const std::string otherPrefix = r.otherMode.empty() ? std::string() : ReadoutPrefixOfMode(r.otherMode);
    // A row lands in one list at most, the current mode's prefix being tried first. Outputs
    // matching neither prefix stay in r.all alone. The other prefix is checked for being empty
    // because an empty prefix would match every title.
    for (const ParamRow& row : r.all) {
      const ParamEntry* p = inst.FindParamById(row.id);
      if (p->IsReadOnly() && row.title.compare(0, prefix.size(), prefix) == 0) r.readouts.push_back(row);
      else if (p->IsReadOnly() && !otherPrefix.empty() && row.title.compare(0, otherPrefix.size(), otherPrefix) == 0)
        r.otherReadouts.push_back(row);
      else if (!p->IsReadOnly() && !(p->flags & (ParameterInfo::kIsBypass | ParameterInfo::kIsProgramChange)))
        r.settings.push_back(row);
    }
    if (r.readouts.empty()) r.mode.clear();  // a "Type" of some other plug-in: the plain table
  }
  r.channelReport = MakeChannelReport(inst, r.mode, r.channels, refused);
  // Counted from the frames played, not those announced: 14400 frames at 48000 Hz are 0.3 s. A
  // rate of 0 counts as no time at all.
  const double seconds = r.sampleRate > 0 ? static_cast<double>(framesPlayed) / r.sampleRate : 0.0;
  if (r.mode == "EBU R128" && seconds < kShortTermWindowSeconds)
    r.notes.push_back(seconds < kMomentaryWindowSeconds
                          ? "shorter than the 400 ms momentary window: no loudness readout has a value"
                          : "shorter than the 3 s short-term window: SL, SL Max and LRA have no value");
  if (r.mode == "EBU R128" && seconds > kEbuRestartSeconds)
    r.notes.push_back("the integrated loudness and the loudness range start over after about an hour of measured "
                      "audio, so they cover only the last part of this file");
  return r;
}

}  // namespace tolvane_host
