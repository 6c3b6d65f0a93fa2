// tolvane-host's editor window: the plug-in's view in a top-level X window of the host's own, with
// a run loop for the view's timer and events, audio in real time on a thread of its own, input
// replayed through the XTest extension, and a screenshot at the end.
#pragma once

#include <functional>
#include <string>

#include "EditorSettings.h"

namespace tolvane_host {

class PluginInstance;

// Processes the next block: the frames processed, 0 at the end of the signal, negative on failure.
using AudioBlock = std::function<int()>;

// Opens the editor (createView "editor", attached to a window of its size) and keeps it open for
// settings.seconds, and at least until the replayed input is done, while `block` runs on an audio
// thread paced to sampleRate. False with a message in error when there is no X server, no editor,
// the view refuses the window, a block fails or the screenshot cannot be written; the audio thread
// is stopped and the view removed before it returns in every case.
bool RunEditor(PluginInstance& inst, const EditorSettings& settings, double sampleRate, const AudioBlock& block,
               std::string* error);

}  // namespace tolvane_host
