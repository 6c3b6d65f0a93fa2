#pragma once

// The wrapper class the plug-in derives from; the plug-in's sources are compiled once per wrapper.
#if defined(TOLVANE_API_VST3)
#include "vst3/IPlugVST3.h"
using IPlugWrapper = IPlugVST3;
#elif defined(TOLVANE_API_RTAS)
#include "rtas/IPlugRTAS.h"
using IPlugWrapper = IPlugRTAS;
#elif defined(TOLVANE_API_HEADLESS)
#include "iplug/IPlugHeadless.h"
using IPlugWrapper = IPlugHeadless;
#else
#error "Define TOLVANE_API_VST3, TOLVANE_API_RTAS or TOLVANE_API_HEADLESS to choose the plug-in wrapper"
#endif
