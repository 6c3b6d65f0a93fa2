/*
 * Renders a finished Report either as text for people (ReportText) or as JSON for programs
 * (ReportJson). Both read the same struct without changing it and share the small helpers, so
 * wording such as "or below" and the suggested --set options agree between them. Channel indices
 * are zero-based in the data and become one-based only when written out. An empty mode means there
 * are no sorted readouts and settings to show, and both forms then fall back on the plain list of
 * parameters.
 */
#include "Report.h"

#include <cmath>
#include <cstdio>

#include "JsonWriter.h"
#include "MeterProfile.h"

namespace tolvane_host {

namespace {

// The format must take exactly one double. Output beyond 63 characters is cut off by snprintf.
std::string Format(const char* format, double v) {
  char b[64];
  std::snprintf(b, sizeof b, format, v);
  return b;
}

// Only exactly 1 takes the singular: "1 frame", but "0 frames".
std::string Plural(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Never shortens: longer text keeps its full length and pushes the next column to the right. The
// width counts bytes, so a character of several UTF-8 bytes takes up more of it than one column.
std::string Pad(std::string s, size_t width) {
  if (s.size() < width) s.resize(width, ' ');
  return s;
}

std::string PadLeft(const std::string& s, size_t width) {
  return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string SetOption(const std::string& parameter, const std::string& choice) {
  return "--set \"" + parameter + "=" + choice + "\"";
}

std::string ReadoutLabel(const ParamRow& r) {
  return r.name.empty() ? r.title : r.name + " (" + r.abbrev + ")";
}

// The value as a person reads it: at the ends of the published range the true value may lie beyond.
std::string ReadoutValue(const ParamRow& r) {
  if (r.bound < 0 && r.canGoBelowFloor) return r.text + " or below";
  if (r.bound > 0) return r.text + " or above";
  return r.text;
}

// Describes the source first, then rate, channels and length, which generated signals and files
// have in common. A sample rate of 0 gives a length of 0 seconds instead of a division by zero.
std::string PlayedText(const Report& r) {
  std::string t;
  const double seconds = r.sampleRate > 0 ? static_cast<double>(r.framesPlayed) / r.sampleRate : 0.0;
  if (r.source.generated) {
    const GeneratorSettings& g = r.generator;
    if (g.kind == GeneratorSettings::kSine)
      t = "a generated sine, " + Format("%g", g.frequencyHz) + " Hz at " + Format("%.1f", g.levelDbfs) +
          " dBFS peak";
    else if (g.kind == GeneratorSettings::kNoise)
      t = "generated white noise (uniform, seed " + std::to_string(g.seed) + ") at " +
          Format("%.1f", g.levelDbfs) + " dBFS peak";
    else
      t = "generated silence";
    // Channels are named only if some are off: with the mask 0b101 and 4 channels the text gains "
    // on channels 1, 3". The test c < 64 keeps the shift within range, so channels past the 64th
    // have no bit and are not listed as on.
    std::vector<int> on;
    for (int c = 0; c < r.channels; ++c)
      if (c < 64 && ((g.activeMask >> c) & 1u)) on.push_back(c);
    if (g.kind != GeneratorSettings::kSilence && static_cast<int>(on.size()) < r.channels)
      t += on.empty() ? " on no channel" : " on channel" + std::string(on.size() == 1 ? " " : "s ") + ChannelListText(on);
  } else {
    t = r.source.path + ": " + r.source.container + ", " + r.source.sampleFormat;
  }
  t += ", " + Format("%.0f", r.sampleRate) + " Hz, " + Plural(r.channels, "channel", "channels") + ", " +
       DurationText(seconds) + " (" + Plural(r.framesPlayed, "frame", "frames") + ")";
  if (!r.source.generated && r.framesAnnounced > r.framesPlayed)
    t += "; the file ended before the " + std::to_string(r.framesAnnounced) + " frames its header announces";
  return t;
}

// The end is excluded, and from >= to gives an empty list.
std::vector<int> Range(int from, int to) {
  std::vector<int> v;
  for (int k = from; k < to; ++k) v.push_back(k);
  return v;
}

std::string ChannelWord(size_t n) { return n == 1 ? "channel " : "channels "; }

// The first line says what was measured; the lines after it appear only if channels were left out.
// They explain whether a limit is the cause and which setting would measure more.
std::string ChannelsText(const ChannelReport& c) {
  // As wide as the label "Channels   " that ReportText puts before the first line, so that the
  // following lines align with it.
  const std::string indent(11, ' ');
  const std::string config = c.parameter + " " + Quoted(c.choice);
  if (c.leftOut.empty())
    return (c.total == 1 ? std::string("the one channel measured") : "all " + std::to_string(c.total) + " measured") +
           " (" + config + ")\n";
  std::string t = config + " measured " +
                  (c.measured.empty() ? std::string("no channel") : ChannelWord(c.measured.size()) + ChannelListText(c.measured)) +
                  " of " + std::to_string(c.total) + "; left out: " + ChannelListText(c.leftOut) + ".\n";
  if (c.beyondLimit) {
    // Zero-based indices from the limit up to the last channel: these are the ones that no choice
    // can reach.
    const std::vector<int> never = Range(kMeasuredChannelLimit, c.total);
    t += indent + "The meter reads at most " + std::to_string(kMeasuredChannelLimit) + " channels: no setting measures " +
         ChannelWord(never.size()) + ChannelListText(never) + ".\n";
  }
  // A suggestion is made only if it differs from the present choice. The setting for the other
  // mode is an addition to it and does not appear alone.
  if (!c.fitChoice.empty() && c.fitChoice != c.choice) {
    t += indent + SetOption(c.parameter, c.fitChoice) + " measures " +
         (c.beyondLimit ? "the first " + std::to_string(kMeasuredChannelLimit)
                        : c.total == 2 ? std::string("both") : "all " + std::to_string(c.total));
    if (!c.otherFitChoice.empty()) t += " (in mode " + c.otherMode + ": " + SetOption(c.otherParameter, c.otherFitChoice) + ")";
    t += ".\n";
  }
  return t;
}

// *anyFloor is only ever set to true, never cleared, so the caller has to start it at false.
std::string ReadoutTable(const std::vector<ParamRow>& rows, bool* anyFloor) {
  std::string t;
  for (const ParamRow& r : rows) {
    if (r.bound < 0 && r.canGoBelowFloor) *anyFloor = true;
    // The number is right-aligned in 6 characters and the suffix follows it, so digits line up
    // whether or not there is one: "-60" with its suffix becomes "   -60 or below", padded to 16.
    t += "  " + Pad(ReadoutLabel(r), 40) + " " + Pad(PadLeft(r.text, 6) + ReadoutValue(r).substr(r.text.size()), 16) +
         " " + r.units + "\n";
  }
  return t;
}

std::string ParameterTable(const std::vector<ParamRow>& rows) {
  char line[256];
  // The widths here must match those of the row format in the loop, or the headings drift away
  // from their columns.
  std::snprintf(line, sizeof line, "%10s  %-22s %12s  %-12s %-6s %s\n", "ID", "Name", "Value", "Text", "Unit", "Flags");
  std::string t = line;
  for (const ParamRow& p : rows) {
    char id[16];
    // IDs past the 16-bit range are four-character codes (Bypass 'Byps' = 0x42797073): shown in hex.
    std::snprintf(id, sizeof id, p.id > 0xFFFF ? "0x%08X" : "%u", p.id);
    std::snprintf(line, sizeof line, "%10s  %-22s %12.6g  %-12s %-6s %s\n", id, p.title.c_str(), p.value,
                  p.text.c_str(), p.units.c_str(), p.flags.c_str());
    t += line;
  }
  return t;
}

// Writes one readout or setting as an object. The abbreviation and the name appear only for rows
// that have an abbreviation, while "bound" is always there, as null when the value lies inside the
// range.
void JsonParam(JsonWriter& j, const ParamRow& p) {
  j.BeginObject();
  j.String("parameter", p.title);
  if (!p.abbrev.empty()) {
    j.String("abbreviation", p.abbrev);
    j.String("name", p.name);
  }
  j.Number("value", p.value);
  j.String("text", p.text);
  j.String("unit", p.units);
  // At an end of the published range the true value may lie beyond: "display" says so in words.
  if (p.bound < 0) j.String("bound", "bottom");
  else if (p.bound > 0) j.String("bound", "top");
  else j.Null("bound");
  j.String("display", ReadoutValue(p));
  j.EndObject();
}

// The null key writes bare array elements; the 1 added gives channel numbers as people count them.
void JsonChannels(JsonWriter& j, const std::vector<int>& channels, const char* key) {
  j.BeginArray(key);
  for (int c : channels) j.Integer(nullptr, c + 1);
  j.EndArray();
}

}  // namespace

std::string DurationText(double seconds) {
  // Written as a negated comparison so that NaN is caught along with negative values; both are
  // shown as 0.
  if (!(seconds >= 0)) seconds = 0;
  if (seconds < 60) return Format("%.3f s", seconds);
  // Rounding to whole milliseconds comes before the split. 119.9996 seconds become 120000 ms and
  // read "2:00.000"; splitting first could show "1:60.000".
  const int64_t ms = static_cast<int64_t>(std::llround(seconds * 1000.0));
  // For 3661.5 seconds, 3661500 ms give h = 1, m = 61 % 60 = 1 and s = 1.5, shown as
  // "1:01:01.500".
  const int64_t h = ms / 3600000, m = ms / 60000 % 60;
  const double s = static_cast<double>(ms % 60000) / 1000.0;
  char b[64];
  if (h > 0) std::snprintf(b, sizeof b, "%lld:%02lld:%06.3f", static_cast<long long>(h), static_cast<long long>(m), s);
  else std::snprintf(b, sizeof b, "%lld:%06.3f", static_cast<long long>(m), s);
  return b;
}

// Joins neighbours into runs: the indices 0, 1, 2, 5 give "1-3, 6". Runs are found only in
// ascending order, and an empty list gives empty text.
std::string ChannelListText(const std::vector<int>& channels) {
  std::string t;
  for (size_t i = 0; i < channels.size();) {
    // j moves to the last index of the run that starts at i, and the next round begins behind it.
    // A run of one prints a single number.
    size_t j = i;
    while (j + 1 < channels.size() && channels[j + 1] == channels[j] + 1) ++j;
    if (!t.empty()) t += ", ";
    t += std::to_string(channels[i] + 1);
    if (j > i) t += "-" + std::to_string(channels[j] + 1);
    i = j + 1;
  }
  return t;
}

// The parameter all adds the other mode's outputs and the full table. It makes no difference when
// the mode is empty, since the full table is then printed anyway and the function returns before
// the notes.
std::string ReportText(const Report& r, bool all) {
  std::string t = r.plugin + (r.version.empty() ? "" : " " + r.version) + (r.vendor.empty() ? "" : ", " + r.vendor) +
                  ": " + r.bundle + "\n";
  t += "Played     " + PlayedText(r) + "\n";
  t += "Processed  in blocks of " + std::to_string(r.blockSize) + " frames, " + (r.use64 ? "64" : "32") +
       "-bit float samples, transport " + (r.playing ? "playing" : "stopped") + "\n";
  // A known channel report takes precedence; the refused arrangement is mentioned only when there
  // is none.
  if (r.channelReport.known) t += "Channels   " + ChannelsText(r.channelReport);
  else if (r.channelReport.arrangementRefused)
    t += "Channels   the plug-in did not accept " + Plural(r.channels, "channel", "channels") +
         "; it was handed them all anyway, as hosts do\n";

  if (r.mode.empty()) {
    t += "\nParameters at the end\n" + ParameterTable(r.all);
    return t;
  }
  bool anyFloor = false;
  t += "\nReadouts in mode " + r.mode + ", as the plug-in publishes them\n" + ReadoutTable(r.readouts, &anyFloor);
  if (anyFloor)
    t += "  (\"or below\": the published values stop at the bottom of their range, -60 for levels and 0 for the\n"
         "  crest; the true value is that or lower, or nothing was measured yet)\n";
  for (const std::string& n : r.notes) t += "  Note: " + n + ".\n";
  t += "\nSettings\n";
  // "RMS Window" and the like belong to one mode: marked when that is not the mode of this run.
  const std::string otherWord = r.otherMode.substr(0, r.otherMode.find(' ')) + " ";
  for (const ParamRow& p : r.settings) {
    std::string line = "  " + Pad(p.title, 22) + " " + p.text + (p.units.empty() ? "" : " " + p.units);
    if (!r.otherMode.empty() && p.title.compare(0, otherWord.size(), otherWord) == 0)
      line = Pad(line, 48) + "(mode " + r.otherMode + " only)";
    t += line + "\n";
  }
  if (all) {
    if (!r.otherMode.empty()) {
      // ReadoutTable needs somewhere to put its flag, but the footnote is printed only for the
      // readouts of the current mode.
      bool unused = false;
      t += "\nOutputs of mode " + r.otherMode + ": not measured in this run, they keep their last values\n" +
           ReadoutTable(r.otherReadouts, &unused);
    }
    t += "\nEvery parameter\n" + ParameterTable(r.all);
  }
  return t;
}

// Some keys depend on the run: "mode", "readouts" and "settings" are missing when the mode is
// empty, so a reader has to test for them. Notes are written in either case, unlike in the text
// form.
std::string ReportJson(const Report& r, bool all) {
  JsonWriter j;
  j.BeginObject();
  j.BeginObject("plugin");
  j.String("name", r.plugin);
  j.String("vendor", r.vendor);
  j.String("version", r.version);
  j.String("bundle", r.bundle);
  j.EndObject();

  j.BeginObject("played");
  if (r.source.generated) {
    // Indexed by the generator's kind, so the order of the names has to follow the values of that
    // enum.
    const char* kinds[] = {"sine", "noise", "silence"};
    j.String("kind", "generated");
    j.String("signal", kinds[r.generator.kind]);
    if (r.generator.kind == GeneratorSettings::kSine) j.Number("frequencyHz", r.generator.frequencyHz);
    if (r.generator.kind != GeneratorSettings::kSilence) j.Number("peakDbfs", r.generator.levelDbfs);
  } else {
    j.String("kind", "file");
    j.String("path", r.source.path);
    j.String("container", r.source.container);
    j.String("sampleFormat", r.source.sampleFormat);
  }
  j.Number("sampleRate", r.sampleRate);
  j.Integer("channels", r.channels);
  j.Integer("frames", r.framesPlayed);
  j.Number("seconds", r.sampleRate > 0 ? static_cast<double>(r.framesPlayed) / r.sampleRate : 0.0);
  // Written for every file, while the text form mentions the announced count only if the file
  // ended early.
  if (!r.source.generated) j.Integer("framesInHeader", r.framesAnnounced);
  j.EndObject();

  j.BeginObject("processing");
  j.Integer("blockSize", r.blockSize);
  j.Integer("precisionBits", r.use64 ? 64 : 32);
  j.Bool("playing", r.playing);
  j.EndObject();

  const ChannelReport& c = r.channelReport;
  j.BeginObject("channels");
  j.Integer("total", r.channels);
  // Stands outside the test below, so that a refused arrangement is reported even when nothing is
  // known about the measured channels.
  j.Bool("arrangementAccepted", !c.arrangementRefused);
  if (c.known) {
    j.String("parameter", c.parameter);
    j.String("choice", c.choice);
    JsonChannels(j, c.measured, "measured");
    JsonChannels(j, c.leftOut, "leftOut");
    if (!c.fitChoice.empty() && c.fitChoice != c.choice) j.String("measuresAll", SetOption(c.parameter, c.fitChoice));
    // Independent of the suggestion for the current mode, whereas the text form shows it only
    // together with that one.
    if (!c.otherFitChoice.empty()) j.String("measuresAllInOtherMode", SetOption(c.otherParameter, c.otherFitChoice));
    j.Bool("beyondMeterLimit", c.beyondLimit);
  }
  j.EndObject();

  j.BeginArray("notes");
  for (const std::string& n : r.notes) j.String(nullptr, n);
  j.EndArray();
  if (!r.mode.empty()) {
    j.String("mode", r.mode);
    j.BeginArray("readouts");
    for (const ParamRow& p : r.readouts) JsonParam(j, p);
    j.EndArray();
    j.BeginArray("settings");
    for (const ParamRow& p : r.settings) JsonParam(j, p);
    j.EndArray();
  }
  // Without a mode this list is the only account of the values, so it is written even if all is
  // false.
  if (all || r.mode.empty()) {
    if (!r.otherMode.empty()) {
      j.String("otherMode", r.otherMode);
      j.BeginArray("otherModeOutputs");
      for (const ParamRow& p : r.otherReadouts) JsonParam(j, p);
      j.EndArray();
    }
    j.BeginArray("parameters");
    // These rows carry the id, the normalized value and the flags, which JsonParam leaves out, and
    // so are written field by field.
    for (const ParamRow& p : r.all) {
      j.BeginObject();
      j.Integer("id", p.id);
      j.String("name", p.title);
      j.Number("value", p.value);
      j.Number("normalized", p.normalized);
      j.String("text", p.text);
      j.String("unit", p.units);
      j.String("flags", p.flags);
      j.EndObject();
    }
    j.EndArray();
  }
  j.EndObject();
  return j.Text();
}

}  // namespace tolvane_host
