#include "HostOptions.h"

#include "NumberText.h"

namespace rtas_host {

namespace {

using host_common::ToDouble;
using host_common::ToInt;

// Returning false lets the parser set the message and leave in one statement.
bool Fail(std::string* error, const std::string& message) {
  *error = message;
  return false;
}

}  // namespace

// A string literal, so the caller frees nothing. The defaults in it are plain text: the 512 of
// --block has to be changed together with blockSize in HostOptions.
const char* HostUsageText() {
  return
      "usage: tolvane-rtas-host MODULE [options]\n"
      "  MODULE                an RTAS module (Name.dpm), its resource file (Name.dpm.rsr) beside it\n"
      "loading:\n"
      "  --dae KIND            the host's DAE library: full (takes the module's open and close\n"
      "                        procedures; default), legacy (has no \"SetPlugInOpenAndCloseProcs\": the\n"
      "                        module opens itself as it loads) or none\n"
      "listing:\n"
      "  --names N             the group's and each type's names with room for N characters; repeatable\n"
      "  --gestalt G           ask the group and every type whether they have gestalt G; repeatable\n"
      "  --no-run              list only, make no instance\n"
      "instances (one of every effect type, each run through the same signal):\n"
      "  --type INDEX          only the effect type of this index, from 0\n"
      "  --input FILE          sound file; its channels feed the type's inputs, the others are silent\n"
      "  --signal KIND         generated signal: sine (default), noise or silence\n"
      "  --freq HZ             sine frequency (1000)\n"
      "  --level DBFS          peak level of the generated signal (-20)\n"
      "  --length SECONDS      length of the generated signal (10)\n"
      "  --rate HZ             sample rate of the generated signal (48000)\n"
      "  --seed N              seed of the noise (1)\n"
      "  --block N             frames per render call (512)\n"
      "  --stopped             transport stopped (default: playing)\n"
      "  --set NAME=VALUE      set the control of that name to a display text or a number in its units\n"
      "                        (\"Type=EBU R128\", \"RMS Window=400\", \"Master Bypass=on\"); repeatable\n"
      "settings chunk:\n"
      "  --chunk-id CODE       the chunk ID asked for, four characters (default: the type's plug-in ID)\n"
      "  --state-in FILE       hand each instance the chunk record in FILE before the run\n"
      "  --state-out FILE      write the instance's chunk record to FILE after the run (needs --type)\n"
      "editor:\n"
      "  --screenshot FILE     draw the first instance's editor (view creator \"IPlugDigiView\") as PNG\n"
      "report:\n"
      "  --quiet               no control table\n"
      "  -h, --help            this text\n";
}

bool ParseHostOptions(int argc, char** argv, HostOptions* o, std::string* error) {
  // Moves i onto the value, so the loop does not read it again as an option. The value may itself
  // start with a dash: "--level -20" works, and "--input --quiet" takes "--quiet" as the file
  // name.
  auto need = [&](int& i, const std::string& name, std::string* value) {
    if (i + 1 >= argc) return Fail(error, name + " needs a value");
    *value = argv[++i];
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    std::string v;
    const bool shapesSignal = a == "--signal" || a == "--freq" || a == "--level" || a == "--length" ||
                              a == "--rate" || a == "--seed";
    // Keeps just the first such option, for the message of the --input check after the loop:
    // "--rate 44100 --seed 5" leaves "--rate" here.
    if (shapesSignal && o->generatorOption.empty()) o->generatorOption = a;
    if (a == "-h" || a == "--help") {
      o->help = true;
    } else if (a == "--dae") {
      if (!need(i, a, &v)) return false;
      if (!ParseDaeFlavour(v, &o->dae)) return Fail(error, "--dae: full, legacy or none, not \"" + v + "\"");
    } else if (a == "--names") {
      if (!need(i, a, &v)) return false;
      int room = 0;
      if (!ToInt(v, 0, 255, &room)) return Fail(error, "--names: a room of 0 to 255 characters, not \"" + v + "\"");
      o->nameRooms.push_back(room);
    } else if (a == "--gestalt") {
      if (!need(i, a, &v)) return false;
      int g = 0;
      // The lowest int is written as a subtraction because 2147483648 on its own does not fit a
      // 32-bit long.
      if (!ToInt(v, -2147483647L - 1, 2147483647L, &g)) return Fail(error, "--gestalt: a number, not \"" + v + "\"");
      o->gestalts.push_back(g);
    } else if (a == "--no-run") {
      o->noRun = true;
    } else if (a == "--type") {
      if (!need(i, a, &v)) return false;
      // Negative input is refused, so -1 stays reserved for "every type". The upper bound only
      // limits the text; whether the module has such a type is not known here.
      if (!ToInt(v, 0, 1000, &o->typeIndex)) return Fail(error, "--type: a type index from 0, not \"" + v + "\"");
    } else if (a == "--input") {
      if (!need(i, a, &o->inputFile)) return false;
    } else if (a == "--signal") {
      if (!need(i, a, &v)) return false;
      using G = tolvane_host::GeneratorSettings;
      if (v == "sine") o->generator.kind = G::kSine;
      else if (v == "noise") o->generator.kind = G::kNoise;
      else if (v == "silence") o->generator.kind = G::kSilence;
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
    } else if (a == "--rate") {
      if (!need(i, a, &v)) return false;
      if (!ToDouble(v, &o->generator.sampleRate) || o->generator.sampleRate < 1000 || o->generator.sampleRate > 1536000)
        return Fail(error, "--rate: a sample rate from 1000 to 1536000 Hz, not \"" + v + "\"");
    } else if (a == "--seed") {
      if (!need(i, a, &v)) return false;
      int seed = 0;
      if (!ToInt(v, 0, 2147483647, &seed)) return Fail(error, "--seed: a non-negative integer, not \"" + v + "\"");
      // Read as an int first, so seeds end at 2147483647 although the field is unsigned.
      o->generator.seed = static_cast<uint32_t>(seed);
    } else if (a == "--block") {
      if (!need(i, a, &v)) return false;
      if (!ToInt(v, 1, 1 << 20, &o->blockSize)) return Fail(error, "--block: 1 to 1048576 frames, not \"" + v + "\"");
    } else if (a == "--stopped") {
      o->playing = false;
    } else if (a == "--set") {
      if (!need(i, a, &v)) return false;
      // The first '=' splits, so a value may contain more of them or be empty, but a name may not
      // be empty: "Type=EBU R128" gives "Type" and "EBU R128", "A=b=c" gives "A" and "b=c".
      // Repeated settings stay in the order given.
      const size_t eq = v.find('=');
      if (eq == std::string::npos || eq == 0) return Fail(error, "--set: NAME=VALUE, not \"" + v + "\"");
      o->sets.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (a == "--chunk-id") {
      if (!need(i, a, &v)) return false;
      if (!ParseFourCC(v, &o->chunkId)) return Fail(error, "--chunk-id: four characters, not \"" + v + "\"");
      // Tells a code that was asked for from the field's default of 0.
      o->chunkIdGiven = true;
    } else if (a == "--state-in") {
      if (!need(i, a, &o->stateIn)) return false;
    } else if (a == "--state-out") {
      if (!need(i, a, &o->stateOut)) return false;
    } else if (a == "--screenshot") {
      if (!need(i, a, &o->screenshot)) return false;
    } else if (a == "--quiet") {
      o->quiet = true;
    } else if (!a.empty() && a[0] == '-') {
      // Has to come after all known options. A module path that starts with a dash must be written
      // with a directory, such as "./-name".
      return Fail(error, "unknown option " + a);
    } else if (o->module.empty()) {
      o->module = a;
    } else {
      return Fail(error, "more than one module given: " + o->module + ", " + a);
    }
  }
  // Help needs no module and skips the checks below, but an error anywhere in the arguments has
  // already returned false, even after --help.
  if (o->help) return true;
  if (o->module.empty()) return Fail(error, "no module given");
  // An input file brings its own signal, so a generator option beside it is refused rather than
  // ignored. The order of the two on the command line does not matter, as the check runs after the
  // loop.
  if (!o->inputFile.empty() && !o->generatorOption.empty())
    return Fail(error, o->generatorOption + " shapes the generated signal and cannot be given with --input");
  // Without a type, each effect type gets an instance, and one file cannot hold the record of them
  // all.
  if (!o->stateOut.empty() && o->typeIndex < 0) return Fail(error, "--state-out needs --type (one instance)");
  return true;
}

}  // namespace rtas_host
