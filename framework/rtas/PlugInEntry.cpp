// The module's exports and its DLL entry. Linked straight into each RTAS module (not through an
// archive), so that the four exports are always there; everything else in the module stays hidden.
#include "rtas/PlugInLibrary.h"

#define RTAS_EXPORT extern "C" __attribute__((visibility("default")))

RTAS_EXPORT RtasResult WinPlugInOpen()
{
  try
  {
    return rtaslib::PlugInOpen();
  }
  catch (...)
  {
    return kRtasErrPlugInFailed;
  }
}

RTAS_EXPORT RtasResult WinPlugInClose()
{
  try
  {
    return rtaslib::PlugInClose();
  }
  catch (...)
  {
    return kRtasErrPlugInFailed;
  }
}

RTAS_EXPORT RtasResult NewPlugIn(RtasGroupRef* outGroup)
{
  return rtaslib::NewPlugIn(outGroup);
}

// The routine table, once the module's group is open; null for another version of the table or
// when opening failed.
RTAS_EXPORT const RtasRoutines* _PI_GetRoutineDescriptor(int32_t version)
{
  if (version != RTAS_ROUTINES_VERSION || !rtaslib::Group()) return nullptr;
  return RtasRoutineTable();
}

namespace
{
  // The DLL entry: runs while the host loads the module, before the host can call it.
  __attribute__((constructor)) void RtasModuleLoaded()
  {
    try
    {
      rtaslib::OnModuleLoad(reinterpret_cast<void*>(&WinPlugInOpen), &WinPlugInOpen, &WinPlugInClose);
    }
    catch (...)
    {
    }
  }

  __attribute__((destructor)) void RtasModuleUnloaded()
  {
    try
    {
      rtaslib::OnModuleUnload();
    }
    catch (...)
    {
    }
  }
}
