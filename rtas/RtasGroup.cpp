// The plug-in's RTAS group: its identity, and its effect types from the shared channel I/O list.
#include "RtasEffectTypes.h"
#include "RtasIdentity.h"
#include "igraphics/IGraphics.h"
#include "rtas/IPlugGroup.h"
#include "rtas/PlugInLibrary.h"

IPlugGroup::IPlugGroup()
{
  // The editor finds its windows' module and its images through the handle recorded at load.
  IGraphics::SetModuleHandle(rtaslib::ModuleInstance());
  DefineManufacturerNamesAndID(RtasIdentity::kMakerNames, static_cast<OSType>(PluginIdentity::makerId));
  DefinePlugInNamesAndVersion(RtasIdentity::kProductNames, RtasIdentity::kVersion);
  AddGestalt(RtasIdentity::kGroupGestalt);
}

void IPlugGroup::CreateEffectTypes()
{
  DefineRtasEffectTypes(*this, PluginIdentity::channelIO);
}
