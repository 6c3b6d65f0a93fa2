// The changes a command line asks of the plug-in before its first block: the preset, the mode by
// name, the --set values. Resolved before any audio, so that a mistake fails fast.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Options.h"
#include "PluginInstance.h"

namespace tolvane_host {

// In the order applied: preset, mode, the --set values. False with the reason in error for an
// unknown name, a value that names nothing or a read-only output. A number beyond a setting's range is
// taken at the nearer end, with a sentence saying so in *adjustments.
bool ResolveChanges(PluginInstance& inst, const Options& opt,
                    std::vector<std::pair<Steinberg::Vst::ParamID, double>>* changes, std::string* error,
                    std::vector<std::string>* adjustments = nullptr);

std::string QuotedList(const std::vector<std::string>& items);

}  // namespace tolvane_host
