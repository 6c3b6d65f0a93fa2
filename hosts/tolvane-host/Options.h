// Command line of tolvane-host.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "SignalSource.h"

namespace tolvane_host {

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
  std::string preset;
  std::string stateIn;
  std::string stateOut;
  bool every = false;
  bool info = false;
  bool quiet = false;
  bool help = false;
};

// False with a message in error when the command line is not understood.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error);
const char* UsageText();

}  // namespace tolvane_host
