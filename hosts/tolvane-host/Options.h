// Command line of tolvane-host.
//
// Every option is one row of a table (name, value, group, help line, what it does to Options), so
// the usage text, the parser and the list that scripts/run.sh asks for all come from one place. A
// new group of options is a function returning its rows, listed once in OptionGroups().
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "EditorSettings.h"
#include "SignalSource.h"

namespace tolvane_host {

// Exit statuses, as the usage text lists them.
enum ExitStatus {
  kExitOk = 0,
  kExitFailure = 1,  // the plug-in or the host failed (loading, processing, state)
  kExitUsage = 2,    // the command line asks for something that cannot be done
  kExitInput = 3,    // the input file cannot be used
};

struct Options {
  std::string bundle;
  std::string inputFile;  // empty: generated signal
  GeneratorSettings generator;
  std::string generatorOption;  // the first option given that shapes the generated signal
  std::string outputFile;
  int blockSize = 512;
  bool use64 = false;
  bool playing = true;
  bool inPlace = false;
  std::vector<std::pair<std::string, std::string>> sets;  // name, value text, in command-line order
  std::string mode;  // the "Type" asked for by --mode, matched loosely against the plug-in's choices
  std::string preset;
  std::string stateIn;
  std::string stateOut;
  bool every = false;
  bool info = false;
  bool quiet = false;
  bool all = false;
  bool json = false;
  bool help = false;
  bool listOptions = false;
  EditorSettings editor;
};

struct OptionSpec {
  const char* name;       // "--set"
  const char* valueName;  // "NAME=VALUE"; null for a flag
  const char* help;       // one or more lines, the later ones indented by the usage text
  // Applies the value (empty for a flag); false with a message in error when the value is wrong.
  bool (*apply)(Options* options, const std::string& value, std::string* error);
  bool shapesSignal = false;  // refused together with --input
  bool hidden = false;        // left out of the usage text
};

struct OptionGroup {
  const char* title;  // heading in the usage text
  std::vector<OptionSpec> options;
};

const std::vector<OptionGroup>& OptionGroups();

// False with a message in error when the command line is not understood.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error);
std::string UsageText();
// One line per option, "NAME value" or "NAME flag", for scripts that pass options through.
std::string OptionListText();

}  // namespace tolvane_host
