// Command line of tolvane-rtas-host.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "RtasHosting.h"
#include "SignalSource.h"

namespace rtas_host {

struct HostOptions {
  std::string module;
  DaeFlavour dae = DaeFlavour::kFull;
  std::vector<int> nameRooms;
  std::vector<int> gestalts;
  bool noRun = false;
  int typeIndex = -1;  // -1: every type
  std::string inputFile;
  tolvane_host::GeneratorSettings generator;
  std::string generatorOption;  // the first option given that shapes the generated signal
  int blockSize = 512;
  bool playing = true;
  std::vector<std::pair<std::string, std::string>> sets;  // control name, value text
  bool chunkIdGiven = false;
  uint32_t chunkId = 0;
  std::string stateIn;
  std::string stateOut;
  std::string screenshot;
  bool quiet = false;
  bool help = false;
};

// False with a message in error when the command line is not understood.
bool ParseHostOptions(int argc, char** argv, HostOptions* options, std::string* error);
const char* HostUsageText();

}  // namespace rtas_host
