/*
 * Turns the argument list into an Options record in one pass from left to right, then checks what
 * can be judged only once all arguments are known. Values go through strict converters that accept
 * a text only as a whole, so "512x" is an error and not 512. The first problem ends the parse with
 * a message that quotes the argument at fault, and the record then holds whatever was stored up to
 * that point. Callers must pass a non-null error string, since it is written without a test.
 */
#include "Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace tolvane_host {

namespace {

// Strtod reports where it stopped and sets errno, and both are tested: "48000x" leaves a rest,
// "1e999" overflows. The finite test turns down "inf" and "nan", which strtod itself accepts. An
// empty text needs its own test because its end pointer already stands on the terminator. The
// output is written only on success.
bool ToDouble(const std::string& s, double* out) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  if (s.empty() || *end != '\0' || errno != 0 || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// The limits are inclusive and must fit an int, because the range test is what keeps the narrowing
// cast from losing bits.
bool ToInt(const std::string& s, long lo, long hi, int* out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || errno != 0 || v < lo || v > hi) return false;
  *out = static_cast<int>(v);
  return true;
}

// "0,1,4" -> bit mask.
bool ToChannelMask(const std::string& s, uint64_t* mask) {
  uint64_t m = 0;
  size_t pos = 0;
  // With <= the loop also sees the empty item after a trailing comma: for "0," the position
  // becomes 2, the text's size, substr gives "" and ToInt refuses it. For "0,1,4" the mask grows
  // 1, 3, 19.
  while (pos <= s.size()) {
    const size_t comma = s.find(',', pos);
    const std::string item = s.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    int c = 0;
    if (!ToInt(item, 0, 63, &c)) return false;
    // The one is widened first, as channel numbers reach 63 and shifting a plain int that far is
    // undefined. A channel named twice sets the same bit again.
    m |= uint64_t(1) << c;
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  *mask = m;
  return true;
}

// Returns false so that a branch can set its message and leave the parser in one statement.
bool Fail(std::string* error, const std::string& message) {
  *error = message;
  return false;
}

}  // namespace

// The defaults in parentheses are plain text, not taken from the Options record, so a changed
// default (such as 512 for the block size) has to be changed here too.
const char* UsageText() {
  return
      "usage: tolvane-host BUNDLE [options]\n"
      "  BUNDLE                a VST 3 bundle folder (Name.vst3) or its shared object\n"
      "audio:\n"
      "  --input FILE          sound file to run through the plug-in (WAV or any format libsndfile reads)\n"
      "  --output FILE         write the processed audio as a 32-bit float WAV file\n"
      "generated signal, when there is no --input:\n"
      "  --signal KIND         sine (default), noise or silence\n"
      "  --freq HZ             sine frequency (1000)\n"
      "  --level DBFS          peak level of the generated signal (-20)\n"
      "  --length SECONDS      length of the generated signal (10)\n"
      "  --channels N          channels of the generated signal (2)\n"
      "  --on LIST             channels that carry the generated signal, e.g. 0,1 (all)\n"
      "  --rate HZ             sample rate of the generated signal (48000)\n"
      "  --seed N              seed of the noise (1)\n"
      "processing:\n"
      "  --block N             frames per block (512)\n"
      "  --precision 32|64     sample size (32)\n"
      "  --stopped             transport stopped (default: playing)\n"
      "  --in-place            hand the same buffers as input and output\n"
      "parameters and state:\n"
      "  --set NAME=VALUE      set a parameter before the first block, by name, to a plain value or a\n"
      "                        value text (\"Type=EBU R128\", \"RMS Window=400\"); repeatable\n"
      "  --preset NAME         select a factory preset before the first block (before the --set values)\n"
      "  --state-in FILE       restore the plug-in's state from FILE before processing\n"
      "  --state-out FILE      save the plug-in's state to FILE after processing\n"
      "report:\n"
      "  --every               print the output parameters over time, as the plug-in reports them\n"
      "  --info                print the factory, class, buses, parameters and presets, then stop\n"
      "  --quiet               no parameter table at the end\n"
      "  -h, --help            this text\n";
}

bool ParseOptions(int argc, char** argv, Options* o, std::string* error) {
  // Moves the caller's index on to the value, so the loop does not see that argument as an option.
  // The value is taken as it stands, even with a leading dash, which is what lets "--level -20"
  // work.
  auto need = [&](int& i, const std::string& name, std::string* value) {
    if (i + 1 >= argc) {
      *error = name + " needs a value";
      return false;
    }
    *value = argv[++i];
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    std::string v;
    const bool shapesSignal = a == "--signal" || a == "--freq" || a == "--level" || a == "--length" ||
                              a == "--channels" || a == "--on" || a == "--rate" || a == "--seed";
    // Just the first such option is remembered, for the message of the --input conflict. The
    // conflict itself is tested after the loop because --input may come later on the line.
    if (shapesSignal && o->generatorOption.empty()) o->generatorOption = a;
    if (a == "-h" || a == "--help") {
      // Parsing goes on after this, so a bad option further along still makes the call fail.
      o->help = true;
    } else if (a == "--input") {
      if (!need(i, a, &o->inputFile)) return false;
    } else if (a == "--signal") {
      if (!need(i, a, &v)) return false;
      if (v == "sine") o->generator.kind = GeneratorSettings::kSine;
      else if (v == "noise") o->generator.kind = GeneratorSettings::kNoise;
      else if (v == "silence") o->generator.kind = GeneratorSettings::kSilence;
      else return Fail(error, "--signal: sine, noise or silence, not \"" + v + "\"");
    } else if (a == "--freq") {
      if (!need(i, a, &v)) return false;
      if (!ToDouble(v, &o->generator.frequencyHz) || o->generator.frequencyHz < 0)
        return Fail(error, "--freq: a frequency in Hz, not \"" + v + "\"");
    } else if (a == "--level") {
      if (!need(i, a, &v)) return false;
      if (!ToDouble(v, &o->generator.levelDbfs)) return Fail(error, "--level: a level in dBFS, not \"" + v + "\"");
    } else if (a == "--length") {
      if (!need(i, a, &v)) return false;
      if (!ToDouble(v, &o->generator.seconds) || o->generator.seconds < 0 || o->generator.seconds > 86400)
        return Fail(error, "--length: seconds from 0 to 86400, not \"" + v + "\"");
    } else if (a == "--channels") {
      if (!need(i, a, &v)) return false;
      if (!ToInt(v, 1, 64, &o->generator.channels)) return Fail(error, "--channels: 1 to 64, not \"" + v + "\"");
    } else if (a == "--on") {
      if (!need(i, a, &v)) return false;
      // The mask is replaced only when the whole list is valid; without --on the generator keeps
      // its default.
      if (!ToChannelMask(v, &o->generator.activeMask))
        return Fail(error, "--on: channel numbers from 0, separated by commas, not \"" + v + "\"");
    } else if (a == "--rate") {
      if (!need(i, a, &v)) return false;
      if (!ToDouble(v, &o->generator.sampleRate) || o->generator.sampleRate < 1000 || o->generator.sampleRate > 1536000)
        return Fail(error, "--rate: a sample rate from 1000 to 1536000 Hz, not \"" + v + "\"");
    } else if (a == "--seed") {
      if (!need(i, a, &v)) return false;
      int seed = 0;
      // The upper limit is the largest 32-bit int, since ToInt delivers an int; the cast to
      // unsigned below therefore keeps the value.
      if (!ToInt(v, 0, 2147483647, &seed)) return Fail(error, "--seed: a non-negative integer, not \"" + v + "\"");
      o->generator.seed = static_cast<uint32_t>(seed);
    } else if (a == "--output") {
      if (!need(i, a, &o->outputFile)) return false;
    } else if (a == "--block") {
      if (!need(i, a, &v)) return false;
      if (!ToInt(v, 1, 1 << 20, &o->blockSize)) return Fail(error, "--block: 1 to 1048576 frames, not \"" + v + "\"");
    } else if (a == "--precision") {
      if (!need(i, a, &v)) return false;
      if (v == "32") o->use64 = false;
      else if (v == "64") o->use64 = true;
      else return Fail(error, "--precision: 32 or 64, not \"" + v + "\"");
    } else if (a == "--stopped") {
      o->playing = false;
    } else if (a == "--playing") {
      // Of --stopped and --playing, the one given last decides.
      o->playing = true;
    } else if (a == "--in-place") {
      o->inPlace = true;
    } else if (a == "--set") {
      if (!need(i, a, &v)) return false;
      const size_t eq = v.find('=');
      // The first equals sign splits the text, so a value may contain more of them: "A=b=c" gives
      // the name "A" and the value "b=c". An empty name is refused, an empty value is passed on.
      if (eq == std::string::npos || eq == 0) return Fail(error, "--set: NAME=VALUE, not \"" + v + "\"");
      o->sets.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (a == "--preset") {
      if (!need(i, a, &o->preset)) return false;
    } else if (a == "--state-in") {
      if (!need(i, a, &o->stateIn)) return false;
    } else if (a == "--state-out") {
      if (!need(i, a, &o->stateOut)) return false;
    } else if (a == "--every") {
      o->every = true;
    } else if (a == "--info") {
      o->info = true;
    } else if (a == "--quiet") {
      o->quiet = true;
    } else if (!a.empty() && a[0] == '-') {
      *error = "unknown option " + a;
      return false;
    } else if (o->bundle.empty()) {
      // Reached by an argument that is neither a known option nor starts with a dash; a second one
      // is an error.
      o->bundle = a;
    } else {
      *error = "more than one bundle given: " + o->bundle + ", " + a;
      return false;
    }
  }
  // Asking for help is the one case in which the bundle may be absent.
  if (!o->help && o->bundle.empty()) {
    *error = "no bundle given";
    return false;
  }
  // Example: "--input a.wav --rate 44100" fails in either order, and the message names --rate.
  if (!o->inputFile.empty() && !o->generatorOption.empty()) {
    *error = o->generatorOption + " shapes the generated signal and cannot be given with --input (the sound file brings "
             "its own rate, channels and length)";
    return false;
  }
  return true;
}

}  // namespace tolvane_host
