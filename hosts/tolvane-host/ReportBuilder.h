// The report's model filled from the plug-in at the end of a run: every parameter as the plug-in
// gives it, sorted into the current mode's readouts, the other mode's outputs and the settings,
// with the channels measured and the notes a reader needs.
#pragma once

#include <cstdint>
#include <string>

#include "Module.h"
#include "Options.h"
#include "PluginInstance.h"
#include "Report.h"
#include "SignalSource.h"

namespace tolvane_host {

Report MakeReport(PluginInstance& inst, const Vst3Module& module, const ClassEntry& cls, const Options& opt,
                  const SignalSource& source, int64_t framesPlayed, bool arrangementRefused);

// "auto,read-only,list": the VST 3 flags of a parameter.
std::string FlagText(int32_t flags);

}  // namespace tolvane_host
