// The VST 3 interfaces the host speaks, from the interface headers only (pluginterfaces/).
#pragma once

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <cstring>

namespace tolvane_host {
// Compares two 16-byte IDs wherever they lie: plug-ins hand IDs at any alignment, so no 8-byte loads.
inline bool SameId(const void* a, const void* b) { return a && b && std::memcmp(a, b, 16) == 0; }
}  // namespace tolvane_host
