/*
 * Turns the preset, mode and settings named on a command line into a list of parameter IDs with
 * values from 0 to 1. ResolveChanges looks each name up in the plug-in instance and appends to the
 * list, which a caller can then apply from front to back. The first name or value that does not
 * resolve ends the work with a message, usually one that lists the valid choices.
 */
#include "CommandChanges.h"

#include <algorithm>
#include <cctype>

#include "MeterProfile.h"

namespace tolvane_host {

using Steinberg::Vst::ParamID;

std::string QuotedList(const std::vector<std::string>& items) {
  std::string list;
  for (const std::string& n : items) list += (list.empty() ? "\"" : ", \"") + n + "\"";
  return list;
}

namespace {

// Loose match of a mode name against the mode parameter's choices: "ebu" and "EBU R128" both name
// "EBU R128".
bool ResolveMode(PluginInstance& inst, const std::string& wanted, std::pair<ParamID, double>* change,
                 std::string* error) {
  const ParamEntry* p = inst.FindParam(kModeParameter);
  if (!p || p->stepCount <= 0) {
    *error = "--mode: the plug-in has no parameter \"" + std::string(kModeParameter) + "\" with a list of modes";
    return false;
  }
  auto lower = [](std::string t) {
    // The cast to unsigned char is needed: std::tolower is undefined for the negative values a
    // plain char may hold.
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  std::vector<std::string> choices;
  // A stepCount of 4 means five choices, at 0, 0.25, 0.5, 0.75 and 1; hence the loop includes
  // stepCount itself.
  for (int k = 0; k <= p->stepCount; ++k) choices.push_back(inst.ValueText(p->id, static_cast<double>(k) / p->stepCount));
  // The full names are all tried before any first word, so an exact name wins over an earlier
  // choice that merely starts with that word. Among equal first words the earliest choice wins.
  for (int pass = 0; pass < 2; ++pass)
    for (size_t k = 0; k < choices.size(); ++k) {
      const std::string c = lower(choices[k]);
      if (pass == 0 ? c == lower(wanted) : c.substr(0, c.find(' ')) == lower(wanted)) {
        *change = {p->id, static_cast<double>(k) / p->stepCount};
        return true;
      }
    }
  *error = "--mode: no mode \"" + wanted + "\"; modes: " + QuotedList(choices);
  return false;
}

std::vector<std::string> SettingNames(PluginInstance& inst) {
  std::vector<std::string> names;
  for (const ParamEntry& e : inst.Params())
    if (!e.IsReadOnly()) names.push_back(e.title);
  return names;
}

}  // namespace

bool ResolveChanges(PluginInstance& inst, const Options& opt, std::vector<std::pair<ParamID, double>>* changes,
                    std::string* error, std::vector<std::string>* adjustments) {
  if (!opt.preset.empty()) {
    const ParamEntry* pc = inst.ProgramChangeParam();
    const std::vector<std::string> names = inst.ProgramNames();
    // Unlike a mode, a preset must match exactly, capitals included.
    auto it = std::find(names.begin(), names.end(), opt.preset);
    if (!pc || it == names.end()) {
      *error = "unknown preset \"" + opt.preset + "\"" + (names.empty() ? "; the plug-in has none" : "; presets: " + QuotedList(names));
      return false;
    }
    const int index = static_cast<int>(it - names.begin());
    // The third of five programs has index 2 and stepCount 4, so it becomes 0.5. A stepCount of 0
    // would divide by zero and gives 0.0 instead.
    changes->emplace_back(pc->id, pc->stepCount > 0 ? static_cast<double>(index) / pc->stepCount : 0.0);
  }
  if (!opt.mode.empty()) {
    std::pair<ParamID, double> change;
    if (!ResolveMode(inst, opt.mode, &change, error)) return false;
    changes->push_back(change);
  }
  for (const auto& set : opt.sets) {
    const ParamEntry* p = inst.FindParam(set.first);
    if (!p) {
      *error = "unknown parameter \"" + set.first + "\"; settings: " + QuotedList(SettingNames(inst));
      return false;
    }
    if (p->IsReadOnly()) {
      *error = "\"" + p->title + "\" is a read-only output: the plug-in publishes a readout there, and nothing can "
               "set it; settings: " + QuotedList(SettingNames(inst));
      return false;
    }
    double n = 0.0;
    std::string adjusted;
    // ParseValue gets error itself, so its own message reaches the caller.
    if (!inst.ParseValue(*p, set.second, &n, error, &adjusted)) return false;
    if (!adjusted.empty() && adjustments) adjustments->push_back(adjusted);
    changes->emplace_back(p->id, n);
  }
  return true;
}

}  // namespace tolvane_host
