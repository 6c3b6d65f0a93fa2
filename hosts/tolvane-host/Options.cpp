/*
 * Defines the command line as groups of option rows and derives the parser, the usage text and the
 * script list from them. ParseOptions looks each argument up in the table and calls the row's
 * apply function, which checks the value and stores it in Options. Rules that involve several
 * options are checked after the last argument, so their order on the command line does not matter.
 * The first error ends parsing with a message and leaves Options partly filled.
 */
#include "Options.h"

#include "NumberText.h"

namespace tolvane_host {

namespace {

using host_common::ToDouble;
using host_common::ToInt;

// "0,1,4" -> bit mask.
bool ToChannelMask(const std::string& s, uint64_t* mask) {
  // Collected apart from *mask, which is written only once the whole list has been read.
  uint64_t m = 0;
  size_t pos = 0;
  // The <= lets an empty text, or the empty item after a trailing comma, still reach ToInt instead
  // of being passed over.
  while (pos <= s.size()) {
    const size_t comma = s.find(',', pos);
    const std::string item = s.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    int c = 0;
    // The upper bound of 63 matches the mask's 64 bits; a larger shift would be undefined.
    if (!ToInt(item, 0, 63, &c)) return false;
    // "0,1,4" gives 1 + 2 + 16 = 19, and a channel named twice changes nothing.
    m |= uint64_t(1) << c;
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  *mask = m;
  return true;
}

// Returns false so that a caller can set the message and leave in one statement. The error pointer
// must not be null.
bool Fail(std::string* error, const std::string& message) {
  *error = message;
  return false;
}

// The lambdas capture nothing, which lets them convert to the plain function pointer in
// OptionSpec. Whatever they need has to come in through their arguments.
OptionGroup AudioOptions() {
  return {"audio", {
    {"--input", "FILE", "sound file to run through the plug-in (WAV, FLAC, AIFF, Ogg or any format libsndfile reads)",
     [](Options* o, const std::string& v, std::string*) { o->inputFile = v; return true; }},
    {"--output", "FILE", "write the processed audio as a 32-bit float WAV file",
     [](Options* o, const std::string& v, std::string*) { o->outputFile = v; return true; }},
  }};
}

OptionGroup SignalOptions() {
  OptionGroup g{"generated signal, when there is no --input", {
    {"--signal", "KIND", "sine (default), noise or silence",
     [](Options* o, const std::string& v, std::string* e) {
       if (v == "sine") o->generator.kind = GeneratorSettings::kSine;
       else if (v == "noise") o->generator.kind = GeneratorSettings::kNoise;
       else if (v == "silence") o->generator.kind = GeneratorSettings::kSilence;
       else return Fail(e, "--signal: sine, noise or silence, not \"" + v + "\"");
       return true;
     }},
    {"--freq", "HZ", "sine frequency (1000)",
     [](Options* o, const std::string& v, std::string* e) {
       // The number is parsed straight into the field and its range tested there, so a refused
       // value can remain in Options. The caller must stop when apply returns false.
       if (!ToDouble(v, &o->generator.frequencyHz) || o->generator.frequencyHz < 0)
         return Fail(e, "--freq: a frequency in Hz, not \"" + v + "\"");
       return true;
     }},
    {"--level", "DBFS", "peak level of the generated signal (-20)",
     [](Options* o, const std::string& v, std::string* e) {
       if (!ToDouble(v, &o->generator.levelDbfs)) return Fail(e, "--level: a level in dBFS, not \"" + v + "\"");
       return true;
     }},
    {"--length", "SECONDS", "length of the generated signal (10)",
     [](Options* o, const std::string& v, std::string* e) {
       if (!ToDouble(v, &o->generator.seconds) || o->generator.seconds < 0 || o->generator.seconds > 86400)
         return Fail(e, "--length: seconds from 0 to 86400, not \"" + v + "\"");
       return true;
     }},
    {"--channels", "N", "channels of the generated signal (2)",
     [](Options* o, const std::string& v, std::string* e) {
       if (!ToInt(v, 1, 64, &o->generator.channels)) return Fail(e, "--channels: 1 to 64, not \"" + v + "\"");
       return true;
     }},
    {"--on", "LIST", "channels that carry the generated signal, counted from 0, e.g. 0,1 (all)",
     [](Options* o, const std::string& v, std::string* e) {
       // Numbers are checked against 0 to 63 only, not against --channels, which may come later on
       // the command line.
       if (!ToChannelMask(v, &o->generator.activeMask))
         return Fail(e, "--on: channel numbers from 0, separated by commas, not \"" + v + "\"");
       return true;
     }},
    {"--rate", "HZ", "sample rate of the generated signal (48000)",
     [](Options* o, const std::string& v, std::string* e) {
       if (!ToDouble(v, &o->generator.sampleRate) || o->generator.sampleRate < 1000 ||
           o->generator.sampleRate > 1536000)
         return Fail(e, "--rate: a sample rate from 1000 to 1536000 Hz, not \"" + v + "\"");
       return true;
     }},
    {"--seed", "N", "seed of the noise (1)",
     [](Options* o, const std::string& v, std::string* e) {
       int seed = 0;
       // The bound is the largest int, so the cast to unsigned below keeps the value as it is.
       if (!ToInt(v, 0, 2147483647, &seed)) return Fail(e, "--seed: a non-negative integer, not \"" + v + "\"");
       o->generator.seed = static_cast<uint32_t>(seed);
       return true;
     }},
  }};
  // Set for the whole group at once, so a new row here cannot miss it. ParseOptions relies on the
  // flag to refuse these options together with --input.
  for (OptionSpec& s : g.options) s.shapesSignal = true;
  return g;
}

OptionGroup ProcessingOptions() {
  // Where a row ends in "false, true", the two values are shapesSignal and hidden, so --playing is
  // accepted but left out of the usage text. If both --stopped and --playing are given, the later
  // one wins.
  return {"processing", {
    {"--block", "N", "frames per block (512)",
     [](Options* o, const std::string& v, std::string* e) {
       if (!ToInt(v, 1, 1 << 20, &o->blockSize)) return Fail(e, "--block: 1 to 1048576 frames, not \"" + v + "\"");
       return true;
     }},
    {"--precision", "32|64", "sample size (32)",
     [](Options* o, const std::string& v, std::string* e) {
       if (v == "32") o->use64 = false;
       else if (v == "64") o->use64 = true;
       else return Fail(e, "--precision: 32 or 64, not \"" + v + "\"");
       return true;
     }},
    {"--stopped", nullptr, "transport stopped (default: playing)",
     [](Options* o, const std::string&, std::string*) { o->playing = false; return true; }},
    {"--playing", nullptr, "transport playing",
     [](Options* o, const std::string&, std::string*) { o->playing = true; return true; }, false, true},
    {"--in-place", nullptr, "hand the same buffers as input and output",
     [](Options* o, const std::string&, std::string*) { o->inPlace = true; return true; }},
  }};
}

OptionGroup ParameterOptions() {
  return {"parameters and state", {
    {"--mode", "MODE", "measure in this mode: rms or ebu (short for --set \"Type=RMS\" or \"Type=EBU R128\")",
     [](Options* o, const std::string& v, std::string* e) {
       // An empty mode is what Options holds when --mode was not given, so an empty value could
       // not be told apart from none.
       if (v.empty()) return Fail(e, "--mode needs a mode name, e.g. rms or ebu");
       o->mode = v;
       return true;
     }},
    {"--set", "NAME=VALUE",
     "set a setting before the first block, by name, to a plain value or a value text\n"
     "(\"EBU Channel Config=5.1 Surround\", \"RMS Window=400\"); repeatable; --info lists the choices",
     [](Options* o, const std::string& v, std::string* e) {
       // The first "=" splits the text, so a value may contain further ones but a name may not.
       // "RMS Window=400" gives the pair "RMS Window" and "400". An empty name is refused, while
       // an empty value is let through.
       const size_t eq = v.find('=');
       if (eq == std::string::npos || eq == 0) return Fail(e, "--set: NAME=VALUE, not \"" + v + "\"");
       // Repeated names are kept as separate entries in the order given.
       o->sets.emplace_back(v.substr(0, eq), v.substr(eq + 1));
       return true;
     }},
    {"--preset", "NAME", "select a factory preset before the first block (before --mode and the --set values)",
     [](Options* o, const std::string& v, std::string*) { o->preset = v; return true; }},
    {"--state-in", "FILE", "restore the plug-in's state from FILE before processing",
     [](Options* o, const std::string& v, std::string*) { o->stateIn = v; return true; }},
    {"--state-out", "FILE", "save the plug-in's state to FILE after processing",
     [](Options* o, const std::string& v, std::string*) { o->stateOut = v; return true; }},
  }};
}

OptionGroup ReportOptions() {
  // The lookup compares whole names and knows no aliases, so -h needs a row of its own; it is
  // hidden because the --help line already shows it.
  return {"report", {
    {"--all", nullptr, "also the other mode's outputs and every parameter with its ID and flags",
     [](Options* o, const std::string&, std::string*) { o->all = true; return true; }},
    {"--json", nullptr, "the report as one JSON object on standard output",
     [](Options* o, const std::string&, std::string*) { o->json = true; return true; }},
    {"--every", nullptr, "print the output parameters over time, as the plug-in reports them",
     [](Options* o, const std::string&, std::string*) { o->every = true; return true; }},
    {"--info", nullptr, "print the plug-in's classes, buses, presets, and parameters with their ranges\n"
     "and choices; then stop",
     [](Options* o, const std::string&, std::string*) { o->info = true; return true; }},
    {"--quiet", nullptr, "no report at the end",
     [](Options* o, const std::string&, std::string*) { o->quiet = true; return true; }},
    {"--help", nullptr, "this text",
     [](Options* o, const std::string&, std::string*) { o->help = true; return true; }},
    {"-h", nullptr, "this text",
     [](Options* o, const std::string&, std::string*) { o->help = true; return true; }, false, true},
    {"--list-options", nullptr, "the options, one a line, for scripts",
     [](Options* o, const std::string&, std::string*) { o->listOptions = true; return true; }, false, true},
  }};
}

// Matches the full name only: neither a shortened name nor the form --name=value is found. The
// pointer stays valid because the table is static.
const OptionSpec* FindOption(const std::string& name) {
  for (const OptionGroup& g : OptionGroups())
    for (const OptionSpec& s : g.options)
      if (name == s.name) return &s;
  return nullptr;
}

}  // namespace

const std::vector<OptionGroup>& OptionGroups() {
  // Built once, on the first call. The order here is the order of the headings in the usage text,
  // and a group missing from this list would be unknown to the parser as well.
  static const std::vector<OptionGroup> groups = {
      AudioOptions(), SignalOptions(), ProcessingOptions(), ParameterOptions(), ReportOptions(), EditorOptions(),
  };
  return groups;
}

std::string UsageText() {
  std::string t =
      "usage: tolvane-host BUNDLE [options]\n"
      "Runs a sound file (or a generated signal) through a VST 3 plug-in and reports what it publishes.\n"
      "  BUNDLE                a VST 3 bundle folder (Name.vst3) or its shared object\n";
  for (const OptionGroup& g : OptionGroups()) {
    t += std::string(g.title) + ":\n";
    for (const OptionSpec& s : g.options) {
      if (s.hidden) continue;
      std::string head = "  " + std::string(s.name) + (s.name == std::string("--help") ? ", -h" : "");
      if (s.valueName) head += std::string(" ") + s.valueName;
      // Help text starts at column 24. "  --block N" has 11 characters and is padded with 13
      // spaces; a head of 24 or more leaves no gap, so its help moves to the next line.
      if (head.size() < 24) head.resize(24, ' ');
      else head += "\n" + std::string(24, ' ');
      std::string help = s.help;
      // Indents the later lines of a help text to the same column. The search resumes just after
      // the break it handled, so it passes over the inserted spaces and finds the next one.
      for (size_t nl = help.find('\n'); nl != std::string::npos; nl = help.find('\n', nl + 1))
        help.insert(nl + 1, std::string(24, ' '));
      t += head + help + "\n";
    }
  }
  t +=
      "readouts: IL integrated (RMS level or loudness), ML momentary, SL short-term, Max the highest since\n"
      "the start, TP true peak, LRA loudness range; --info says what each output is\n"
      "exit status: 0 done; 1 the plug-in or the host failed; 2 the command line asks for something that\n"
      "cannot be done (unknown option, parameter or choice, a read-only output); a number beyond a\n"
      "setting's range is taken at the nearer end, with a note;\n"
      "3 the input file cannot be used (missing, a directory, unreadable, not a sound file)\n";
  return t;
}

// Hidden options are listed too, since a script has to know whether any accepted option is
// followed by a value.
std::string OptionListText() {
  std::string t;
  for (const OptionGroup& g : OptionGroups())
    for (const OptionSpec& s : g.options) t += std::string(s.name) + (s.valueName ? " value\n" : " flag\n");
  return t;
}

// Arguments are applied from left to right, so for an option that sets a single field the last one
// given counts.
bool ParseOptions(int argc, char** argv, Options* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const OptionSpec* spec = FindOption(a);
    if (spec) {
      std::string value;
      if (spec->valueName) {
        // The value is the next argument whatever it looks like, so "--level -6" works, but a
        // forgotten value swallows the option that follows.
        if (i + 1 >= argc) return Fail(error, a + " needs a value (" + spec->valueName + ")");
        value = argv[++i];
      }
      // Only the first such option is remembered, to be named in the message if --input is given
      // as well.
      if (spec->shapesSignal && o->generatorOption.empty()) o->generatorOption = a;
      if (!spec->apply(o, value, error)) return false;
    } else if (!a.empty() && a[0] == '-') {
      // A lone "-" also ends up here, so it cannot stand for standard input.
      return Fail(error, "unknown option " + a);
    } else if (o->bundle.empty()) {
      // An empty argument lands here too and leaves the bundle empty, so the check after the loop
      // still reports that none was given.
      o->bundle = a;
    } else {
      return Fail(error, "more than one bundle given: " + o->bundle + ", " + a +
                             " (a sound file is given with --input FILE)");
    }
  }
  // --help and --list-options need no plug-in, unlike --info, which still requires a bundle.
  if (!o->help && !o->listOptions && o->bundle.empty()) return Fail(error, "no bundle given");
  if (o->json && o->every)
    return Fail(error, "--every prints lines of text and cannot be given with --json");
  if (!o->inputFile.empty() && !o->generatorOption.empty())
    return Fail(error, o->generatorOption + " shapes the generated signal and cannot be given with --input (the "
                       "sound file brings its own rate, channels and length)");
  // Runs last, so an error in the editor settings is reported only when the checks above have
  // passed.
  return CheckEditorSettings(o->editor, error);
}

}  // namespace tolvane_host
